// The user's settings in a QSettings file (~/.config/Quorvex/Quorvex.conf).
#pragma once

#include "platform/SettingsStore.h"

#include <QString>
#include <QVariantMap>

#include <string>

namespace platform::qt {

class QSettingsStore : public platform::SettingsStore {
public:
    // A real settings file is well under a kilobyte; one beyond this is not
    // Quorvex's own and is never parsed (a huge file would hold the launch
    // for as long as it takes to read).
    static constexpr qint64 largestFile = 1 << 20;

    // Organisation and application "Quorvex" in the user's configuration
    // folder, in the platform's native format (an INI file on Linux).
    QSettingsStore();
    // An INI file at a path of the caller's choosing.
    explicit QSettingsStore(const QString& fileName);
    ~QSettingsStore() override;

    std::optional<platform::Value> object(const std::string& key) const override;
    // Every change writes the whole file anew, beside it, and renames it over
    // the old one only once it is complete on the disk; a write that fails
    // leaves the file as it was and is logged and kept in writeFailure().
    // The value lives in memory for the rest of the run either way.
    void setValue(const std::string& key, const platform::Value& value) override;
    void setDefault(const std::string& key, const platform::Value& value) override;
    std::string writeFailure() const override { return writeFailure_; }

    QString fileName() const;
    // The file exists but could not be read or parsed, or is far larger
    // than any settings file: it is ignored, and it is left as it is until
    // the first real change replaces it. Something other than a file or
    // folder there (a FIFO, a link to a device) is never opened or replaced
    // at all; the run then keeps every value in memory.
    bool isDamaged() const { return damaged_; }

private:
    void load();
    void save();
    void fail(const QString& why);

    QString fileName_;
    // False when the path holds something that must not be opened.
    bool openable_ = true;
    bool damaged_ = false;
    // Every key this run uses: what the file held, then each change; while
    // damaged, only the values filled in at start-up and the changes.
    QVariantMap values_;
    std::string writeFailure_;
};

} // namespace platform::qt
