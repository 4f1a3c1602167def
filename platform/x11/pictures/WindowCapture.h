// A card-sized picture of one client window: scaled on the server from its
// own pixels, or its last frame once off screen, or, for a window never
// seen, a card showing its icon.
#pragma once

#include "platform/qt/CardPicture.h"
#include "platform/x11/pictures/ImageReader.h"
#include "platform/x11/pictures/PixmapTracker.h"
#include "platform/Image.h"

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <optional>
#include <unordered_map>
#include <vector>

namespace platform::x11 {

using qt::cardBox;
using qt::cardSize;
using qt::PixelSize;

class Downscaler;
class IconReader;
class X11Connection;

class WindowCapture {
public:
    WindowCapture(X11Connection& conn, PixmapTracker& tracker, Downscaler& downscaler, IconReader& icons);
    ~WindowCapture();
    WindowCapture(const WindowCapture&) = delete;
    WindowCapture& operator=(const WindowCapture&) = delete;

    // None when the window does not exist (any more).
    platform::ImageRef capture(xcb_window_t client);
    // The same for each of `clients`, their requests pipelined: one round
    // trip for as many pictures as the shared memory holds at once.
    std::unordered_map<xcb_window_t, platform::ImageRef> captureAll(const std::vector<xcb_window_t>& clients);

    bool usesSharedMemory() const { return reader_.usesSharedMemory(); }

private:
    enum class Outcome { image, noPixels, gone };
    Outcome read(xcb_window_t client, bool allowLive, QImage& out);
    // Sends what reads `source` into `slot`; waits for nothing.
    ImageReader::Pending request(const PixmapTracker::Source& source, int slot);
    QImage iconCard(xcb_window_t client);
    struct Scratch {
        xcb_pixmap_t pixmap = XCB_PIXMAP_NONE;
        xcb_render_picture_t picture = XCB_RENDER_PICTURE_NONE;
    };
    const Scratch& scratch(bool alpha);

    X11Connection& conn_;
    PixmapTracker& tracker_;
    Downscaler& downscaler_;
    IconReader& icons_;
    ImageReader reader_;
    Scratch opaque_;
    Scratch translucent_;
};

} // namespace platform::x11
