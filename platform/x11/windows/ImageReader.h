// Reads a small area of a drawable into a QImage: through shared memory
// where the server offers it, else through the socket.
#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QImage>

#include <cstdint>

namespace x11 {

class X11Connection;

class ImageReader {
public:
    // The largest area read at once, in pixels.
    ImageReader(X11Connection& conn, int maxWidth, int maxHeight);
    ~ImageReader();
    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;

    struct Pending {
        bool sent = false;
        bool shared = false;
        int width = 0;
        int height = 0;
        bool alpha = false;
        xcb_shm_get_image_cookie_t shmCookie{};
        xcb_get_image_cookie_t cookie{};
    };
    // Asks for the top-left width x height of a 24- or 32-bit deep drawable.
    Pending request(xcb_drawable_t drawable, int width, int height, bool alpha);
    // The pixels, or a null image when the request failed.
    QImage collect(const Pending& pending);

    bool usesSharedMemory() const { return shmSegment_ != 0; }

private:
    void attachSharedMemory();

    X11Connection& conn_;
    int maxWidth_;
    int maxHeight_;
    std::uint32_t shmSegment_ = 0;
    void* shmAddress_ = nullptr;
};

} // namespace x11
