// Reading places and building tables.
#include "platform/wayland/services/WindowSnapshots.h"

#include "platform/wayland/toplevels/WaylandConnection.h"

namespace platform::wayland {

// Keeps a single table and returns references to it: refresh() reads the places anew, while
// latest() reuses the last ones and rebuilds only when the toplevels' generation has moved. A
// rebuild replaces the contents behind references handed out earlier.
WindowSnapshots::WindowSnapshots(WaylandConnection& conn, WindowPlaces& places) : conn_(conn), places_(places) {}

const WindowTable& WindowSnapshots::refresh()
{
    conn_.pump();
    lastPlaces_ = places_.places();
    table_ = WindowTable::build(conn_.toplevels(), lastPlaces_, conn_.outputs().list());
    generation_ = conn_.toplevels().generation();
    built_ = true;
    return table_;
}

const WindowTable& WindowSnapshots::latest()
{
    // Pumped first, so that the generation compared next includes changes this brings in.
    conn_.pump();
    if (!built_ || generation_ != conn_.toplevels().generation()) {
        table_ = WindowTable::build(conn_.toplevels(), lastPlaces_, conn_.outputs().list());
        generation_ = conn_.toplevels().generation();
        built_ = true;
    }
    return table_;
}

} // namespace platform::wayland
