// The services' connection: watched windows, failed requests and the
// server's time as the server reports them.
#include "tests/e2e/windows/WindowsFixture.h"

#include "platform/x11/connection/FailedRequests.h"
#include "platform/x11/connection/Xcb.h"

#include <chrono>

namespace e2e {
namespace {

using Connection = WindowsFixture;

// The server hands a window's number out again once the window is gone. A
// number whose watch failed (the window went before we asked) must still
// be watched when a later window comes with it, or that window's title
// changes are never heard of.
TEST_F(Connection, ANumberWhoseWindowHadGoneIsWatchedWhenReused)
{
    auto& conn = services().connection();
    xcb_connection_t* other = session().connection();
    const xcb_window_t number = xcb_generate_id(other);
    // Not yet a window: the watch fails as it does for one already destroyed.
    conn.watches().watch(number);
    xcb_flush(conn.get());
    platform::x11::sync(conn.get());
    conn.events().pump();
    EXPECT_FALSE(conn.watches().watching(number));

    xcb_create_window(other, XCB_COPY_FROM_PARENT, number, session().root(), 0, 0, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    platform::x11::sync(other);
    conn.watches().watch(number);
    bool heard = false;
    conn.events().onProperty(XCB_ATOM_WM_NAME, [&](const xcb_generic_event_t& e) {
        if (reinterpret_cast<const xcb_property_notify_event_t&>(e).window == number)
            heard = true;
    });
    xcb_flush(conn.get());
    platform::x11::sync(conn.get());
    const char title[] = "renamed";
    xcb_change_property(other, XCB_PROP_MODE_REPLACE, number, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    platform::x11::sync(other);
    EXPECT_TRUE(waitUntil([&] {
        conn.events().pump();
        return heard;
    }));
    xcb_destroy_window(other, number);
    xcb_flush(other);
}

// The server's time is asked for while a keyboard session may be waiting:
// a server busy with another program (here one that holds it grabbed) costs
// its exactness, never more than a moment, and time does not run backwards.
TEST_F(Connection, TheServerTimeWaitsOnlyAMomentForABusyServer)
{
    auto& clock = services().connection().clock();
    const xcb_timestamp_t answered = clock.now();
    ASSERT_NE(answered, xcb_timestamp_t(XCB_CURRENT_TIME));
    xcb_connection_t* other = session().connection();
    xcb_grab_server(other);
    platform::x11::sync(other);
    const auto start = std::chrono::steady_clock::now();
    const xcb_timestamp_t guessed = clock.now();
    const auto waited = std::chrono::steady_clock::now() - start;
    xcb_ungrab_server(other);
    platform::x11::sync(other);
    // Well under the half second it once waited; far over what it waits now.
    EXPECT_LT(waited, std::chrono::milliseconds(250));
    EXPECT_GE(guessed, answered);
    // The answer that came late is taken, and the next time is the server's again.
    EXPECT_TRUE(waitUntil([&] { return clock.now() >= guessed; }));
}

// Each failure is charged to its own request: a failure late in a batch says
// nothing of the requests before it.
TEST(FailedRequests, AFailureBelongsToItsOwnRequestOnly)
{
    platform::x11::FailedRequests failures;
    for (std::uint32_t sequence : {20u, 35u}) {
        xcb_generic_error_t error{};
        error.response_type = 0;
        error.full_sequence = sequence;
        failures.onEvent(reinterpret_cast<const xcb_generic_event_t&>(error));
    }
    xcb_generic_event_t event{};
    event.response_type = XCB_PROPERTY_NOTIFY;
    event.full_sequence = 50;
    failures.onEvent(event);

    struct Case {
        std::uint32_t first, last;
        bool failed;
    };
    for (const Case& c : {Case{10, 19, false}, Case{10, 20, true}, Case{20, 20, true}, Case{21, 34, false},
                          Case{21, 35, true}, Case{36, 60, false}, Case{0, UINT32_MAX, true}}) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        EXPECT_EQ(failures.anyIn(c.first, c.last), c.failed);
    }
    EXPECT_TRUE(failures.anySince(35));
    EXPECT_FALSE(failures.anySince(36));
}

} // namespace
} // namespace e2e
