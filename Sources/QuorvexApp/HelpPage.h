// Where the page that explains Quorvex's two requirements is found.
#pragma once

#include <QString>

namespace helppage {

// The installed page beside the executable's share folder, else the one in
// the source tree the program was built from; empty when neither exists.
QString path();
// Opens it in the user's browser; false when nothing could open it.
bool open();

} // namespace helppage
