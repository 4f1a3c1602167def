// Shrinks a window picture on the X server with XRender, so that only the
// small result ever crosses the socket.
#pragma once

#include <xcb/render.h>

namespace platform::x11 {

class X11Connection;

enum class ScaleFilter {
    // One bilinear pass: cheapest, but drops most source pixels, so thin text breaks up.
    bilinear,
    // Repeated exact halvings (each a 2x2 average) then one bilinear pass of
    // less than 2x: every source pixel counts, for about the cost of bilinear.
    halving,
    // One pass of a box convolution as wide as the scale factor.
    box,
};

class Downscaler {
public:
    Downscaler(X11Connection& conn, ScaleFilter filter) : conn_(conn), filter_(filter) {}
    ~Downscaler();
    Downscaler(const Downscaler&) = delete;
    Downscaler& operator=(const Downscaler&) = delete;

    ScaleFilter filter() const { return filter_; }
    void setFilter(ScaleFilter filter) { filter_ = filter; }

    // Sends the requests that draw `src` (width x height) scaled into `dst`
    // at its origin, dstWidth x dstHeight. Waits for nothing. The source
    // picture's transform and filter are changed.
    void scale(xcb_render_picture_t src, int width, int height, bool alpha, xcb_render_picture_t dst, int dstWidth,
               int dstHeight);

private:
    void pass(xcb_render_picture_t src, int width, int height, xcb_render_picture_t dst, int dstWidth, int dstHeight,
              bool box);

    // The halvings' intermediate pictures, kept from one window to the next
    // and grown when a larger one comes: making and freeing them for every
    // window cost the server more than the scaling itself. Ones larger than
    // any screen's window needs are freed after use. Each pass uses
    // the top-left of one; two take turns, one read while the other is drawn.
    struct Scratch {
        xcb_pixmap_t pixmap = 0;
        xcb_render_picture_t picture = 0;
        int width = 0;
        int height = 0;
    };
    const Scratch& scratch(bool alpha, int turn, int width, int height);
    void release(Scratch& s);
    void trimScratch();

    X11Connection& conn_;
    ScaleFilter filter_;
    Scratch scratch_[2][2];
};

} // namespace platform::x11
