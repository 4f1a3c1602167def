// Server-side downscaling passes.
#include "Downscaler.h"

#include "X11Connection.h"

#include <cmath>
#include <string_view>
#include <vector>

namespace x11 {

namespace {

// Converts to Render's 16.16 fixed point, rounding to nearest: 1.5 becomes 98304.
xcb_render_fixed_t fixed(double v)
{
    return static_cast<xcb_render_fixed_t>(std::lround(v * 65536.0));
}

void setPictureFilter(xcb_connection_t* c, xcb_render_picture_t pic, std::string_view name,
               const std::vector<xcb_render_fixed_t>& params = {})
{
    xcb_render_set_picture_filter(c, pic, static_cast<std::uint16_t>(name.size()), name.data(),
                                  static_cast<std::uint32_t>(params.size()), params.data());
}

} // namespace

// Draws all of src into dst at the new size in one composite. The target sizes must be at least 1,
// since they divide. Transform, filter and repeat stay set on src afterwards, so each pass sets
// all three again.
void Downscaler::pass(xcb_render_picture_t src, int width, int height, xcb_render_picture_t dst, int dstWidth,
                      int dstHeight, bool box)
{
    xcb_connection_t* c = conn_.get();
    const double sx = double(width) / dstWidth;
    const double sy = double(height) / dstHeight;
    // Render transforms map destination to source coordinates, so shrinking 800 to 400 needs a
    // factor of 2, not 0.5.
    xcb_render_transform_t t{fixed(sx), 0, 0, 0, fixed(sy), 0, 0, 0, fixed(1.0)};
    xcb_render_set_picture_transform(c, src, t);
    // Averaging only helps when shrinking; at equal size or larger, bilinear is used even if box
    // was asked for.
    if (box && (sx > 1.0 || sy > 1.0)) {
        const int kw = std::max(1, int(std::ceil(sx)));
        const int kh = std::max(1, int(std::ceil(sy)));
        // A convolution takes its width and height first, then one weight per cell. Shrinking by 2
        // each way gives a 2x2 kernel: 2, 2, then four weights of 0.25.
        std::vector<xcb_render_fixed_t> params{fixed(kw), fixed(kh)};
        const xcb_render_fixed_t weight = fixed(1.0 / (kw * kh));
        params.insert(params.end(), std::size_t(kw * kh), weight);
        setPictureFilter(c, src, "convolution", params);
    } else {
        setPictureFilter(c, src, "bilinear");
    }
    // Edge pixels repeat outward instead of fading into transparent black.
    const std::uint32_t pad = XCB_RENDER_REPEAT_PAD;
    xcb_render_change_picture(c, src, XCB_RENDER_CP_REPEAT, &pad);
    xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, src, XCB_RENDER_PICTURE_NONE, dst, 0, 0, 0, 0, 0, 0,
                         static_cast<std::uint16_t>(dstWidth), static_cast<std::uint16_t>(dstHeight));
}

// Box and plain bilinear take a single pass; halving goes through temporary pictures first, so
// that the last bilinear step shrinks by less than 2 in at least one direction.
void Downscaler::scale(xcb_render_picture_t src, int width, int height, bool alpha, xcb_render_picture_t dst,
                       int dstWidth, int dstHeight)
{
    if (filter_ != ScaleFilter::halving) {
        pass(src, width, height, dst, dstWidth, dstHeight, filter_ == ScaleFilter::box);
        return;
    }
    xcb_connection_t* c = conn_.get();
    // Depth and format must agree, or the server refuses to create the picture.
    const std::uint8_t depth = alpha ? 32 : 24;
    const xcb_render_pictformat_t format = alpha ? conn_.argb32Format() : conn_.rgb24Format();
    std::vector<std::pair<xcb_pixmap_t, xcb_render_picture_t>> temporaries;
    xcb_render_picture_t current = src;
    int w = width;
    int h = height;
    // At exactly half size, a bilinear sample falls between four source
    // pixels with equal weights: a true 2x2 average.
    while (w / 2 >= dstWidth && h / 2 >= dstHeight && w >= 2 && h >= 2) {
        const int hw = w / 2;
        const int hh = h / 2;
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, depth, pixmap, conn_.root(), static_cast<std::uint16_t>(hw), static_cast<std::uint16_t>(hh));
        const xcb_render_picture_t picture = xcb_generate_id(c);
        xcb_render_create_picture(c, picture, pixmap, format, 0, nullptr);
        pass(current, w, h, picture, hw, hh, false);
        temporaries.emplace_back(pixmap, picture);
        current = picture;
        w = hw;
        h = hh;
    }
    // Covers the remaining ratio, 1.25 in that example. If nothing was halved, this reads src
    // directly.
    pass(current, w, h, dst, dstWidth, dstHeight, false);
    // The server handles requests in order, so the passes have read these before they are freed.
    for (const auto& [pixmap, picture] : temporaries) {
        xcb_render_free_picture(c, picture);
        xcb_free_pixmap(c, pixmap);
    }
}

} // namespace x11
