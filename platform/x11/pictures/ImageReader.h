// Reads small areas of drawables into QImages: through shared memory where
// the server offers it, else through the socket. Several reads may be in
// flight at once, each in its own slot of the shared memory.
#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace platform::x11 {

class X11Connection;

class ImageReader {
public:
    // The largest area of one read, in pixels, and how many reads may be
    // asked for before their answers are collected.
    ImageReader(X11Connection& conn, int maxWidth, int maxHeight, int slotCount = 1);
    ~ImageReader();
    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;

    struct Pending {
        bool sent = false;
        bool shared = false;
        int width = 0;
        int height = 0;
        bool alpha = false;
        std::size_t offset = 0;
        xcb_shm_get_image_cookie_t shmCookie{};
        xcb_get_image_cookie_t cookie{};
    };
    // Asks for the top-left width x height of a 24- or 32-bit deep drawable,
    // into `slot` (0 to slotCount() - 1); a slot is free again once collected.
    Pending request(xcb_drawable_t drawable, int width, int height, bool alpha, int slot = 0);
    // The pixels, or a null image when the request failed.
    QImage collect(const Pending& pending);

    bool usesSharedMemory() const { return shmSegment_ != 0; }
    int slotCount() const { return slotCount_; }

private:
    void attachSharedMemory();

    X11Connection& conn_;
    int maxWidth_;
    int maxHeight_;
    int slotCount_;
    std::uint32_t shmSegment_ = 0;
    void* shmAddress_ = nullptr;
};

} // namespace platform::x11
