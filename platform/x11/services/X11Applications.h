// Running applications on X11: processes from /proc, judged by the windows
// they own, with the icon of their front-most window.
#pragma once

#include "platform/Applications.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform::x11 {

class ClientScanner;
class IconReader;
class WindowActivator;
class X11Connection;

class X11Applications : public platform::Applications {
public:
    X11Applications(X11Connection& conn, ClientScanner& scanner, IconReader& icons, WindowActivator& activator);

    std::optional<platform::RunningApplication> runningApplication(std::int32_t pid) override;
    std::optional<platform::ActivationPolicy> activationPolicy(std::int32_t pid) override;
    int getProcessForPID(std::int32_t pid, platform::ProcessSerialNumber& psn) override;
    int setFrontProcessWithOptions(const platform::ProcessSerialNumber& psn, std::uint32_t options) override;

private:
    // What the latest scan says each process owns; made again for each scan.
    struct Owned {
        bool regular = false;
        // A window whose connection the server traces to this process: the
        // process lives, without asking /proc.
        bool alive = false;
        std::vector<std::uint32_t> windowsFrontFirst;
    };
    const Owned* ownedBy(std::int32_t pid);

    X11Connection& conn_;
    ClientScanner& scanner_;
    IconReader& icons_;
    WindowActivator& activator_;
    std::unordered_map<std::int32_t, Owned> owned_;
    std::uint64_t ownedSerial_ = 0;
};

} // namespace platform::x11
