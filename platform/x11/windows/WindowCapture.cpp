// Window pictures: one pipelined batch per capture, checked for failures
// before its pixels are trusted.
#include "WindowCapture.h"

#include "Downscaler.h"
#include "IconReader.h"
#include "PixmapTracker.h"
#include "X11Connection.h"
#include "XReply.h"

#include <QPainter>

namespace x11 {

// Turns a client window into a picture for its card. capture() calls read() with live pixmaps
// allowed, then once more without them if that gave no pixels and the tracker still has a source.
// read() queues an existence check, a downscale where needed and the pixel request, and only then
// waits for replies. A window that is gone gives null, while one without usable pixels gets the
// drawn iconCard(). The two scratch surfaces are shared by all captures, made on first use and
// freed with the object.
WindowCapture::WindowCapture(X11Connection& conn, PixmapTracker& tracker, Downscaler& downscaler, IconReader& icons)
    : conn_(conn),
      tracker_(tracker),
      downscaler_(downscaler),
      icons_(icons),
      reader_(conn, kCardWidth, kCardHeight)
{
}

WindowCapture::~WindowCapture()
{
    // A failed connection carries no more requests, and the server frees a client's pixmaps and
    // pictures itself when its connection closes.
    if (!conn_.ok())
        return;
    for (const Scratch* s : {&opaque_, &translucent_}) {
        if (s->picture != XCB_RENDER_PICTURE_NONE)
            xcb_render_free_picture(conn_.get(), s->picture);
        if (s->pixmap != XCB_PIXMAP_NONE)
            xcb_free_pixmap(conn_.get(), s->pixmap);
    }
    xcb_flush(conn_.get());
}

const WindowCapture::Scratch& WindowCapture::scratch(bool alpha)
{
    // A picture's format must match the depth of its pixmap, so sources with alpha (32 bits) and
    // without (24 bits) need separate surfaces.
    Scratch& s = alpha ? translucent_ : opaque_;
    if (s.pixmap == XCB_PIXMAP_NONE) {
        xcb_connection_t* c = conn_.get();
        s.pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, alpha ? 32 : 24, s.pixmap, conn_.root(), kCardWidth, kCardHeight);
        s.picture = xcb_generate_id(c);
        xcb_render_create_picture(c, s.picture, s.pixmap, alpha ? conn_.argb32Format() : conn_.rgb24Format(), 0,
                                  nullptr);
    }
    return s;
}

WindowCapture::Outcome WindowCapture::read(xcb_window_t client, bool allowLive, QImage& out)
{
    xcb_connection_t* c = conn_.get();
    // Asked first, answered with the pixels: a client destroyed before the
    // batch ran fails this request, and then the pixels are not its own.
    const auto exists = xcb_get_window_attributes(c, client);
    // XCB numbers requests in sending order, so an error from any later request of this batch
    // carries a sequence of at least this one.
    const std::uint32_t first = exists.sequence;
    const auto source = tracker_.source(client, allowLive);
    ImageReader::Pending pending;
    if (source) {
        if (source->cardSized) {
            pending = reader_.request(source->pixmap, source->width, source->height, source->alpha);
        } else {
            const PixelSize card = cardSize(source->width, source->height);
            const Scratch& dst = scratch(source->alpha);
            const xcb_render_picture_t src = xcb_generate_id(c);
            xcb_render_create_picture(c, src, source->pixmap, source->format, 0, nullptr);
            downscaler_.scale(src, source->width, source->height, source->alpha, dst.picture, card.width, card.height);
            // The server runs requests in order, so the scaling queued above has used the picture
            // before it is freed. The source pixmap stays untouched.
            xcb_render_free_picture(c, src);
            pending = reader_.request(dst.pixmap, card.width, card.height, source->alpha);
        }
    }
    conn_.countRoundTrip();
    auto attributes = takeReply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply, exists);
    QImage image = reader_.collect(pending);
    // Failures of the batch's void requests have arrived by now.
    conn_.pump();
    if (!attributes)
        return Outcome::gone;
    // An image alone proves nothing, since a failed scale leaves an earlier capture's pixels in
    // the scratch surface. With first = 120, an error at 123 rejects the image, while one at 118
    // belongs to older work and does not.
    if (!source || image.isNull() || conn_.lastErrorSequence() >= first || !tracker_.holds(client, source->pixmap))
        return Outcome::noPixels;
    out = std::move(image);
    return Outcome::image;
}

QImage WindowCapture::iconCard(xcb_window_t client)
{
    const auto size = tracker_.size(client);
    const PixelSize card = size ? cardSize(size->first, size->second) : PixelSize{kCardWidth, kCardHeight};
    QImage image(card.width, card.height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(QColor(0x3a, 0x3a, 0x3c));
    if (auto icon = icons_.iconFor(client)) {
        QImage scaled = *icon;
        // Icons are only ever shrunk. On a 200x100 card, a 256x256 icon becomes 100x100 and is
        // drawn at x = 50, y = 0.
        if (scaled.width() > card.width || scaled.height() > card.height)
            scaled = scaled.scaled(card.width, card.height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&image);
        painter.drawImage((card.width - scaled.width()) / 2, (card.height - scaled.height()) / 2, scaled);
    }
    return image;
}

platform::ImageRef WindowCapture::capture(xcb_window_t client)
{
    if (!conn_.ok() || client == XCB_WINDOW_NONE)
        return nullptr;
    conn_.pump();
    QImage image;
    Outcome outcome = read(client, true, image);
    // A live pixmap that failed (the client left the screen meanwhile) may
    // still leave its last frame behind.
    if (outcome == Outcome::noPixels && tracker_.source(client, false))
        outcome = read(client, false, image);
    if (outcome == Outcome::gone)
        return nullptr;
    if (outcome == Outcome::noPixels)
        image = iconCard(client);
    return platform::makeImage(std::move(image));
}

} // namespace x11
