// The desktop-entry index as the program uses it: read at start and again
// after the folders change, on a thread of its own; looked up from memory.
#pragma once

#include "platform/xdg/DesktopEntryIndex.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::xdg {

class DesktopEntries {
public:
    // Starts reading the folders at once, off this thread; until the index
    // arrives (by a queued call to this thread's event loop) nothing is found.
    DesktopEntries(std::vector<std::string> dataDirs, std::vector<std::string> locales);
    // From XDG_DATA_HOME, XDG_DATA_DIRS and the locale environment.
    DesktopEntries();
    ~DesktopEntries();
    DesktopEntries(const DesktopEntries&) = delete;
    DesktopEntries& operator=(const DesktopEntries&) = delete;

    // The entry of a window's application from the index at hand: no file
    // is touched and nothing waits.
    std::optional<DesktopEntry> find(const AppIdentity& window);

    // Counts the indexes received: 0 until the first read has landed.
    std::uint64_t generation() const { return generation_; }

private:
    struct Reader;
    void startRead();
    void received(DesktopEntryIndex index);
    void watch(const std::vector<std::string>& folders);

    std::vector<std::string> dataDirs_;
    std::vector<std::string> locales_;
    DesktopEntryIndex index_;
    std::uint64_t generation_ = 0;
    std::unordered_map<std::string, std::optional<DesktopEntry>> found_;
    std::unique_ptr<Reader> reader_;
};

} // namespace platform::xdg
