// Quorvex started with a SWAYSOCK no sway listens on: the log and the alert
// say so, and `quorvex --next` fails with the reason instead of pretending.
#include "tests/e2e/wayland/app/WaylandAppFixture.h"

namespace e2e::wayland {
namespace {

TEST_F(WaylandApp, ARefusedSwaySocketIsSaidAndTheTriggerCommandFails)
{
    const std::string why = "sway's IPC socket refuses the connection or is not there, so Quorvex cannot bind Super+Tab";
    quorvex = sway.spawn({binary}, {"QT_QPA_PLATFORM", "SWAYSOCK=" + sway.path("sway-ipc.gone.sock")});
    ASSERT_TRUE(printed("[Quorvex] Event tap inactive \u2013 " + why)) << quorvex.output();
    EXPECT_EQ(quorvex.output().find("X server"), std::string::npos) << quorvex.output();
    ASSERT_TRUE(sway.waitForFocus("Quorvex")) << "no alert\n" << quorvex.output();

    const auto [status, out] = sway.run({binary, "--next"});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "Quorvex is running but cannot switch: " + why + ".\n");
}

} // namespace
} // namespace e2e::wayland
