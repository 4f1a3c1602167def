// Telling a session that runs XDG autostart from sway, which runs none.
#include "Sources/QuorvexApp/LoginStart.h"

#include <QProcess>
#include <QStandardPaths>

namespace loginstart {

namespace {

// Either sign is enough: a non-empty socket variable, or sway in the desktop list.
bool isSway(const Environment& environment)
{
    if (!environment.swaySocket.isEmpty())
        return true;
    // The variable is a colon-separated list. "sway:wlroots" gives two entries and matches; whole
    // entries are compared, so "swayfx" alone does not.
    const QStringList desktops = environment.currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return desktops.contains(QStringLiteral("sway"), Qt::CaseInsensitive);
}

} // namespace

Environment fromProcess()
{
    return {qEnvironmentVariable("XDG_CURRENT_DESKTOP"), qEnvironmentVariable("SWAYSOCK")};
}

Answer of(const Environment& environment, const std::function<bool()>& autostartTargetActive,
          const QString& program)
{
    // The order matters: outside sway the callback is not run, so no process is started. An empty
    // callback counts as "not active".
    if (!isSway(environment) || (autostartTargetActive && autostartTargetActive()))
        return {};
    return {false, QStringLiteral("sway does not start the programs in ~/.config/autostart. To start Quorvex "
                                  "with sway, add this line to sway's configuration (~/.config/sway/config):\n")
                       + swayExecLine(program)};
}

bool autostartTargetActive()
{
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (systemctl.isEmpty())
        return false;
    QProcess process;
    // With --quiet the answer comes only through the exit status, 0 meaning active.
    process.start(systemctl, {QStringLiteral("--user"), QStringLiteral("is-active"), QStringLiteral("--quiet"),
                              QStringLiteral("xdg-desktop-autostart.target")});
    // Also false when the process could not be started. The second wait lets a killed child be
    // collected before QProcess is destroyed.
    if (!process.waitForFinished(1000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString swayExecLine(const QString& program)
{
    static const QString plain = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:@%");
    // An empty program needs quotes too, giving exec ''.
    bool quote = program.isEmpty();
    for (QChar c : program)
        quote = quote || !plain.contains(c);
    if (!quote)
        return QStringLiteral("exec ") + program;
    QString quoted = program;
    // Nothing can be escaped inside single quotes, so each one closes the string, adds an escaped
    // quote and reopens it: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QStringLiteral("exec '") + quoted + QLatin1Char('\'');
}

} // namespace loginstart
