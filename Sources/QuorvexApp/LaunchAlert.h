// The alert shown at launch when the keyboard could not be taken.
#pragma once

#include <QString>

#include <memory>

class QMessageBox;

namespace launchalert {

// The informative text, ending in the program's real location.
QString informativeText(const QString& appLocation);
// The alert, not yet shown: warning style, buttons "Open Settings" then "Quit".
std::unique_ptr<QMessageBox> make(const QString& appLocation);
// Runs it modally; true when the user chose "Open Settings".
bool run(const QString& appLocation);

} // namespace launchalert
