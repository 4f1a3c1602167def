// Running applications on X11: processes from /proc, judged by the windows
// they own, with the icon of their front-most window.
#pragma once

#include "platform/Applications.h"

namespace x11 {

class ClientScanner;
class IconReader;
class WindowActivator;
class X11Connection;

class X11Applications : public platform::Applications {
public:
    X11Applications(X11Connection& conn, ClientScanner& scanner, IconReader& icons, WindowActivator& activator);

    std::optional<platform::RunningApplication> runningApplication(std::int32_t pid) override;
    int getProcessForPID(std::int32_t pid, platform::ProcessSerialNumber& psn) override;
    int setFrontProcessWithOptions(const platform::ProcessSerialNumber& psn, std::uint32_t options) override;

    // What the process services answer for a process that does not exist.
    static constexpr int kProcessNotFound = -600;

private:
    X11Connection& conn_;
    ClientScanner& scanner_;
    IconReader& icons_;
    WindowActivator& activator_;
};

} // namespace x11
