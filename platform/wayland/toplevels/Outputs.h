// The compositor's outputs: each one's name and place in the layout, from
// xdg-output, keyed by the registry name the compositor gave it.
#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace platform::wayland {

struct OutputInfo {
    std::uint32_t registryName = 0;
    std::string name;
    // Global layout coordinates, logical pixels, top-left origin.
    Rect rect;
};

class Outputs {
public:
    Outputs();
    ~Outputs();
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    void add(std::uint32_t registryName, wl_output* output);
    // The output's xdg-output, for its name and place; once per output.
    void describe(zxdg_output_manager_v1* manager);
    void remove(std::uint32_t registryName);
    void clear();

    // In the order the compositor announced them: the first is the primary.
    std::vector<OutputInfo> list() const;
    std::optional<OutputInfo> byName(const std::string& name) const;
    std::optional<std::uint32_t> registryNameOf(const wl_output* output) const;
    wl_output* output(std::uint32_t registryName) const;
    std::string nameOf(std::uint32_t registryName) const;

private:
    struct Entry;
    std::map<std::uint32_t, std::unique_ptr<Entry>> entries_;
};

} // namespace platform::wayland
