// Reading client icons from properties, the icon theme and icon pixmaps.
#include "platform/x11/clients/IconReader.h"

#include "platform/x11/clients/NetWmIcon.h"
#include "platform/x11/clients/PropertyText.h"
#include "platform/x11/connection/X11Connection.h"
#include "platform/x11/connection/Xcb.h"

#include "platform/xdg/DesktopEntries.h"
#include "platform/xdg/ThemedIcons.h"

#include <algorithm>
#include <cctype>

namespace platform::x11 {

namespace {

// Enough for every size up to 256x256 and some; larger data is cut, and the
// parser then keeps the entries that are whole.
constexpr std::uint32_t kMaxIconUnits = 256 * 1024;
// Checked against both sides before any pixels are asked for, so at four bytes a pixel a colour
// icon's data stays within 512 * 512 * 4 bytes, 1 MiB.
constexpr std::uint32_t kMaxIconPixmapSide = 512;
// Bits of the WM_HINTS flags word, the first unit of the property; a field whose bit is clear
// holds nothing meaningful.
constexpr std::uint32_t kIconPixmapHint = 1u << 2;
constexpr std::uint32_t kIconMaskHint = 1u << 5;

struct Bits {
    Reply<xcb_get_image_reply_t> reply;
    int width = 0;
    int height = 0;
    int depth = 0;
};

} // namespace

// The handlers registered here capture `this`, so the reader must stay at its address for as long
// as they can be called.
IconReader::IconReader(X11Connection& conn, xdg::DesktopEntries& entries, xdg::ThemedIcons& themed)
    : conn_(conn), entries_(entries), themed_(themed)
{
    // The properties an icon is read from: a change means reading it again.
    for (xcb_atom_t atom : {conn_.atoms().netWmIcon, xcb_atom_t(XCB_ATOM_WM_HINTS), xcb_atom_t(XCB_ATOM_WM_CLASS),
                            conn_.atoms().gtkApplicationId}) {
        conn_.events().onProperty(atom, [this](const xcb_generic_event_t& e) {
            forget(reinterpret_cast<const xcb_property_notify_event_t&>(e).window);
        });
    }
    // The server may give a destroyed window's id to a new one, which would otherwise be shown
    // with the old icon.
    conn_.events().on(XCB_DESTROY_NOTIFY, [this](const xcb_generic_event_t& e) {
        forget(reinterpret_cast<const xcb_destroy_notify_event_t&>(e).window);
    });
    themed_.setResolvedHandler([this](const std::string& name) { themeIconResolved(name); });
}

// Reads nothing itself: dropping the cached results makes the next iconFor() of each waiting
// window look the name up again.
void IconReader::themeIconResolved(const std::string& name)
{
    auto it = waiting_.find(name);
    if (it == waiting_.end())
        return;
    for (xcb_window_t window : it->second)
        cache_.erase(window);
    // Comes after the loop, which walks the list held in this element.
    waiting_.erase(it);
}

// The first name with an image wins. A pending name does not end the search: with the first
// pending and the second found, the second's image serves for now, and the window is read again
// once the first resolves.
QImage IconReader::themeIcon(const std::vector<std::string>& names, xcb_window_t window)
{
    for (const std::string& name : names) {
        const auto found = themed_.lookup(name);
        if (found.state == xdg::ThemedIcons::State::found)
            return found.image;
        if (found.state == xdg::ThemedIcons::State::pending) {
            auto& windows = waiting_[name];
            if (std::find(windows.begin(), windows.end(), window) == windows.end())
                windows.push_back(window);
        }
    }
    return {};
}

// Leaves `waiting_` alone; a window still listed there costs at most one needless reread.
void IconReader::forget(xcb_window_t window)
{
    cache_.erase(window);
}

platform::ImageRef IconReader::iconFor(xcb_window_t window)
{
    if (!conn_.ok() || window == XCB_WINDOW_NONE)
        return nullptr;
    // Events handled here may call forget(), so this precedes the look into the cache.
    conn_.events().catchUp();
    if (entries_.generation() != entriesGeneration_) {
        // A new index may name other icons.
        entriesGeneration_ = entries_.generation();
        cache_.clear();
    }
    if (auto it = cache_.find(window); it != cache_.end())
        return it->second;
    // Watching starts before the read: a property changed in between is then reported, where the
    // opposite order could leave a stale icon in the cache.
    conn_.watches().watch(window);
    platform::ImageRef icon = platform::makeImage(read(window));
    // A read that found no icon is stored too, so such a window is not asked about at every call.
    cache_[window] = icon;
    return icon;
}

// Sources in order: the window's own _NET_WM_ICON, the icon theme, then the WM_HINTS pixmap. All
// four requests go out before the first reply is awaited, so they share one round trip.
QImage IconReader::read(xcb_window_t window)
{
    xcb_connection_t* c = conn_.get();
    auto iconCookie = xcb_get_property(c, 0, window, conn_.atoms().netWmIcon, XCB_ATOM_CARDINAL, 0, kMaxIconUnits);
    auto hintsCookie = xcb_get_property(c, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9);
    // Lengths count four-byte units: 256 allows 1024 bytes.
    auto classCookie = xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    auto appIdCookie = xcb_get_property(c, 0, window, conn_.atoms().gtkApplicationId, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    conn_.roundTrips().count();
    const Property netIcon(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, iconCookie));
    const Property hints(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, hintsCookie));
    const Property wmClass(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, classCookie));
    const Property appId(takeReply<xcb_get_property_reply_t>(c, xcb_get_property_reply, appIdCookie));

    QImage image = iconFromNetWmIcon(netIcon.longs(), kIconSize);
    if (!image.isNull())
        return image;
    const std::string className = classFromWmClass(wmClass.bytes());
    std::vector<std::string> names;
    // The menu entry's icon is tried first, then the class in lower case, then as written: "Gimp"
    // without an entry gives "gimp", "Gimp".
    const xdg::AppIdentity identity{textFromUtf8(appId.bytes()), instanceFromWmClass(wmClass.bytes()), className};
    if (const auto entry = entries_.find(identity); entry && !entry->icon.empty())
        names.push_back(entry->icon);
    std::string lower = className;
    // tolower() is undefined for negative values, which a plain char may hold for non-ASCII bytes.
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    names.push_back(lower);
    if (lower != className)
        names.push_back(className);
    image = themeIcon(names, window);
    if (!image.isNull())
        return image;
    // Unit 3 is the icon pixmap and unit 7 its mask; the size test keeps both reads within a short
    // property.
    const auto h = hints.longs();
    if (h.size() >= 8 && (h[0] & kIconPixmapHint) && h[3] != XCB_PIXMAP_NONE)
        return readPixmap(h[3], (h[0] & kIconMaskHint) ? h[7] : xcb_pixmap_t{XCB_PIXMAP_NONE});
    return {};
}

// Takes two round trips, sizes first and then pixels. The pixmaps belong to the client and may be
// freed at any moment, so each reply may be missing.
QImage IconReader::readPixmap(xcb_pixmap_t pixmap, xcb_pixmap_t mask)
{
    xcb_connection_t* c = conn_.get();
    auto pixmapGeometry = xcb_get_geometry(c, pixmap);
    xcb_get_geometry_cookie_t maskGeometry{};
    if (mask != XCB_PIXMAP_NONE)
        maskGeometry = xcb_get_geometry(c, mask);
    conn_.roundTrips().count();
    auto pg = takeReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, pixmapGeometry);
    Reply<xcb_get_geometry_reply_t> mg;
    if (mask != XCB_PIXMAP_NONE)
        mg = takeReply<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, maskGeometry);
    if (!pg || pg->width == 0 || pg->height == 0 || pg->width > kMaxIconPixmapSide || pg->height > kMaxIconPixmapSide)
        return {};
    // A mask of another size or depth is ignored, and the icon is then drawn fully opaque.
    const bool useMask = mg && mg->depth == 1 && mg->width == pg->width && mg->height == pg->height;

    auto imageCookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, pg->width, pg->height, ~0u);
    xcb_get_image_cookie_t maskCookie{};
    if (useMask)
        maskCookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, mask, 0, 0, pg->width, pg->height, ~0u);
    conn_.roundTrips().count();
    auto pixels = takeReply<xcb_get_image_reply_t>(c, xcb_get_image_reply, imageCookie);
    Reply<xcb_get_image_reply_t> maskPixels;
    if (useMask)
        maskPixels = takeReply<xcb_get_image_reply_t>(c, xcb_get_image_reply, maskCookie);
    if (!pixels)
        return {};

    const int w = pg->width;
    const int h = pg->height;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool lsbBits = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
    const int pad = setup->bitmap_format_scanline_pad;
    // Rows are padded to whole units of `pad` bits: 48 pixels with a pad of 32 take two units, 8
    // bytes.
    const std::size_t bitmapStride = std::size_t((w + pad - 1) / pad) * std::size_t(pad) / 8;
    // Does no bounds check; the length tests below must pass first. For x = 10 it reads byte 1 of
    // the row, shifted by 2 with the lowest bit first, else by 5.
    auto bitAt = [&](const xcb_get_image_reply_t* r, int x, int y) {
        const std::uint8_t* d = xcb_get_image_data(r);
        const std::uint8_t byte = d[std::size_t(y) * bitmapStride + std::size_t(x / 8)];
        return ((lsbBits ? byte >> (x % 8) : byte >> (7 - x % 8)) & 1) != 0;
    };
    const auto length = std::size_t(xcb_get_image_data_length(pixels.get()));
    const int depth = pixels->depth;
    const bool bitmap = depth == 1;
    // Keeps the pixel loop inside the reply. At 32 bits a pixel rows need no padding, so 48x48
    // takes 9216 bytes.
    if (bitmap ? length < bitmapStride * std::size_t(h)
               : (conn_.bitsPerPixel(depth) != 32 || length < std::size_t(w) * std::size_t(h) * 4))
        return {};
    // Other depths, such as 30, can also use 32 bits a pixel but do not hold eight bits per
    // channel.
    if (depth != 1 && depth != 24 && depth != 32)
        return {};
    const bool maskOk = maskPixels
        && std::size_t(xcb_get_image_data_length(maskPixels.get())) >= bitmapStride * std::size_t(h);

    QImage image(w, h, QImage::Format_ARGB32);
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(pixels.get()));
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            std::uint32_t rgb = 0;
            if (bitmap) {
                // A one-bit icon is drawn in the foreground where its bits are set.
                rgb = bitAt(pixels.get(), x, y) ? 0x000000u : 0xffffffu;
            } else {
                rgb = data[std::size_t(y) * std::size_t(w) + std::size_t(x)];
                // Swapped before the mask below, so that the byte cut off is the top one:
                // 0x332211ff becomes 0xff112233, then 0x112233.
                if (!conn_.nativeImageOrder())
                    rgb = __builtin_bswap32(rgb);
                // Any alpha in a 32-bit pixmap is dropped; transparency comes from the mask alone.
                rgb &= 0xffffffu;
            }
            const bool opaque = !maskOk || bitAt(maskPixels.get(), x, y);
            line[x] = opaque ? (0xff000000u | rgb) : 0u;
        }
    }
    // Only shrinks; a smaller icon keeps its size.
    if (w > kIconSize || h > kIconSize)
        image = image.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace platform::x11
