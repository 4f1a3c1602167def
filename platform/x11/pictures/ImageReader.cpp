// Small-image reads over MIT-SHM or GetImage.
#include "platform/x11/pictures/ImageReader.h"

#include "platform/x11/connection/X11Connection.h"
#include "platform/x11/connection/Xcb.h"

#include <algorithm>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace platform::x11 {

// Reads pixels in two steps, so that several reads can share one wait: request() sends the
// question and returns a Pending, and collect() takes the answer and copies it into a QImage. The
// constructor tries once to share memory with the server; if any step of that fails, shmSegment_
// stays 0 and each read goes through the socket. A slot must not be asked for again before its
// Pending is collected, as the server writes the new pixels over the old.
ImageReader::ImageReader(X11Connection& conn, int maxWidth, int maxHeight, int slotCount)
    : conn_(conn), maxWidth_(maxWidth), maxHeight_(maxHeight), slotCount_(std::max(1, slotCount))
{
    attachSharedMemory();
}

ImageReader::~ImageReader()
{
    // The server's attachment can only be dropped over a working connection; our own mapping goes
    // in either case.
    if (shmSegment_ && conn_.ok())
        xcb_shm_detach(conn_.get(), shmSegment_);
    if (shmAddress_)
        shmdt(shmAddress_);
}

void ImageReader::attachSharedMemory()
{
    if (!conn_.ok() || !conn_.extensions().shm)
        return;
    // Each slot has room for the largest read at 4 bytes a pixel: three slots of 200 x 120 take
    // 288000 bytes.
    const std::size_t size = std::size_t(maxWidth_) * std::size_t(maxHeight_) * 4 * std::size_t(slotCount_);
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0)
        return;
    void* address = shmat(id, nullptr, 0);
    // shmat reports failure as -1, not as a null pointer.
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return;
    }
    const std::uint32_t segment = xcb_generate_id(conn_.get());
    conn_.roundTrips().count();
    // A server on another machine cannot attach: the check tells us so.
    Reply<xcb_generic_error_t> error(
        xcb_request_check(conn_.get(), xcb_shm_attach_checked(conn_.get(), segment, static_cast<std::uint32_t>(id), 0)));
    // Marked for removal now, so the segment disappears with the last user
    // even if we never get to clean up.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        shmdt(address);
        return;
    }
    // Both are set only once the server has attached, so a nonzero segment implies a usable
    // address.
    shmSegment_ = segment;
    shmAddress_ = address;
}

ImageReader::Pending ImageReader::request(xcb_drawable_t drawable, int width, int height, bool alpha, int slot)
{
    Pending p;
    // These bounds keep a read within its slot; a refused one returns with sent false, which
    // collect() turns into a null image.
    if (!conn_.ok() || width <= 0 || height <= 0 || width > maxWidth_ || height > maxHeight_ || slot < 0
        || slot >= slotCount_)
        return p;
    p.sent = true;
    p.width = width;
    p.height = height;
    p.alpha = alpha;
    const auto w = static_cast<std::uint16_t>(width);
    const auto h = static_cast<std::uint16_t>(height);
    if (shmSegment_) {
        p.shared = true;
        // Slots lie end to end: with 200 x 120 reads, slot 2 starts at byte 192000.
        p.offset = std::size_t(slot) * std::size_t(maxWidth_) * std::size_t(maxHeight_) * 4;
        p.shmCookie = xcb_shm_get_image(conn_.get(), drawable, 0, 0, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, shmSegment_,
                                        static_cast<std::uint32_t>(p.offset));
    } else {
        p.cookie = xcb_get_image(conn_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, 0, w, h, ~0u);
    }
    return p;
}

QImage ImageReader::collect(const Pending& p)
{
    if (!p.sent)
        return {};
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
    int depth = 0;
    Reply<xcb_get_image_reply_t> plain;
    if (p.shared) {
        // The reply also marks the moment the server has finished writing the slot, so the memory
        // is not read before it.
        auto reply = takeReply<xcb_shm_get_image_reply_t>(conn_.get(), xcb_shm_get_image_reply, p.shmCookie);
        if (!reply)
            return {};
        depth = reply->depth;
        data = static_cast<const std::uint8_t*>(shmAddress_) + p.offset;
        length = reply->size;
    } else {
        plain = takeReply<xcb_get_image_reply_t>(conn_.get(), xcb_get_image_reply, p.cookie);
        if (!plain)
            return {};
        depth = plain->depth;
        data = xcb_get_image_data(plain.get());
        length = static_cast<std::size_t>(xcb_get_image_data_length(plain.get()));
    }
    // Only 32 bits per pixel is read; every true-colour server uses it for depths 24 and 32.
    if ((depth != 24 && depth != 32) || conn_.bitsPerPixel(depth) != 32)
        return {};
    const std::size_t stride = std::size_t(p.width) * 4;
    // A short answer is refused here, before the row copies could run past its end.
    if (length < stride * std::size_t(p.height))
        return {};
    QImage image(p.width, p.height, p.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < p.height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        // Rows are copied out, so the image does not depend on the slot or the reply afterwards.
        std::memcpy(line, data + stride * std::size_t(y), stride);
        for (int x = 0; x < p.width; ++x) {
            std::uint32_t v = line[x];
            // The other byte order is reversed first, 0x11223344 becoming 0x44332211, so that the
            // opaque mask below lands on the alpha byte.
            if (!conn_.nativeImageOrder())
                v = __builtin_bswap32(v);
            // Without alpha the top byte is undefined; QImage wants it opaque.
            line[x] = p.alpha ? v : (v | 0xff000000u);
        }
    }
    return image;
}

} // namespace platform::x11
