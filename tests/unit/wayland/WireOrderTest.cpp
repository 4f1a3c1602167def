// The extensions' requests and events keep the numbers the compositors
// publish: they are the wire format, and moving an entry in our XML (to keep
// the "since" attributes in order, say) must not renumber anything. Also
// checks that every generated header compiles as C++.
#include "platform/wayland/protocols/foreign-toplevel-client.h"
#include "platform/wayland/protocols/layer-shell-client.h"
#include "platform/wayland/protocols/screencopy-client.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The position of `name` among an interface's events, as the library numbers them.
int eventNumber(const wl_interface& interface, const char* name)
{
    // Wayland sends a message as its position in this table, so the index found here is the number
    // on the wire.
    for (int i = 0; i < interface.event_count; ++i) {
        if (std::strcmp(interface.events[i].name, name) == 0)
            return i;
    }
    // No message has the number -1, so a name that is missing from the generated table fails its
    // comparison instead of being passed over.
    return -1;
}

// Requests are called methods in wl_interface. They are counted separately from events, each from
// 0: on the layer surface, "set_size" is request 0 and "configure" is event 0.
int requestNumber(const wl_interface& interface, const char* name)
{
    for (int i = 0; i < interface.method_count; ++i) {
        if (std::strcmp(interface.methods[i].name, name) == 0)
            return i;
    }
    return -1;
}

// The interface is part of the key because names repeat: "destroy" is 7 on the toplevel handle, 2
// on the screencopy manager and 1 on its frame.
struct Message {
    const wl_interface* interface;
    const char* name;
    int number;
};

} // namespace

TEST(WireOrder, RequestsKeepTheirPublishedNumbers)
{
    // A row also pins what comes before it: "unset_minimized" can be 3 only while exactly three
    // requests precede it. Requests added in later protocol versions stand after "destroy", as
    // "set_fullscreen" and "set_layer" do; grouping them with their relatives would shift the
    // numbers in between.
    const Message requests[] = {
        {&zwlr_foreign_toplevel_manager_v1_interface, "stop", 0},
        {&zwlr_foreign_toplevel_handle_v1_interface, "unset_minimized", 3},
        {&zwlr_foreign_toplevel_handle_v1_interface, "activate", 4},
        {&zwlr_foreign_toplevel_handle_v1_interface, "destroy", 7},
        {&zwlr_foreign_toplevel_handle_v1_interface, "set_fullscreen", 8},
        {&zwlr_foreign_toplevel_handle_v1_interface, "unset_fullscreen", 9},
        {&zwlr_screencopy_manager_v1_interface, "capture_output_region", 1},
        {&zwlr_screencopy_manager_v1_interface, "destroy", 2},
        {&zwlr_screencopy_frame_v1_interface, "copy", 0},
        {&zwlr_screencopy_frame_v1_interface, "destroy", 1},
        {&zwlr_screencopy_frame_v1_interface, "copy_with_damage", 2},
        {&zwlr_layer_shell_v1_interface, "get_layer_surface", 0},
        {&zwlr_layer_shell_v1_interface, "destroy", 1},
        {&zwlr_layer_surface_v1_interface, "set_size", 0},
        {&zwlr_layer_surface_v1_interface, "set_anchor", 1},
        {&zwlr_layer_surface_v1_interface, "set_exclusive_zone", 2},
        {&zwlr_layer_surface_v1_interface, "set_margin", 3},
        {&zwlr_layer_surface_v1_interface, "set_keyboard_interactivity", 4},
        {&zwlr_layer_surface_v1_interface, "get_popup", 5},
        {&zwlr_layer_surface_v1_interface, "ack_configure", 6},
        {&zwlr_layer_surface_v1_interface, "destroy", 7},
        {&zwlr_layer_surface_v1_interface, "set_layer", 8},
    };
    // EXPECT lets the loop go on, so one run names every request that moved.
    for (const Message& m : requests)
        EXPECT_EQ(requestNumber(*m.interface, m.name), m.number) << m.interface->name << "." << m.name;
}

TEST(WireOrder, EventsKeepTheirPublishedNumbers)
{
    // The client library picks the listener's function by this number, so a shifted entry would
    // call the wrong handler with arguments of another shape. "parent" comes after "closed" for
    // the same reason as the late requests: it was added later.
    const Message events[] = {
        {&zwlr_foreign_toplevel_manager_v1_interface, "toplevel", 0},
        {&zwlr_foreign_toplevel_manager_v1_interface, "finished", 1},
        {&zwlr_foreign_toplevel_handle_v1_interface, "title", 0},
        {&zwlr_foreign_toplevel_handle_v1_interface, "app_id", 1},
        {&zwlr_foreign_toplevel_handle_v1_interface, "output_enter", 2},
        {&zwlr_foreign_toplevel_handle_v1_interface, "output_leave", 3},
        {&zwlr_foreign_toplevel_handle_v1_interface, "state", 4},
        {&zwlr_foreign_toplevel_handle_v1_interface, "done", 5},
        {&zwlr_foreign_toplevel_handle_v1_interface, "closed", 6},
        {&zwlr_foreign_toplevel_handle_v1_interface, "parent", 7},
        {&zwlr_screencopy_frame_v1_interface, "buffer", 0},
        {&zwlr_screencopy_frame_v1_interface, "flags", 1},
        {&zwlr_screencopy_frame_v1_interface, "ready", 2},
        {&zwlr_screencopy_frame_v1_interface, "failed", 3},
        {&zwlr_screencopy_frame_v1_interface, "damage", 4},
        {&zwlr_screencopy_frame_v1_interface, "linux_dmabuf", 5},
        {&zwlr_screencopy_frame_v1_interface, "buffer_done", 6},
        {&zwlr_layer_surface_v1_interface, "configure", 0},
        {&zwlr_layer_surface_v1_interface, "closed", 1},
    };
    for (const Message& m : events)
        EXPECT_EQ(eventNumber(*m.interface, m.name), m.number) << m.interface->name << "." << m.name;
}

TEST(WireOrder, VersionsAreThoseWeBind)
{
    // The version in a generated interface is the highest its XML describes, so taking in a newer
    // XML fails here until the number is changed knowingly.
    EXPECT_EQ(zwlr_foreign_toplevel_manager_v1_interface.version, 3);
    EXPECT_EQ(zwlr_screencopy_manager_v1_interface.version, 3);
    EXPECT_EQ(zwlr_layer_shell_v1_interface.version, 4);
    // A layer surface is not bound by itself: it is created through the shell and takes the
    // shell's version, so the two numbers go together.
    EXPECT_EQ(zwlr_layer_surface_v1_interface.version, 4);
}
