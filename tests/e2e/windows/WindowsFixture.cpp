// The windows end-to-end fixture.
#include "tests/e2e/windows/WindowsFixture.h"

#include <QCoreApplication>

#include <thread>

using namespace std::chrono_literals;

namespace e2e {

// Goes down in the reverse order of coming up, and can be called again within a test for a fresh
// desktop. The ASSERT returns from this function only, so a test that calls it directly runs on
// after a failure.
void WindowsFixture::start(SessionOptions options)
{
    // The services are connected to the old session's display, so they must be gone before it is.
    services_.reset();
    session_.reset();
    session_ = std::make_unique<XSession>(std::move(options));
    services_ = std::make_unique<platform::x11::WindowServices>(session_->display());
    ASSERT_TRUE(services_->connection().ok());
}

void WindowsFixture::restartServices()
{
    // Reset first, so that the old services are gone before the new ones connect; assigning alone
    // would have both on the display for a while.
    services_.reset();
    services_ = std::make_unique<platform::x11::WindowServices>(session_->display());
    ASSERT_TRUE(services_->connection().ok());
}

bool WindowsFixture::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    return XSession::waitFor(
        [&] {
            // The test blocks here, so the Qt events queued meanwhile are handled before each
            // check.
            QCoreApplication::processEvents();
            return done();
        },
        timeout);
}

Client WindowsFixture::spawnTestWindow(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{QUORVEX_TESTWINDOW};
    argv.insert(argv.end(), args.begin(), args.end());
    Client client;
    client.process = session_->spawn(argv);
    const bool announced = waitUntil([&] {
        const std::string out = client.process.output();
        const auto at = out.find("window 0x");
        if (at == std::string::npos)
            return false;
        // Skips the 7 characters of "window " and keeps the 0x, which base 16 accepts: "window
        // 0x1a00003" gives 0x1a00003.
        client.window = static_cast<xcb_window_t>(std::stoul(out.substr(at + 7), nullptr, 16));
        return true;
    });
    // EXPECT, since ASSERT cannot be used in a function that returns a value; on failure the
    // window stays 0.
    EXPECT_TRUE(announced) << client.process.output();
    // The announcement only proves that the window was created; tests need it in the window
    // manager's client list.
    const bool managed = waitUntil([&] {
        for (auto w : session_->clientList())
            if (w == client.window)
                return true;
        return false;
    });
    EXPECT_TRUE(managed);
    return client;
}

Client WindowsFixture::spawnStock(const std::vector<std::string>& argv, const std::string& cls,
                                  const std::string& title)
{
    Client client;
    client.process = session_->spawn(argv);
    const bool managed = waitUntil([&] { return session_->findClient(cls, title).has_value(); });
    EXPECT_TRUE(managed) << argv.front() << ": " << client.process.output();
    // After a timeout there may be no match to dereference, so the window stays 0.
    if (managed)
        client.window = *session_->findClient(cls, title);
    return client;
}

platform::List WindowsFixture::windowList(std::uint32_t option)
{
    const platform::Value value = services_->windowServer().copyWindowList(option);
    const platform::List* list = value.asList();
    EXPECT_NE(list, nullptr);
    // A copy, because the pointer leads into the local value.
    return list ? *list : platform::List{};
}

// The result points into the list, so it is valid only as long as the list; with a temporary list,
// only within the same expression.
const platform::Dict* WindowsFixture::entryFor(const platform::List& list, xcb_window_t window)
{
    for (const auto& v : list) {
        const platform::Dict* d = v.asDict();
        if (!d)
            continue;
        auto it = d->find(platform::windowkey::number);
        // An entry whose number does not convert gives an empty optional, which equals no window,
        // not even 0.
        if (it != d->end() && it->second.asUInt32() == window)
            return d;
    }
    return nullptr;
}

std::vector<xcb_window_t> WindowsFixture::onlyOurs(const platform::List& list, const std::vector<xcb_window_t>& ours)
{
    // Filled by walking the list, not `ours`, so comparing the result also checks the stacking
    // order.
    std::vector<xcb_window_t> out;
    for (const auto& v : list) {
        const platform::Dict* d = v.asDict();
        if (!d || !d->contains(platform::windowkey::number))
            continue;
        const auto id = d->at(platform::windowkey::number).asUInt32();
        if (id && std::find(ours.begin(), ours.end(), *id) != ours.end())
            out.push_back(*id);
    }
    return out;
}

bool WindowsFixture::hidden(xcb_window_t window)
{
    const auto hiddenAtom = session_->atom("_NET_WM_STATE_HIDDEN");
    for (auto a : session_->atomList(window, "_NET_WM_STATE"))
        if (a == hiddenAtom)
            return true;
    return false;
}

bool WindowsFixture::exists(xcb_window_t window)
{
    xcb_connection_t* c = session_->connection();
    // For a destroyed window the server answers with an error, which arrives here as a null reply.
    auto* reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool ok = reply != nullptr;
    free(reply);
    return ok;
}

std::optional<double> number(const platform::Dict& entry, const char* key)
{
    auto it = entry.find(key);
    // Empty rather than 0 for a missing key, as 0 is a real layer or opacity.
    return it == entry.end() ? std::nullopt : it->second.asDouble();
}

std::string text(const platform::Dict& entry, const char* key)
{
    auto it = entry.find(key);
    const std::string* s = it == entry.end() ? nullptr : it->second.asString();
    // The marker tells a missing text from an empty one.
    return s ? *s : std::string("<none>");
}

std::optional<platform::Rect> bounds(const platform::Dict& entry)
{
    auto it = entry.find(platform::windowkey::bounds);
    const platform::Dict* b = it == entry.end() ? nullptr : it->second.asDict();
    if (!b)
        return std::nullopt;
    // A missing side becomes -1e9, far off any desktop; only a missing bounds dictionary gives an
    // empty result.
    auto get = [&](const char* k) { return number(*b, k).value_or(-1e9); };
    return platform::Rect{get(platform::windowkey::x), get(platform::windowkey::y), get(platform::windowkey::width),
                          get(platform::windowkey::height)};
}

std::uint32_t centreColour(const QImage& image)
{
    // The mask drops alpha: opaque red, 0xffff0000, becomes 0xff0000.
    return image.pixel(image.width() / 2, image.height() / 2) & 0xffffffu;
}

} // namespace e2e
