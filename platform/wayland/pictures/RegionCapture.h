// One picture of a region of an output: asked for, given a buffer once the
// compositor says which, and read when the compositor says it is ready.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>

struct wl_output;
struct wl_shm;
struct zwlr_screencopy_frame_v1;
struct zwlr_screencopy_manager_v1;

namespace platform::wayland {

class ShmBuffer;

class RegionCapture {
public:
    enum class Stage { awaitingBuffer, copying, ready, failed };

    // `x`, `y`, `width`, `height`: logical pixels within the output.
    RegionCapture(zwlr_screencopy_manager_v1* manager, wl_shm* shm, wl_output* output, int x, int y, int width,
                  int height);
    ~RegionCapture();
    RegionCapture(const RegionCapture&) = delete;
    RegionCapture& operator=(const RegionCapture&) = delete;

    Stage stage() const { return stage_; }
    // The picture once ready.
    const QImage& image() const { return image_; }

    // The QImage layout of a wl_shm pixel format; Format_Invalid for one we do not read.
    static QImage::Format imageFormat(std::uint32_t shmFormat);

private:
    struct Callbacks;
    void copy();
    void finish(bool ok);

    zwlr_screencopy_frame_v1* frame_ = nullptr;
    wl_shm* shm_ = nullptr;
    Stage stage_ = Stage::awaitingBuffer;
    std::uint32_t format_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t stride_ = 0;
    bool offered_ = false;
    bool yInvert_ = false;
    std::unique_ptr<ShmBuffer> buffer_;
    QImage image_;
};

} // namespace platform::wayland
