// The fixed help texts of the settings window, with the chosen modifier's name spliced in.
#pragma once

#include <QString>
#include <QStringList>

namespace usagetext {

// "Press Super+Tab to switch windows".
QString caption(const QString& keyName);
// The five "How to Use" lines as Qt styled text: the parts between pairs of
// "**" in bold, every other character escaped.
QStringList lines(const QString& keyName);
// The "**" convention turned into styled text.
QString boldMarkup(const QString& text);

} // namespace usagetext
