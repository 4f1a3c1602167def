// Starting Quorvex at login: the user's XDG autostart entry for it, which is
// the whole state of that choice.
#pragma once

#include <QString>

class AutostartEntry {
public:
    // $XDG_CONFIG_HOME/autostart/quorvex.desktop, with ~/.config when the
    // variable is unset or not an absolute path.
    static QString defaultPath();

    explicit AutostartEntry(QString path = defaultPath(), QString program = {});

    const QString& path() const { return path_; }
    // What is on the disk: the file is there, its main group starts a
    // command (Exec) and does not switch itself off (Hidden=true, or
    // GNOME's X-GNOME-Autostart-enabled=false).
    bool isEnabled() const;
    // Writes the entry (complete and flushed before it takes the entry's
    // name) or removes it; an empty result means done, anything else says
    // in words why not, with the real cause, and the file is as it was.
    QString setEnabled(bool enabled);

    // The entry's text: it starts `program` (this executable when empty).
    QString contents() const;
    // `program` as one Exec argument, quoted and escaped when it must be;
    // empty when no desktop entry can hold it (control characters).
    static QString execArgument(const QString& program);

private:
    QString path_;
    QString program_;
};
