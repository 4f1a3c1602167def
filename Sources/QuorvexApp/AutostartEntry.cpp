// Reading, writing and removing ~/.config/autostart/quorvex.desktop.
#include "Sources/QuorvexApp/AutostartEntry.h"

#include "platform/qt/FileReplacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

bool hasControlCharacter(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// A line "key=value" of the entry's main group, ignoring blanks around "=".
bool saysOff(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    return (key == QLatin1String("Hidden") && value == QLatin1String("true"))
        || (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"));
}

// "Exec=" with a command: without one the session starts nothing.
bool startsSomething(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq > 0 && line.left(eq).trimmed() == QLatin1String("Exec") && !line.mid(eq + 1).trimmed().isEmpty();
}

} // namespace

QString AutostartEntry::defaultPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/quorvex.desktop");
}

AutostartEntry::AutostartEntry(QString path, QString program) : path_(std::move(path)), program_(std::move(program))
{
}

bool AutostartEntry::isEnabled() const
{
    QFile file(path_);
    if (!QFileInfo(path_).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    bool inMainGroup = false;
    bool runs = false;
    // An entry is small; a huge file is not ours and is read no further.
    for (int lines = 0; lines < 1000 && !file.atEnd(); ++lines) {
        const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
        if (line.startsWith(u'['))
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        else if (inMainGroup && saysOff(line))
            return false;
        else if (inMainGroup && startsSomething(line))
            runs = true;
    }
    // An empty or cut-short file starts nothing at login, so it is off.
    return runs;
}

QString AutostartEntry::setEnabled(bool enabled)
{
    if (!enabled) {
        if (!QFileInfo(path_).isSymLink() && !QFileInfo::exists(path_))
            return {};
        QFile file(path_);
        if (file.remove())
            return {};
        return QStringLiteral("Could not remove %1: %2").arg(path_, file.errorString());
    }
    const QString text = contents();
    if (text.isEmpty())
        return QStringLiteral("Quorvex's path cannot be written in an autostart entry: %1").arg(program_);
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder)) {
        const QString why = QFileInfo::exists(folder) ? QStringLiteral("it is not a folder")
                                                      : QString::fromLocal8Bit(std::strerror(errno));
        return QStringLiteral("Could not make the folder %1: %2").arg(folder, why);
    }
    // Complete and on the disk before it takes the entry's name: a full disk
    // never leaves an empty entry that reads as on.
    const QString why = platform::qt::replaceFile(path_, text.toUtf8());
    if (!why.isEmpty())
        return QStringLiteral("Could not write %1: %2").arg(path_, why);
    return {};
}

QString AutostartEntry::contents() const
{
    const QString program = program_.isEmpty() ? QCoreApplication::applicationFilePath() : program_;
    const QString exec = execArgument(program);
    if (exec.isEmpty())
        return {};
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quorvex\n"
                          "Comment=Switch windows with a modifier and Tab\n"
                          "Exec=%1\n"
                          "Icon=quorvex\n"
                          "Terminal=false\n"
                          "StartupNotify=false\n")
        .arg(exec);
}

// The desktop entry rules: an argument holding a reserved character goes in
// double quotes, where ", `, $ and \ take a backslash; "%" is doubled; then
// the value as a whole escapes every backslash once more.
QString AutostartEntry::execArgument(const QString& program)
{
    if (program.isEmpty() || hasControlCharacter(program))
        return {};
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (QChar c : program)
        quote = quote || reserved.contains(c);
    QString arg;
    for (QChar c : program) {
        if (c == u'%')
            arg += QStringLiteral("%%");
        else if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            arg += QStringLiteral("\\") + c;
        else
            arg += c;
    }
    if (quote)
        arg = u'"' + arg + u'"';
    return arg.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
}
