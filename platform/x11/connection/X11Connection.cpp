// Connection set-up and extension discovery.
#include "platform/x11/connection/X11Connection.h"

#include "platform/x11/connection/KeyAccess.h"
#include "platform/x11/connection/Xcb.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>


namespace platform::x11 {

X11Connection::X11Connection(const std::string& display)
{
    // After a failed open() conn_ is still set, for the destructor to release, but the parts are
    // given null and stay idle. The pump is built first because the watches and the clock register
    // handlers with it.
    xcb_connection_t* usable = open(display) ? conn_ : nullptr;
    events_ = std::make_unique<EventPump>(usable);
    // Failures are noted before any listener hears of them.
    events_->onError([this](const xcb_generic_event_t& e) { failures_.onEvent(e); });
    watches_ = std::make_unique<WatchRegistry>(usable, *events_);
    clock_ = std::make_unique<ServerClock>(usable, root_, atoms_.quorvexTimestamp, *events_, roundTrips_);
    // Sends what open() and the clock have only buffered so far, such as the event selection on
    // the root window.
    if (usable)
        xcb_flush(conn_);
}

bool X11Connection::open(const std::string& display)
{
    // xcb_connect() returns an object even when it fails, so failure shows only in the error
    // check, and the object must still be disconnected.
    conn_ = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber_);
    if (xcb_connection_has_error(conn_))
        return false;
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    auto it = xcb_setup_roots_iterator(setup);
    // For a display such as ":0.1" screenNumber_ is 1 and the iterator moves once. If the list
    // ends first, open() fails with screen_ still null, which keeps ok() false.
    for (int i = 0; i < screenNumber_ && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return false;
    screen_ = it.data;
    root_ = screen_->root;
    const std::uint16_t probe = 1;
    // The first byte in memory of a 16-bit 1 is 1 on a little-endian machine and 0 on a big-endian
    // one.
    const bool littleEndian = *reinterpret_cast<const std::uint8_t*>(&probe) == 1;
    // Also true when both sides are big-endian: the two comparisons are then false, and false
    // equals false.
    nativeImageOrder_ = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) == littleEndian;

    atoms_.intern(conn_);
    // Must run before queryRenderFormats(), which does nothing unless the render flag has been set
    // here.
    queryExtensions();
    queryRenderFormats();
    // The services learn of frames appearing, moving and vanishing, and of
    // the window manager's lists changing, from the root window.
    const std::uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // A later selection on the root by this same connection would replace this mask, not add to
    // it, so further root events belong in rootMask.
    xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &rootMask);
    return true;
}

X11Connection::~X11Connection()
{
    // Torn down in reverse order of construction: the clock still sends a request to destroy its
    // window, and the watches and the clock refer to the pump. The connection goes last.
    clock_.reset();
    watches_.reset();
    events_.reset();
    if (conn_)
        xcb_disconnect(conn_);
}

bool X11Connection::ok() const
{
    // A non-null conn_ proves little, as a failed connection is an object too; screen_ covers a
    // server that lacks the requested screen.
    return conn_ && screen_ && !xcb_connection_has_error(conn_);
}

std::uint32_t X11Connection::resourceIdMask() const
{
    return xcb_get_setup(conn_)->resource_id_mask;
}

int X11Connection::bitsPerPixel(int depth) const
{
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    // Depth and storage size differ: depth 24 is commonly stored in 32 bits per pixel, so callers
    // must not derive one from the other.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            return it.data->bits_per_pixel;
    }
    return 0;
}

void X11Connection::queryExtensions()
{
    xcb_extension_t* wanted[] = {&xcb_composite_id, &xcb_render_id, &xcb_randr_id,
                                 &xcb_res_id,       &xcb_shm_id,    &xcb_input_id, &xcb_xfixes_id};
    // Prefetching sends all the presence queries together; the lookups below then find their
    // answers on the way instead of waiting for each in turn.
    for (auto* ext : wanted)
        xcb_prefetch_extension_data(conn_, ext);
    auto present = [this](xcb_extension_t* ext) {
        const auto* data = xcb_get_extension_data(conn_, ext);
        return data && data->present;
    };
    const bool hasComposite = present(&xcb_composite_id);
    const bool hasRender = present(&xcb_render_id);
    const bool hasRandr = present(&xcb_randr_id);
    const bool hasRes = present(&xcb_res_id);
    const bool hasShm = present(&xcb_shm_id);
    const bool hasInput = present(&xcb_input_id);
    const bool hasXfixes = present(&xcb_xfixes_id);

    // Every version query goes out before any answer is read.
    xcb_composite_query_version_cookie_t composite{};
    // A cookie stays zero when its extension is absent; the same flag guards sending and reading,
    // so an unsent cookie is never waited on.
    xcb_render_query_version_cookie_t render{};
    xcb_randr_query_version_cookie_t randr{};
    xcb_res_query_version_cookie_t res{};
    xcb_shm_query_version_cookie_t shm{};
    xcb_input_xi_query_version_cookie_t input{};
    // The flags matter beyond saving work: libxcb shuts the whole connection down when a request
    // is made for an extension the server lacks.
    if (hasComposite)
        composite = xcb_composite_query_version(conn_, 0, 4);
    if (hasRender)
        render = xcb_render_query_version(conn_, 0, 11);
    if (hasRandr)
        randr = xcb_randr_query_version(conn_, 1, 5);
    if (hasRes)
        res = xcb_res_query_version(conn_, 1, 2);
    if (hasShm)
        shm = xcb_shm_query_version(conn_);
    if (hasInput)
        input = xcb_input_xi_query_version(conn_, 2, 2);
    // The server takes no XFixes request from a client that has not told its version.
    xcb_xfixes_query_version_cookie_t xfixes{};
    if (hasXfixes)
        xfixes = xcb_xfixes_query_version(conn_, 5, 0);
    // Counted once, because all the version replies belong to one batch.
    roundTrips_.count();

    if (hasComposite) {
        // 0.1 is refused, 0.4 passes by its minor number and 1.0 by its major.
        if (auto r = takeReply<xcb_composite_query_version_reply_t>(conn_, xcb_composite_query_version_reply, composite))
            extensions_.composite = r->major_version > 0 || r->minor_version >= 2;
    }
    if (hasRender) {
        if (auto r = takeReply<xcb_render_query_version_reply_t>(conn_, xcb_render_query_version_reply, render))
            extensions_.render = r->major_version > 0 || r->minor_version >= 6;
    }
    if (hasRandr) {
        // The minor number counts only within major version 1: 1.4 fails, 1.5 and 2.0 pass, and a
        // 0.9 is not let through by its 9.
        if (auto r = takeReply<xcb_randr_query_version_reply_t>(conn_, xcb_randr_query_version_reply, randr))
            extensions_.randrMonitors = r->major_version > 1 || (r->major_version == 1 && r->minor_version >= 5);
    }
    if (hasRes) {
        if (auto r = takeReply<xcb_res_query_version_reply_t>(conn_, xcb_res_query_version_reply, res))
            extensions_.res = r->server_major > 1 || (r->server_major == 1 && r->server_minor >= 2);
    }
    // There is no minimum version here; a reply of whatever version is enough.
    if (hasShm)
        extensions_.shm = takeReply<xcb_shm_query_version_reply_t>(conn_, xcb_shm_query_version_reply, shm) != nullptr;
    if (hasInput) {
        // Uses the same rule as keyAccess(), so the flag and the keyboard check agree on which
        // versions will do.
        if (auto r = takeReply<xcb_input_xi_query_version_reply_t>(conn_, xcb_input_xi_query_version_reply, input))
            extensions_.xinput2 = xinputSeesKeysDuringGrabs(r->major_version, r->minor_version);
    }
    if (hasXfixes) {
        if (auto r = takeReply<xcb_xfixes_query_version_reply_t>(conn_, xcb_xfixes_query_version_reply, xfixes)) {
            extensions_.xfixes = r->major_version >= 1;
            // The server assigns this base number at run time; handlers for XFixes events must add
            // the event's own number to it. The data cannot be null here, as hasXfixes was drawn
            // from it.
            extensions_.xfixesFirstEvent = xcb_get_extension_data(conn_, &xcb_xfixes_id)->first_event;
        }
    }
}

void X11Connection::queryRenderFormats()
{
    if (!extensions_.render)
        return;
    roundTrips_.count();
    auto reply = takeReply<xcb_render_query_pict_formats_reply_t>(conn_, xcb_render_query_pict_formats_reply,
                                                                  xcb_render_query_pict_formats(conn_));
    if (!reply) {
        // Without the format list no picture could be created, so Render is reported as missing
        // altogether.
        extensions_.render = false;
        return;
    }
    for (auto it = xcb_render_query_pict_formats_formats_iterator(reply.get()); it.rem;
         xcb_render_pictforminfo_next(&it)) {
        const auto& f = *it.data;
        // Indexed formats refer to a colormap and have no channel masks to judge.
        if (f.type != XCB_RENDER_PICT_TYPE_DIRECT)
            continue;
        formatAlpha_.emplace_back(f.id, f.direct.alpha_mask != 0);
        // Masks apply after the shift, so each 8-bit channel has 0xff. Shifts of 16, 8 and 0
        // describe a pixel laid out as 0xRRGGBB.
        const bool rgb = f.direct.red_shift == 16 && f.direct.green_shift == 8 && f.direct.blue_shift == 0
            && f.direct.red_mask == 0xff && f.direct.green_mask == 0xff && f.direct.blue_mask == 0xff;
        if (rgb && f.depth == 32 && f.direct.alpha_shift == 24 && f.direct.alpha_mask == 0xff)
            argb32_ = f.id;
        // Depth 24 with no alpha mask; a 32-bit format whose top byte is merely unused does not
        // qualify.
        if (rgb && f.depth == 24 && f.direct.alpha_mask == 0)
            rgb24_ = f.id;
    }
    // Visuals are nested by screen and depth; they are flattened into one list so that
    // formatForVisual() needs the visual alone.
    for (auto s = xcb_render_query_pict_formats_screens_iterator(reply.get()); s.rem; xcb_render_pictscreen_next(&s)) {
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d)) {
            for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem; xcb_render_pictvisual_next(&v))
                visualFormats_.emplace_back(v.data->visual, v.data->format);
        }
    }
    // Both formats are required, so a server offering just one counts as having no Render, even
    // though the lookup lists stay filled.
    if (!argb32_ || !rgb24_)
        extensions_.render = false;
}

xcb_render_pictformat_t X11Connection::formatForVisual(xcb_visualid_t visual) const
{
    // The first entry wins if a visual is listed more than once; 0 means that Render named no
    // format for it.
    for (const auto& [v, f] : visualFormats_) {
        if (v == visual)
            return f;
    }
    return 0;
}

bool X11Connection::formatHasAlpha(xcb_render_pictformat_t format) const
{
    // Holds the direct formats only, so an indexed or unknown format is reported as having no
    // alpha.
    for (const auto& [f, alpha] : formatAlpha_) {
        if (f == format)
            return alpha;
    }
    return false;
}

} // namespace platform::x11
