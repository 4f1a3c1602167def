// The application the keyboard tests type into: an xterm in raw mode that
// writes every byte it is given to a file, focused.
#pragma once

#include "tests/e2e/support/XSession.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace e2e {

class Recorder {
public:
    // False when it did not come up focused.
    bool open(XSession& session)
    {
        path_ = session.home() + "/typed";
        process_ = session.spawn({"xterm", "-title", "recorder", "-e", "sh", "-c",
                                  "stty raw -echo; exec dd bs=1 of='" + path_ + "' 2>/dev/null"});
        return XSession::waitFor([&] {
            auto w = session.findClient("XTerm", "recorder");
            return w && session.activeWindow() == *w && std::filesystem::exists(path_);
        });
    }

    std::string text() const
    {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Waits until it holds exactly `expected`; false (with what it holds
    // in `got`) when it does not within the time.
    bool holds(const std::string& expected, std::string& got,
               std::chrono::milliseconds timeout = std::chrono::seconds(5)) const
    {
        const bool same = XSession::waitFor([&] { return (got = text()) == expected; }, timeout);
        return same;
    }

private:
    std::string path_;
    Process process_;
};

} // namespace e2e
