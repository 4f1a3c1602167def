// Listeners of the window-list extension, one per handle, all feeding Toplevels.
#include "platform/wayland/toplevels/ToplevelFeed.h"

#include "platform/wayland/protocols/foreign-toplevel-client.h"

#include <wayland-client.h>

#include <vector>

namespace platform::wayland {

// Turns the window-list extension's C callbacks into calls on the Toplevels that the feed was
// given. The manager's listener records a new handle and then puts the handle listener on it;
// titles, app ids, states and outputs gather in Toplevels until that handle's done event. The
// feed's own address travels as the listener data, so it must not change while events can still be
// dispatched. Requests go the other way: activate finds the handle by our id and sends on it.
struct ToplevelFeed::Callbacks {
    static ToplevelFeed& feed(void* data) { return *static_cast<ToplevelFeed*>(data); }

    static void title(void* data, zwlr_foreign_toplevel_handle_v1* h, const char* title)
    {
        feed(data).toplevels_.setTitle(h, title ? title : "");
    }
    static void appId(void* data, zwlr_foreign_toplevel_handle_v1* h, const char* appId)
    {
        feed(data).toplevels_.setAppId(h, appId ? appId : "");
    }
    static void outputEnter(void* data, zwlr_foreign_toplevel_handle_v1* h, wl_output* output)
    {
        // An output that Outputs can't name is left out; Toplevels stores registry names, not
        // proxies.
        if (auto name = feed(data).outputs_.registryNameOf(output))
            feed(data).toplevels_.enterOutput(h, *name);
    }
    static void outputLeave(void* data, zwlr_foreign_toplevel_handle_v1* h, wl_output* output)
    {
        if (auto name = feed(data).outputs_.registryNameOf(output))
            feed(data).toplevels_.leaveOutput(h, *name);
    }
    static void state(void* data, zwlr_foreign_toplevel_handle_v1* h, wl_array* array)
    {
        std::vector<std::uint32_t> states;
        if (array && array->data) {
            const auto* begin = static_cast<const std::uint32_t*>(array->data);
            // The array's size is in bytes: 8 bytes are two states.
            states.assign(begin, begin + array->size / sizeof(std::uint32_t));
        }
        feed(data).toplevels_.setStates(h, states);
    }
    static void done(void* data, zwlr_foreign_toplevel_handle_v1* h) { feed(data).toplevels_.done(h); }
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1* h)
    {
        // The record goes first, so handles() no longer lists this proxy and the destructor can't
        // destroy it a second time.
        feed(data).toplevels_.closed(h);
        zwlr_foreign_toplevel_handle_v1_destroy(h);
    }
    static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

    static constexpr zwlr_foreign_toplevel_handle_v1_listener handleListener{
        title, appId, outputEnter, outputLeave, state, done, closed, parent};

    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* h)
    {
        feed(data).toplevels_.add(h);
        // Added within the event that brings the handle, before any of the handle's own events is
        // dispatched.
        zwlr_foreign_toplevel_handle_v1_add_listener(h, &handleListener, data);
    }
    static void finished(void* data, zwlr_foreign_toplevel_manager_v1* manager)
    {
        // The compositor will send no more; the handles it sent stay until closed.
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        // Tells the destructor that the manager's proxy is already destroyed.
        feed(data).manager_ = nullptr;
    }

    static constexpr zwlr_foreign_toplevel_manager_v1_listener managerListener{toplevel, finished};
};

ToplevelFeed::ToplevelFeed(zwlr_foreign_toplevel_manager_v1* manager, Toplevels& toplevels, const Outputs& outputs)
    : manager_(manager), toplevels_(toplevels), outputs_(outputs)
{
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &Callbacks::managerListener, this);
}

ToplevelFeed::~ToplevelFeed()
{
    // The handles are known only to Toplevels, so they are destroyed before clear() drops them.
    for (Toplevels::Handle h : toplevels_.handles())
        zwlr_foreign_toplevel_handle_v1_destroy(static_cast<zwlr_foreign_toplevel_handle_v1*>(const_cast<void*>(h)));
    toplevels_.clear();
    if (manager_) {
        zwlr_foreign_toplevel_manager_v1_stop(manager_);
        zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    }
}

bool ToplevelFeed::activate(std::uint32_t id, wl_seat* seat)
{
    auto* handle = static_cast<zwlr_foreign_toplevel_handle_v1*>(const_cast<void*>(toplevels_.handleOf(id)));
    const Toplevel* toplevel = toplevels_.byId(id);
    if (!handle || !toplevel || !seat)
        return false;
    // Sent ahead of the activation, so the compositor handles the two in that order.
    if (toplevel->minimized)
        zwlr_foreign_toplevel_handle_v1_unset_minimized(handle);
    zwlr_foreign_toplevel_handle_v1_activate(handle, seat);
    return true;
}

} // namespace platform::wayland
