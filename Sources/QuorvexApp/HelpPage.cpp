// Finding and opening the help page.
#include "Sources/QuorvexApp/HelpPage.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace helppage {

// Finds the help page that suits the running desktop and opens it: Qt's platform name picks the
// page, path looks for its file, and open hands that file to the desktop. The application object
// must exist first, as the executable's folder is asked of it.
Page forPlatform(const QString& platformName)
{
    return platformName.startsWith(QLatin1String("wayland")) ? Page::wayland : Page::x11;
}

QString path(Page page)
{
    const QString name = page == Page::wayland ? QStringLiteral("wayland.html") : QStringLiteral("permissions.html");
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        QDir(exeDir).filePath(QStringLiteral("../share/quorvex/") + name),
        QStringLiteral(QUORVEX_SOURCE_DATA_DIR "/") + name,
    };
    for (const QString& candidate : candidates) {
        // The canonical path has the ".." and any links resolved.
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}

bool open()
{
    const QString page = path(forPlatform(QGuiApplication::platformName()));
    if (page.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

} // namespace helppage
