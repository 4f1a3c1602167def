// Reads the table shipped in the program's resources once.
#include "Sources/QuorvexApp/WindowManagerAdvice.h"

#include <QFile>
#include <QStringList>

namespace wmadvice {

namespace {

// Trimming comes first, so leading blanks cannot yield an empty first section. Case folding lets
// callers compare results by plain equality: " Xfwm4 4.18" gives "xfwm4", and blank text gives an
// empty string.
QString firstWord(const QString& text)
{
    return text.trimmed().section(QLatin1Char(' '), 0, 0).toCaseFolded();
}

QString shippedTable()
{
    QFile file(QStringLiteral(":/quorvex/window-managers.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The words a row may be known by: the first, and any in parentheses, since
// marco calls itself "Metacity (Marco)".
QStringList namesIn(const QString& name)
{
    QStringList names;
    if (const QString first = firstWord(name); !first.isEmpty())
        names << first;
    for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The size check leaves out "()", which holds no word. The name is split at spaces first,
        // so "(Marco WM)" falls into two pieces and matches neither.
        if (word.size() > 2 && word.startsWith(QLatin1Char('(')) && word.endsWith(QLatin1Char(')')))
            names << word.mid(1, word.size() - 2).toCaseFolded();
    }
    return names;
}

} // namespace

std::optional<Row> find(const QString& name, const QString& table)
{
    const QStringList wanted = namesIn(name);
    if (wanted.isEmpty())
        return std::nullopt;
    // The first line that is neither empty nor a comment holds the column titles and is never
    // matched.
    bool header = true;
    for (const QString& line : table.split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (header) {
            header = false;
            continue;
        }
        const QStringList cells = line.split(QLatin1Char('\t'));
        // Only the first word of a row's first cell counts, and the first matching row wins. The
        // advice is taken from the last cell, whatever lies between.
        if (cells.size() >= 3 && wanted.contains(firstWord(cells.front())))
            return Row{cells.at(1).trimmed(), cells.back().trimmed()};
    }
    return std::nullopt;
}

std::optional<Row> find(const QString& name)
{
    // Read on the first call and kept for the run; if the resource cannot be opened the table
    // stays empty and each lookup finds nothing.
    static const QString table = shippedTable();
    return find(name, table);
}

} // namespace wmadvice
