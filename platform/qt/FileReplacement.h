// Replacing a small file's contents wholly or not at all.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform::qt {

// Writes `bytes` to a new file beside `path`, flushes it to the disk and
// renames it over `path`; a link is followed, so the file it names is the one
// replaced and the link stays. Returns the cause in the system's words ("No
// space left on device") when any step fails; `path` is then as it was and
// nothing is left beside it. Empty when done.
QString replaceFile(const QString& path, const QByteArray& bytes);

} // namespace platform::qt
