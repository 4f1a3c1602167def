// Server-side downscaling passes.
#include "platform/x11/pictures/Downscaler.h"

#include "platform/x11/connection/X11Connection.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace platform::x11 {

namespace {

// The largest intermediate kept between windows: the first halving of a
// 3840x2400 window. A bigger one (a window larger than any screen) is freed
// as soon as its picture is drawn, so it holds no server memory afterwards.
constexpr long kKeptScratchArea = 1920L * 1200L;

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

Downscaler::~Downscaler()
{
    if (!conn_.ok())
        return;
    for (auto& depth : scratch_) {
        for (Scratch& s : depth)
            release(s);
    }
    xcb_flush(conn_.get());
}

void Downscaler::release(Scratch& s)
{
    if (s.picture)
        xcb_render_free_picture(conn_.get(), s.picture);
    if (s.pixmap)
        xcb_free_pixmap(conn_.get(), s.pixmap);
    s = Scratch{};
}

void Downscaler::trimScratch()
{
    for (auto& depth : scratch_) {
        for (Scratch& s : depth) {
            if (long(s.width) * s.height > kKeptScratchArea)
                release(s);
        }
    }
}

const Downscaler::Scratch& Downscaler::scratch(bool alpha, int turn, int width, int height)
{
    Scratch& s = scratch_[alpha ? 1 : 0][turn];
    if (s.pixmap && s.width >= width && s.height >= height)
        return s;
    xcb_connection_t* c = conn_.get();
    const int keptWidth = s.width;
    const int keptHeight = s.height;
    release(s);
    s.width = std::max(width, keptWidth);
    s.height = std::max(height, keptHeight);
    s.pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, alpha ? 32 : 24, s.pixmap, conn_.root(), static_cast<std::uint16_t>(s.width),
                      static_cast<std::uint16_t>(s.height));
    s.picture = xcb_generate_id(c);
    xcb_render_create_picture(c, s.picture, s.pixmap, alpha ? conn_.argb32Format() : conn_.rgb24Format(), 0, nullptr);
    return s;
}

void Downscaler::pass(xcb_render_picture_t src, int width, int height, xcb_render_picture_t dst, int dstWidth,
                      int dstHeight, bool box)
{
    xcb_connection_t* c = conn_.get();
    const double sx = double(width) / dstWidth;
    const double sy = double(height) / dstHeight;
    xcb_render_transform_t t{fixed(sx), 0, 0, 0, fixed(sy), 0, 0, 0, fixed(1.0)};
    xcb_render_set_picture_transform(c, src, t);
    if (box && (sx > 1.0 || sy > 1.0)) {
        const int kw = std::max(1, int(std::ceil(sx)));
        const int kh = std::max(1, int(std::ceil(sy)));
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

void Downscaler::scale(xcb_render_picture_t src, int width, int height, bool alpha, xcb_render_picture_t dst,
                       int dstWidth, int dstHeight)
{
    if (filter_ != ScaleFilter::halving) {
        pass(src, width, height, dst, dstWidth, dstHeight, filter_ == ScaleFilter::box);
        return;
    }
    xcb_render_picture_t current = src;
    int w = width;
    int h = height;
    int turn = 0;
    // At exactly half size, a bilinear sample falls between four source
    // pixels with equal weights: a true 2x2 average. Every sample of a pass
    // lies within the w x h the previous pass drew, so what a larger scratch
    // holds beyond it is never read.
    while (w / 2 >= dstWidth && h / 2 >= dstHeight && w >= 2 && h >= 2) {
        const int hw = w / 2;
        const int hh = h / 2;
        const xcb_render_picture_t next = scratch(alpha, turn, hw, hh).picture;
        pass(current, w, h, next, hw, hh, false);
        current = next;
        turn = 1 - turn;
        w = hw;
        h = hh;
    }
    pass(current, w, h, dst, dstWidth, dstHeight, false);
    // The server runs the passes before the frees sent after them.
    trimScratch();
}

} // namespace platform::x11
