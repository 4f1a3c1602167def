// The help texts: fixed sentences around the modifier's name, bold marked with
// "**". Keys held together are joined with "+", as Linux desktops write them.
#include "Sources/QuorvexApp/UsageText.h"

namespace usagetext {

QString caption(const QString& keyName)
{
    return QStringLiteral("Press ") + keyName + QStringLiteral("+Tab to switch windows");
}

QStringList lines(const QString& keyName)
{
    const QStringList marked{
        QStringLiteral("\u2022 Press **") + keyName + QStringLiteral("+Tab** to open window switcher"),
        QStringLiteral("\u2022 Keep **") + keyName + QStringLiteral("** held and press **Tab** to cycle"),
        QStringLiteral("\u2022 Press **") + keyName + QStringLiteral("+Shift+Tab** to cycle backwards"),
        QStringLiteral("\u2022 Release **") + keyName + QStringLiteral("** to switch to selected window"),
        QStringLiteral("\u2022 Press **Esc** to cancel"),
    };
    QStringList styled;
    for (const QString& line : marked)
        styled << boldMarkup(line);
    return styled;
}

QString boldMarkup(const QString& text)
{
    // Odd pieces lie between a pair of markers.
    const QStringList pieces = text.split(QStringLiteral("**"));
    QString out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString escaped = pieces[i].toHtmlEscaped();
        out += i % 2 == 1 ? QStringLiteral("<b>") + escaped + QStringLiteral("</b>") : escaped;
    }
    return out;
}

} // namespace usagetext
