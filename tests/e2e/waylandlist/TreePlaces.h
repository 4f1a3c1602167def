// Window places read from sway's tree through swaymsg: what the test gives
// the window list in place of the backend's own IPC reader.
#pragma once

#include "PrivateSway.h"

#include "platform/wayland/WindowPlaces.h"

#include <QJsonObject>

namespace waylandlist {

// The places of a get_tree answer: each window's rectangle, workspace,
// output and visibility; focus ranks follow each container's focus list.
std::vector<platform::wayland::WindowPlace> placesFromTree(const QJsonObject& tree);

class TreePlaces : public platform::wayland::WindowPlaces {
public:
    explicit TreePlaces(PrivateSway& sway) : sway_(sway) {}
    std::vector<platform::wayland::WindowPlace> places() override { return placesFromTree(sway_.tree()); }

private:
    PrivateSway& sway_;
};

} // namespace waylandlist
