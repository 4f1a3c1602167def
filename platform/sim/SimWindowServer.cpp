// Simulated window lists, captures and screens.
#include "platform/sim/SimWindowServer.h"

namespace platform::sim {

// Builds window-list entries and answers list, picture and screen queries from tables the tests
// fill. Each list or capture request is recorded before the lookup, so requests that find nothing
// are recorded too. Lookups do not insert, so an unknown option or window adds no entry to its
// table.
platform::Dict SimWindow::entry() const
{
    namespace key = platform::windowkey;
    platform::Dict d{
        {key::number, platform::Value(static_cast<std::int64_t>(number))},
        {key::ownerPID, platform::Value(pid)},
        {key::ownerName, platform::Value(owner)},
        {key::name, platform::Value(title)},
        {key::layer, platform::Value(static_cast<std::int64_t>(layer))},
        {key::bounds, platform::Value(platform::Dict{{key::x, bounds.x},
                                                     {key::y, bounds.y},
                                                     {key::width, bounds.width},
                                                     {key::height, bounds.height}})},
        {key::isOnScreen, platform::Value(onScreen)},
    };
    // Without an alpha the key is left out altogether, which lets a test tell a missing key from a
    // value of 0.
    if (alpha)
        d[key::alpha] = platform::Value(*alpha);
    return d;
}

platform::ImageRef makePicture(int width, int height, unsigned rgb)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // `fromRgb` ignores the alpha bits and gives an opaque colour, so 0x3366aa needs no leading
    // ff.
    image.fill(QColor::fromRgb(rgb));
    return platform::makeImage(std::move(image));
}

platform::Value SimWindowServer::copyWindowList(std::uint32_t option)
{
    listRequests.push_back(option);
    auto it = lists.find(option);
    return it == lists.end() ? platform::Value() : it->second;
}

platform::ImageRef SimWindowServer::createWindowImage(std::uint32_t windowID)
{
    captures.push_back(windowID);
    auto it = images.find(windowID);
    return it == images.end() ? nullptr : it->second;
}

std::optional<platform::Rect> SimWindowServer::mainScreen()
{
    // An index past the end, or an empty screen list, means there is no main screen.
    if (mainScreenIndex < screenFrames.size())
        return screenFrames[mainScreenIndex];
    return std::nullopt;
}

} // namespace platform::sim
