// A started monitor on the simulated keyboard that records, in order, which
// notifications ran.
#pragma once

#include "Sources/KeyboardMonitor/KeyboardMonitor.h"
#include "platform/sim/SimKeyboard.h"
#include "platform/sim/SimMainQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace event = platform::event;

// These three values are the tests' own view, worked out in state() from two queries on the
// monitor.
enum class RecognizerState { idle, armed, active };

inline const char* toString(RecognizerState s)
{
    switch (s) {
    case RecognizerState::idle: return "Idle";
    case RecognizerState::armed: return "Armed";
    case RecognizerState::active: return "Active";
    }
    return "?";
}

class KeyboardFixture : public ::testing::Test {
protected:
    // Builds and wires the monitor but does not start it, so a test can prepare the keyboard or
    // add subscriptions before it calls start().
    void SetUp() override
    {
        monitor = std::make_unique<KeyboardMonitor>(queue, keyboard);
        wire(*monitor, "");
    }

    // Each callback keeps its own copy of tag, because it runs from the queue later, when the
    // string passed in here may be gone.
    void wire(KeyboardMonitor& m, const std::string& tag)
    {
        m.onModifierTab = [this, tag] { ran.push_back(tag + "onModifierTab"); };
        m.onModifierShiftTab = [this, tag] { ran.push_back(tag + "onModifierShiftTab"); };
        m.onModifierRelease = [this, tag] { ran.push_back(tag + "onModifierRelease"); };
        m.onTabWhileModifier = [this, tag] { ran.push_back(tag + "onTabWhileModifier"); };
        m.onShiftTabWhileModifier = [this, tag] { ran.push_back(tag + "onShiftTabWhileModifier"); };
        m.onEscape = [this, tag] { ran.push_back(tag + "onEscape"); };
    }

    RecognizerState state() const
    {
        // The session is asked about first because the modifier usually counts as held during one
        // too. With the checks swapped, an active monitor would be reported as armed.
        if (monitor->switcherActive())
            return RecognizerState::active;
        return monitor->modifierHeld() ? RecognizerState::armed : RecognizerState::idle;
    }

    // Sends one event; true when an application would receive it.
    bool send(std::uint32_t type, std::int64_t key, std::uint64_t flags)
    {
        return keyboard.send(type, key, flags).has_value();
    }

    // Every notification posted so far, run in order.
    std::vector<std::string> drain()
    {
        queue.drain();
        // Emptying ran here means each call returns only what was run since the last one.
        return std::exchange(ran, {});
    }

    // Declaration order matters: queue is built from clock, and monitor, declared after queue and
    // keyboard, is destroyed before them.
    platform::sim::SimClock clock;
    platform::sim::SimMainQueue queue{clock};
    platform::sim::SimKeyboard keyboard;
    std::unique_ptr<KeyboardMonitor> monitor;
    std::vector<std::string> ran;
};
