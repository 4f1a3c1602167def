// What is missing, in the words a person on a Linux desktop can act on.
#pragma once

#include "platform/Permissions.h"

#include <QString>

namespace problemtext {

// One line under the keyboard access row; empty when nothing is missing.
QString keyboardAccess(platform::KeyboardAccessProblem problem);
// One line under the window pictures row; empty when nothing is missing.
QString pictureAccess(platform::PictureAccessProblem problem);

} // namespace problemtext
