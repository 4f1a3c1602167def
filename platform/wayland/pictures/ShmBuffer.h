// A buffer in shared memory the compositor copies pixels into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct wl_buffer;
struct wl_shm;

namespace platform::wayland {

class ShmBuffer {
public:
    // None when the memory cannot be had.
    static std::unique_ptr<ShmBuffer> create(wl_shm* shm, std::uint32_t format, std::int32_t width,
                                             std::int32_t height, std::int32_t stride);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer() const { return buffer_; }
    const unsigned char* pixels() const { return static_cast<const unsigned char*>(data_); }

private:
    ShmBuffer() = default;
    wl_buffer* buffer_ = nullptr;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace platform::wayland
