// Window pictures: one pipelined batch per capture, or per as many captures
// as the shared memory holds, checked for failures before pixels are trusted.
#include "platform/x11/pictures/WindowCapture.h"

#include "platform/x11/pictures/Downscaler.h"
#include "platform/x11/clients/IconReader.h"
#include "platform/x11/pictures/PixmapTracker.h"
#include "platform/x11/connection/X11Connection.h"
#include "platform/x11/connection/Xcb.h"

#include <QPainter>

namespace platform::x11 {

namespace {

// Pictures read in one round trip: as many as 8 MiB of shared memory holds,
// at most 64.
int slotsFor(const PixelSize& box)
{
    const long bytes = long(box.width) * box.height * 4;
    return int(std::clamp<long>((8L << 20) / std::max(1L, bytes), 1, 64));
}

} // namespace

WindowCapture::WindowCapture(X11Connection& conn, PixmapTracker& tracker, Downscaler& downscaler, IconReader& icons)
    : conn_(conn),
      tracker_(tracker),
      downscaler_(downscaler),
      icons_(icons),
      reader_(conn, cardBox().width, cardBox().height, slotsFor(cardBox()))
{
}

WindowCapture::~WindowCapture()
{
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
    Scratch& s = alpha ? translucent_ : opaque_;
    if (s.pixmap == XCB_PIXMAP_NONE) {
        xcb_connection_t* c = conn_.get();
        s.pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, alpha ? 32 : 24, s.pixmap, conn_.root(), static_cast<std::uint16_t>(cardBox().width),
                          static_cast<std::uint16_t>(cardBox().height));
        s.picture = xcb_generate_id(c);
        xcb_render_create_picture(c, s.picture, s.pixmap, alpha ? conn_.argb32Format() : conn_.rgb24Format(), 0,
                                  nullptr);
    }
    return s;
}

ImageReader::Pending WindowCapture::request(const PixmapTracker::Source& source, int slot)
{
    if (source.cardSized)
        return reader_.request(source.pixmap, source.width, source.height, source.alpha, slot);
    // One scratch picture serves every window of a batch: the server runs
    // each scaling and the read after it in the order they were sent.
    xcb_connection_t* c = conn_.get();
    const PixelSize card = cardSize(source.width, source.height);
    const Scratch& dst = scratch(source.alpha);
    const xcb_render_picture_t src = xcb_generate_id(c);
    xcb_render_create_picture(c, src, source.pixmap, source.format, 0, nullptr);
    downscaler_.scale(src, source.width, source.height, source.alpha, dst.picture, card.width, card.height);
    xcb_render_free_picture(c, src);
    return reader_.request(dst.pixmap, card.width, card.height, source.alpha, slot);
}

WindowCapture::Outcome WindowCapture::read(xcb_window_t client, bool allowLive, QImage& out)
{
    xcb_connection_t* c = conn_.get();
    // Asked first, answered with the pixels: a client destroyed before the
    // batch ran fails this request, and then the pixels are not its own.
    const auto exists = xcb_get_window_attributes(c, client);
    const std::uint32_t first = exists.sequence;
    // A single picture asked for is taken afresh from the screen when it can be.
    const auto source = tracker_.source(client, allowLive, true);
    ImageReader::Pending pending;
    if (source)
        pending = request(*source, 0);
    conn_.roundTrips().count();
    auto attributes = takeReply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply, exists);
    QImage image = reader_.collect(pending);
    // Failures of the batch's void requests have arrived by now.
    conn_.events().pump();
    if (!attributes)
        return Outcome::gone;
    if (!source || image.isNull() || conn_.failures().anySince(first) || !tracker_.holds(client, source->pixmap))
        return Outcome::noPixels;
    out = std::move(image);
    return Outcome::image;
}

QImage WindowCapture::iconCard(xcb_window_t client)
{
    const auto size = tracker_.size(client);
    const auto icon = icons_.iconFor(client);
    return qt::iconCard(size ? cardSize(size->first, size->second) : cardBox(), icon ? &*icon : nullptr);
}

platform::ImageRef WindowCapture::capture(xcb_window_t client)
{
    if (!conn_.ok() || client == XCB_WINDOW_NONE)
        return nullptr;
    conn_.events().pump();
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

std::unordered_map<xcb_window_t, platform::ImageRef> WindowCapture::captureAll(const std::vector<xcb_window_t>& clients)
{
    std::unordered_map<xcb_window_t, platform::ImageRef> out;
    if (!conn_.ok())
        return out;
    conn_.events().pump();
    xcb_connection_t* c = conn_.get();
    struct Item {
        xcb_window_t client;
        xcb_get_window_attributes_cookie_t exists;
        std::optional<PixmapTracker::Source> source;
        ImageReader::Pending pending;
    };
    const std::size_t perTrip = std::size_t(reader_.slotCount());
    for (std::size_t start = 0; start < clients.size(); start += perTrip) {
        std::vector<Item> batch;
        for (std::size_t i = start; i < std::min(clients.size(), start + perTrip); ++i) {
            const xcb_window_t client = clients[i];
            if (client == XCB_WINDOW_NONE || out.contains(client))
                continue;
            // Without a compositor, the pictures of a batch are those the screen
            // gave at the last look at the desktop: by now a panel of ours may cover it.
            Item item{client, xcb_get_window_attributes(c, client), tracker_.source(client, true, false), {}};
            if (item.source)
                item.pending = request(*item.source, int(batch.size()));
            batch.push_back(item);
        }
        conn_.roundTrips().count();
        std::vector<QImage> images;
        std::vector<bool> exists;
        for (const Item& item : batch) {
            exists.push_back(takeReply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply,
                                                                          item.exists) != nullptr);
            images.push_back(reader_.collect(item.pending));
        }
        conn_.events().pump();
        for (std::size_t k = 0; k < batch.size(); ++k) {
            const Item& item = batch[k];
            // This window's requests are those from its first to the next window's first.
            const std::uint32_t last = k + 1 < batch.size() ? batch[k + 1].exists.sequence - 1 : UINT32_MAX;
            if (!exists[k]) {
                out[item.client] = nullptr;
            } else if (!item.source) {
                out[item.client] = platform::makeImage(iconCard(item.client));
            } else if (images[k].isNull() || conn_.failures().anyIn(item.exists.sequence, last)
                       || !tracker_.holds(item.client, item.source->pixmap)) {
                // One of this window's own requests failed: it is taken
                // again on its own, the others of the batch stand.
                out[item.client] = capture(item.client);
            } else {
                out[item.client] = platform::makeImage(std::move(images[k]));
            }
        }
    }
    return out;
}

} // namespace platform::x11
