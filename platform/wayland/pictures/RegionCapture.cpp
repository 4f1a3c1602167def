// The screencopy exchange for one region, on wl_shm memory.
#include "platform/wayland/pictures/RegionCapture.h"

#include "platform/wayland/pictures/ShmBuffer.h"
#include "platform/wayland/protocols/screencopy-client.h"

#include <wayland-client.h>

namespace platform::wayland {

QImage::Format RegionCapture::imageFormat(std::uint32_t shmFormat)
{
    // Little-endian byte orders, as wl_shm names them.
    switch (shmFormat) {
    case WL_SHM_FORMAT_ARGB8888:
    case WL_SHM_FORMAT_XRGB8888:
        // A picture of the screen is opaque, whatever its alpha bytes say.
        return QImage::Format_RGB32;
    case WL_SHM_FORMAT_ABGR8888:
    case WL_SHM_FORMAT_XBGR8888:
        return QImage::Format_RGBX8888;
    default:
        return QImage::Format_Invalid;
    }
}

struct RegionCapture::Callbacks {
    static RegionCapture& self(void* data) { return *static_cast<RegionCapture*>(data); }

    static void buffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format, std::uint32_t width,
                       std::uint32_t height, std::uint32_t stride)
    {
        RegionCapture& c = self(data);
        // The first offer we can read wins; the others are other layouts of the same pixels.
        if (!c.offered_ && imageFormat(format) != QImage::Format_Invalid) {
            c.offered_ = true;
            c.format_ = format;
            c.width_ = static_cast<std::int32_t>(width);
            c.height_ = static_cast<std::int32_t>(height);
            c.stride_ = static_cast<std::int32_t>(stride);
        }
        // Before version 3 no buffer_done follows: the offers are complete now.
        if (zwlr_screencopy_frame_v1_get_version(frame) < 3)
            c.copy();
    }
    static void flags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags)
    {
        self(data).yInvert_ = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
    }
    static void ready(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t)
    {
        self(data).finish(true);
    }
    static void failed(void* data, zwlr_screencopy_frame_v1*) { self(data).finish(false); }
    static void damage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)
    {
    }
    static void linuxDmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}
    static void bufferDone(void* data, zwlr_screencopy_frame_v1*) { self(data).copy(); }

    static constexpr zwlr_screencopy_frame_v1_listener listener{buffer, flags,  ready,     failed,
                                                                damage, linuxDmabuf, bufferDone};
};

RegionCapture::RegionCapture(zwlr_screencopy_manager_v1* manager, wl_shm* shm, wl_output* output, int x, int y,
                             int width, int height)
    : shm_(shm)
{
    if (!manager || !shm || !output || width <= 0 || height <= 0) {
        stage_ = Stage::failed;
        return;
    }
    frame_ = zwlr_screencopy_manager_v1_capture_output_region(manager, 0, output, x, y, width, height);
    zwlr_screencopy_frame_v1_add_listener(frame_, &Callbacks::listener, this);
}

RegionCapture::~RegionCapture()
{
    if (frame_)
        zwlr_screencopy_frame_v1_destroy(frame_);
}

void RegionCapture::copy()
{
    if (stage_ != Stage::awaitingBuffer)
        return;
    if (offered_)
        buffer_ = ShmBuffer::create(shm_, format_, width_, height_, stride_);
    if (!buffer_) {
        finish(false);
        return;
    }
    stage_ = Stage::copying;
    zwlr_screencopy_frame_v1_copy(frame_, buffer_->buffer());
}

void RegionCapture::finish(bool ok)
{
    if (stage_ == Stage::ready || stage_ == Stage::failed)
        return;
    if (ok && buffer_) {
        const QImage view(buffer_->pixels(), width_, height_, stride_, imageFormat(format_));
        image_ = view.copy();
        if (yInvert_) {
            // Qt 6.9 renamed the flip and deprecates the old name.
#if QT_VERSION >= QT_VERSION_CHECK(6, 9, 0)
            image_.flip(Qt::Vertical);
#else
            image_.mirror(false, true);
#endif
        }
    }
    stage_ = ok && !image_.isNull() ? Stage::ready : Stage::failed;
    // The frame has said all it will; its memory goes now, the picture stays.
    buffer_.reset();
    if (frame_) {
        zwlr_screencopy_frame_v1_destroy(frame_);
        frame_ = nullptr;
    }
}

} // namespace platform::wayland
