// Spawning and arranging the bench's client windows.
#include "bench/WindowFleet.h"

#include <chrono>
#include <cstdio>
#include <map>

namespace bench {

namespace {

// Of every ten windows: seven stay on the first desktop, two go to the
// second, one is minimized.
enum class Place { shown, secondDesktop, minimized };

// Goes by the last digit of the index: window 17 goes to the second desktop, window 19 is
// minimized. A fleet of fewer than eight windows has only shown ones.
Place placeOf(int i)
{
    switch (i % 10) {
    case 7:
    case 8:
        return Place::secondDesktop;
    case 9:
        return Place::minimized;
    default:
        return Place::shown;
    }
}

} // namespace

bool WindowFleet::open(e2e::XSession& session, const std::string& program, int count)
{
    std::vector<std::string> titles;
    for (int i = 0; i < count; ++i) {
        // Size and position follow from the index, so runs with the same count get the same
        // layout. Window 10 is 400 + 970 % 700 = 670 wide and 300 + 530 % 500 = 330 high.
        const int w = 400 + (i * 97) % 700;
        const int h = 300 + (i * 53) % 500;
        char colour[16];
        // The mask keeps 24 bits, so the text is six hex digits and fits the buffer.
        std::snprintf(colour, sizeof colour, "%06x", (i * 0x3a5f17u) & 0xffffffu);
        const std::string title = "window " + std::to_string(i);
        std::vector<std::string> argv{program, "--title=" + title,
                                      "--geometry=" + std::to_string(w) + "x" + std::to_string(h) + "+"
                                          + std::to_string((i * 37) % 800) + "+" + std::to_string((i * 23) % 280),
                                      std::string("--color=") + colour, "--icon=32x32:" + std::string(colour)};
        if (placeOf(i) == Place::secondDesktop) {
            argv.push_back("--desktop=1");
            ++onSecondDesktop_;
        }
        clients_.push_back(session.spawn(argv));
        titles.push_back(title);
    }
    // Goes by the number of clients, not their titles, so the session should hold no other managed
    // windows.
    const bool managed = e2e::XSession::waitFor([&] { return session.clientList().size() >= std::size_t(count); },
                                                std::chrono::seconds(120));
    if (!managed)
        return false;
    // spawn yields a process, not a window id; the title, unique by index, links the two.
    std::map<std::string, xcb_window_t> byTitle;
    for (xcb_window_t window : session.clientList())
        byTitle[session.wmName(window)] = window;
    // Minimized once they have been on screen, as a user would.
    for (int i = 0; i < count; ++i) {
        auto found = byTitle.find(titles[std::size_t(i)]);
        if (placeOf(i) != Place::minimized || found == byTitle.end())
            continue;
        session.minimize(found->second);
        ++minimized_;
    }
    return true;
}

} // namespace bench
