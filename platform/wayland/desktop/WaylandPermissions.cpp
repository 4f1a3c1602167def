// The compositor's offer read as the two permissions.
#include "platform/wayland/desktop/WaylandPermissions.h"

#include "platform/Keyboard.h"

namespace platform::wayland {

// Answers permission questions from three things: the stored offer for pictures, the overlay flag
// fixed at construction, and the keyboard, which is asked anew on each call. The boolean checks
// and the problem getters read the same sources, so a refusal has a matching reason. The keyboard
// is held by reference and must outlive this object.
WaylandPermissions::WaylandPermissions(CompositorOffer offer, platform::Keyboard& keyboard, bool overlay)
    : offer_(std::move(offer)), keyboard_(keyboard), overlay_(overlay)
{
}

bool WaylandPermissions::isAccessibilityTrusted(bool prompt)
{
    // Without an overlay the keyboard is not asked at all.
    return overlay_ && keyboard_.isProcessTrusted(prompt);
}

bool WaylandPermissions::preflightScreenCaptureAccess()
{
    return pictureAccessProblem() == platform::PictureAccessProblem::none;
}

bool WaylandPermissions::requestScreenCaptureAccess()
{
    return preflightScreenCaptureAccess();
}

platform::KeyboardAccessProblem WaylandPermissions::keyboardAccessProblem()
{
    // The window list is there: without it Quorvex does not start on Wayland.
    if (!overlay_)
        return platform::KeyboardAccessProblem::noOverlay;
    // The overlay comes first, so when both are missing noOverlay is reported. Passing false keeps
    // this query from prompting.
    if (!keyboard_.isProcessTrusted(false))
        return platform::KeyboardAccessProblem::noCompositorIpc;
    return platform::KeyboardAccessProblem::none;
}

platform::PictureAccessProblem WaylandPermissions::pictureAccessProblem()
{
    return offer_.offers(captureInterface) ? platform::PictureAccessProblem::none
                                           : platform::PictureAccessProblem::noScreencopy;
}

} // namespace platform::wayland
