// Outputs and their xdg-output descriptions.
#include "platform/wayland/toplevels/Outputs.h"

#include "platform/wayland/protocols/xdg-output-client.h"

#include <wayland-client.h>

namespace platform::wayland {

// Holds each output's Wayland objects together with the name and rectangle reported for it. add()
// takes ownership of a wl_output, and describe() then requests its xdg-output, whose events fill
// in info as they are dispatched. Until then the lookups see an empty name and a default
// rectangle. Erasing an entry destroys both objects, so pointers obtained from output() must not
// be used after remove() or clear().
struct Outputs::Entry {
    OutputInfo info;
    wl_output* output = nullptr;
    zxdg_output_v1* described = nullptr;

    ~Entry()
    {
        if (described)
            zxdg_output_v1_destroy(described);
        if (output)
            wl_output_destroy(output);
    }

    static void position(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y)
    {
        auto* e = static_cast<Entry*>(data);
        e->info.rect.x = x;
        e->info.rect.y = y;
    }
    static void size(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height)
    {
        auto* e = static_cast<Entry*>(data);
        e->info.rect.width = width;
        e->info.rect.height = height;
    }
    static void done(void*, zxdg_output_v1*) {}
    static void name(void* data, zxdg_output_v1*, const char* name)
    {
        static_cast<Entry*>(data)->info.name = name ? name : "";
    }
    static void description(void*, zxdg_output_v1*, const char*) {}

    // The callbacks stand in the order of the listener's fields. The object is static because
    // libwayland keeps the pointer rather than a copy.
    static constexpr zxdg_output_v1_listener listener{position, size, done, name, description};
};

Outputs::Outputs() = default;
Outputs::~Outputs() = default;

void Outputs::add(std::uint32_t registryName, wl_output* output)
{
    auto entry = std::make_unique<Entry>();
    entry->info.registryName = registryName;
    entry->output = output;
    // Adding a registry name that is already present destroys the old entry and its Wayland
    // objects.
    entries_[registryName] = std::move(entry);
}

void Outputs::describe(zxdg_output_manager_v1* manager)
{
    if (!manager)
        return;
    for (auto& [name, e] : entries_) {
        // Skipping described outputs lets this be called again after a later add() without
        // requesting a second xdg-output.
        if (e->described)
            continue;
        e->described = zxdg_output_manager_v1_get_xdg_output(manager, e->output);
        // The raw pointer stays valid for the events because the map holds entries by unique_ptr,
        // and an entry destroys its xdg-output when it goes.
        zxdg_output_v1_add_listener(e->described, &Entry::listener, e.get());
    }
}

void Outputs::remove(std::uint32_t registryName)
{
    entries_.erase(registryName);
}

void Outputs::clear()
{
    entries_.clear();
}

std::vector<OutputInfo> Outputs::list() const
{
    std::vector<OutputInfo> out;
    // The map yields entries by ascending registry name, whatever the order of the add() calls.
    for (const auto& [name, e] : entries_)
        out.push_back(e->info);
    return out;
}

std::optional<OutputInfo> Outputs::byName(const std::string& name) const
{
    for (const auto& [registryName, e] : entries_) {
        // An empty name matches nothing; otherwise it would find an output whose name has not
        // arrived yet.
        if (!name.empty() && e->info.name == name)
            return e->info;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> Outputs::registryNameOf(const wl_output* output) const
{
    for (const auto& [registryName, e] : entries_) {
        if (e->output == output)
            return registryName;
    }
    return std::nullopt;
}

wl_output* Outputs::output(std::uint32_t registryName) const
{
    auto it = entries_.find(registryName);
    return it == entries_.end() ? nullptr : it->second->output;
}

std::string Outputs::nameOf(std::uint32_t registryName) const
{
    auto it = entries_.find(registryName);
    return it == entries_.end() ? std::string() : it->second->info.name;
}

} // namespace platform::wayland
