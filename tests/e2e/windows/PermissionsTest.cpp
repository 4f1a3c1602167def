// What the services may do on a display, and what they answer without one.
#include "tests/e2e/windows/WindowsFixture.h"

#include "platform/x11/connection/KeyAccess.h"

#include <cstdlib>

namespace e2e {
namespace {

using Permissions = WindowsFixture;

// Judged by the X server, as the keyboard tap judges it: an X server started
// from a Wayland desktop inherits its variables and still sees every key.
TEST_F(Permissions, TrustedOnAnX11DisplayWhateverTheEnvironmentSays)
{
    auto& permissions = services().permissions();
    EXPECT_TRUE(permissions.preflightScreenCaptureAccess());
    EXPECT_TRUE(permissions.requestScreenCaptureAccess());
    EXPECT_TRUE(permissions.isAccessibilityTrusted(false));
    EXPECT_EQ(permissions.keyboardAccessProblem(), platform::KeyboardAccessProblem::none);
    EXPECT_EQ(permissions.pictureAccessProblem(), platform::PictureAccessProblem::none);

    // Each variable is set alone, so a check that reads just one of them still makes its own case
    // fail, and the trace names which.
    struct Case {
        const char* variable;
        const char* value;
    };
    for (const Case& c : {Case{"XDG_SESSION_TYPE", "wayland"}, Case{"WAYLAND_DISPLAY", "wayland-0"}}) {
        SCOPED_TRACE(c.variable);
        const char* old = std::getenv(c.variable);
        // The value is copied before setenv, which may invalidate the pointer getenv returned;
        // after that, old serves only to tell whether the variable existed.
        const std::string saved = old ? old : "";
        setenv(c.variable, c.value, 1);
        // A non-fatal check, so the environment is put back even when it fails and later tests in
        // this process do not inherit the change.
        EXPECT_TRUE(permissions.isAccessibilityTrusted(true));
        // A variable that was unset must be removed again, since an empty value is not the same as
        // none.
        if (old)
            setenv(c.variable, saved.c_str(), 1);
        else
            unsetenv(c.variable);
    }
}

TEST(KeyAccess, XInputTwoPointOneOrLater)
{
    struct Case {
        std::uint32_t major, minor;
        bool enough;
    };
    // Major decides before minor: 1.5 fails though its minor exceeds 1, and 3.0 passes though its
    // minor is 0. 2.0 and 2.1 sit on either side of the limit.
    for (const Case& c : {Case{1, 5, false}, Case{2, 0, false}, Case{2, 1, true}, Case{2, 4, true}, Case{3, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        EXPECT_EQ(platform::x11::xinputSeesKeysDuringGrabs(c.major, c.minor), c.enough);
    }
}

// A plain TEST without the fixture: it builds its own services, whose constructor has to return
// normally when the connection fails.
TEST(NoDisplay, EveryServiceAnswersNothing)
{
    // A display nobody serves.
    platform::x11::WindowServices services(":4321");
    EXPECT_FALSE(services.connection().ok());
    EXPECT_TRUE(services.windowServer().copyWindowList(platform::windowlist::all).isNull());
    EXPECT_FALSE(services.windowServer().createWindowImage(1));
    EXPECT_TRUE(services.windowServer().screens().empty());
    EXPECT_FALSE(services.windowServer().mainScreen());
    EXPECT_FALSE(services.permissions().isAccessibilityTrusted(false));
    EXPECT_FALSE(services.permissions().preflightScreenCaptureAccess());
    EXPECT_EQ(services.permissions().keyboardAccessProblem(), platform::KeyboardAccessProblem::noDisplay);
    EXPECT_EQ(services.permissions().pictureAccessProblem(), platform::PictureAccessProblem::noDisplay);
    platform::Value out;
    // This process's own pid certainly exists, so the error below cannot come from a process that
    // has gone.
    auto app = services.accessibility().createApplication(static_cast<std::int32_t>(getpid()));
    EXPECT_NE(services.accessibility().copyAttributeValue(app, "AXWindows", out), platform::axerror::success);
    platform::ProcessSerialNumber psn;
    EXPECT_EQ(services.applications().getProcessForPID(static_cast<std::int32_t>(getpid()), psn), 0);
    // Uses psn as the lookup above left it; both calls must return 0 here.
    EXPECT_EQ(services.applications().setFrontProcessWithOptions(psn, platform::frontWindowOnly), 0);
}

} // namespace
} // namespace e2e
