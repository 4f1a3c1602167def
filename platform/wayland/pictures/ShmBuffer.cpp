// Anonymous shared memory handed to the compositor as a wl_buffer.
#include "platform/wayland/pictures/ShmBuffer.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

namespace platform::wayland {

// Sizes an anonymous memory file, maps it here and gives the same pages to the compositor as a
// wl_buffer, so what it writes can be read through pixels(). The object is made only once the
// mapping exists; its destructor then undoes both.
std::unique_ptr<ShmBuffer> ShmBuffer::create(wl_shm* shm, std::uint32_t format, std::int32_t width,
                                             std::int32_t height, std::int32_t stride)
{
    // A window's picture is never larger than a big monitor's worth of pixels.
    constexpr std::int64_t kMaxBytes = std::int64_t{16384} * 16384 * 4;
    // Multiplied in 64 bits, so the product cannot wrap before it is compared. The bound,
    // 1,073,741,824 bytes, still fits the int32 size the pool takes.
    const std::int64_t bytes = std::int64_t{stride} * height;
    if (!shm || width <= 0 || height <= 0 || stride < width * 4 || bytes > kMaxBytes)
        return nullptr;
    const int fd = ::memfd_create("quorvex-picture", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::ftruncate(fd, static_cast<off_t>(bytes)) < 0) {
        ::close(fd);
        return nullptr;
    }
    void* data = ::mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<ShmBuffer> out(new ShmBuffer);
    out->data_ = data;
    out->size_ = static_cast<std::size_t>(bytes);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    out->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
    // The buffer keeps the pool's memory in use and the mapping outlives the descriptor, so both
    // can go now.
    wl_shm_pool_destroy(pool);
    ::close(fd);
    return out;
}

ShmBuffer::~ShmBuffer()
{
    if (buffer_)
        wl_buffer_destroy(buffer_);
    if (data_)
        ::munmap(data_, size_);
}

} // namespace platform::wayland
