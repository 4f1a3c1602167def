// A window catalogue on the simulated desktop, with builders for window-list
// entries that tests then bend into every malformed shape.
#pragma once

#include "Sources/WindowManager/WindowManager.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace key = platform::windowkey;

// A well-formed entry of a regular application's ordinary window.
inline platform::Dict entry(std::uint32_t number, std::int32_t pid = 501, const std::string& title = "Doc",
                            platform::Rect bounds = {100, 100, 800, 600})
{
    return platform::sim::SimWindow{number, pid, "Editor", title, bounds}.entry();
}

// The entries as the window server hands a list over.
inline platform::Value list(const std::vector<platform::Dict>& entries)
{
    platform::List l;
    for (const auto& e : entries)
        l.emplace_back(e);
    return platform::Value(std::move(l));
}

class WindowsFixture : public ::testing::Test {
protected:
    // Makes every window number in the entries capturable and every owner a
    // running regular application, unless a test has said otherwise already.
    void provide(const std::vector<platform::Dict>& entries)
    {
        for (const auto& e : entries) {
            if (auto n = e.find(key::number); n != e.end())
                if (auto number = n->second.asUInt32(); number && !sim.windowServer.images.contains(*number))
                    sim.windowServer.images[*number] = platform::sim::makePicture(160, 100);
            if (auto p = e.find(key::ownerPID); p != e.end())
                if (auto pid = p->second.asInt32(); pid && !sim.applications.processes.contains(*pid))
                    sim.applications.addProcess(*pid);
        }
    }

    void onScreenList(const std::vector<platform::Dict>& entries)
    {
        provide(entries);
        sim.windowServer.lists[platform::windowlist::onScreenOnly] = list(entries);
    }
    void completeList(const std::vector<platform::Dict>& entries)
    {
        provide(entries);
        sim.windowServer.lists[platform::windowlist::all] = list(entries);
    }

    // The pictures the last refresh left to be taken, taken.
    void takePicturesLeft() { sim.mainQueue.advanceAndDrain(WindowManager::picturesDelay); }

    std::vector<std::uint32_t> listed() const
    {
        std::vector<std::uint32_t> numbers;
        for (const auto& w : manager.windows.get())
            numbers.push_back(w.windowID);
        return numbers;
    }
    std::vector<std::int64_t> ids() const
    {
        std::vector<std::int64_t> result;
        for (const auto& w : manager.windows.get())
            result.push_back(w.id);
        return result;
    }

    platform::sim::SimDesktop sim;
    WindowManager manager{sim.desktop()};
};

using Numbers = std::vector<std::uint32_t>;
