// Parsing of _NET_WM_ICON data.
#include "platform/x11/clients/NetWmIcon.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace platform::x11 {

// Walks the property entry by entry, noting only where each candidate's pixels start and how large
// it is. No pixel is touched until the walk ends; then the chosen entry alone is copied into an
// image that owns its memory, so the result does not depend on `data` afterwards.
QImage iconFromNetWmIcon(std::span<const std::uint32_t> data, int size)
{
    struct Entry {
        std::size_t offset;
        std::uint32_t width;
        std::uint32_t height;
    };
    std::optional<Entry> bestFitting;
    std::optional<Entry> smallestLarger;
    std::size_t pos = 0;
    // `pos` never passes the end, because each step was checked against what is left, so this
    // unsigned subtraction cannot wrap.
    while (data.size() - pos >= 2) {
        const std::uint32_t w = data[pos];
        const std::uint32_t h = data[pos + 1];
        if (w == 0 || h == 0 || w > kMaxIconSide || h > kMaxIconSide)
            break;
        const std::uint64_t pixels = std::uint64_t(w) * h;
        if (pixels > data.size() - pos - 2)
            break;
        const Entry e{pos + 2, w, h};
        const std::uint32_t side = std::max(w, h);
        if (side <= std::uint32_t(size)) {
            // With `size` 64 and sides 16, 48 and 128, this ends on 48 and the 128 goes unused.
            // Among equal sides the first stays.
            if (!bestFitting || side > std::max(bestFitting->width, bestFitting->height))
                bestFitting = e;
        } else if (!smallestLarger || side < std::max(smallestLarger->width, smallestLarger->height)) {
            smallestLarger = e;
        }
        pos += 2 + std::size_t(pixels);
    }
    const auto chosen = bestFitting ? bestFitting : smallestLarger;
    if (!chosen)
        return {};
    QImage image(int(chosen->width), int(chosen->height), QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    for (std::uint32_t y = 0; y < chosen->height; ++y)
        std::memcpy(image.scanLine(int(y)), data.data() + chosen->offset + std::size_t(y) * chosen->width,
                    std::size_t(chosen->width) * 4);
    // Only a larger entry gets here: 128x64 becomes 64x32 for `size` 64.
    if (std::max(chosen->width, chosen->height) > std::uint32_t(size))
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace platform::x11
