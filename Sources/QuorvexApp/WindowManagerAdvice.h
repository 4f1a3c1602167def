// How to free Quorvex's keys in a given window manager or hotkey daemon, from
// the table the man page is built from (data/window-managers.tsv).
#pragma once

#include <QString>

#include <optional>

namespace wmadvice {

struct Row {
    QString takes;    // what it binds as shipped ("Super+Tab, Alt+Tab")
    QString whatToDo; // the advice, one paragraph
};

// The table's row for the program named `name` (a window manager's own name
// such as "Xfwm4", or a daemon's such as "sxhkd"), matched by its first word
// or a word in parentheses, without regard to case; none when the table has
// no such row.
std::optional<Row> find(const QString& name);

// The same over a table's text, for tests.
std::optional<Row> find(const QString& name, const QString& table);

} // namespace wmadvice
