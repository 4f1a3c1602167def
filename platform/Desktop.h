// Every desktop service the program uses, handed to each unit at construction.
#pragma once

#include "platform/Accessibility.h"
#include "platform/Applications.h"
#include "platform/Clock.h"
#include "platform/Keyboard.h"
#include "platform/MainQueue.h"
#include "platform/Permissions.h"
#include "platform/SettingsStore.h"
#include "platform/WindowServer.h"

namespace platform {

// Non-owning: whoever builds the desktop keeps the services alive for as
// long as the program's objects use them.
struct Desktop {
    MainQueue& mainQueue;
    Clock& clock;
    SettingsStore& settings;
    Keyboard& keyboard;
    WindowServer& windowServer;
    Applications& applications;
    Accessibility& accessibility;
    Permissions& permissions;
};

} // namespace platform
