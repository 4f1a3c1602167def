// The user's settings in a QSettings file (~/.config/Quorvex/Quorvex.conf).
#pragma once

#include "platform/SettingsStore.h"

#include <QString>

#include <map>
#include <memory>

class QSettings;

namespace platform::qt {

class QSettingsStore : public platform::SettingsStore {
public:
    // Organisation and application "Quorvex" in the user's configuration
    // folder, in the platform's native format (an INI file on Linux).
    QSettingsStore();
    // An INI file at a path of the caller's choosing.
    explicit QSettingsStore(const QString& fileName);
    ~QSettingsStore() override;

    std::optional<platform::Value> object(const std::string& key) const override;
    void setValue(const std::string& key, const platform::Value& value) override;
    void setDefault(const std::string& key, const platform::Value& value) override;

    QString fileName() const;
    // The file exists but could not be read or parsed: it is ignored, and it
    // is left as it is until the first real change replaces it. Something
    // other than a file or folder there (a FIFO, a link to a device) is never
    // opened at all; the run then keeps every value in memory.
    bool isDamaged() const { return damaged_; }

private:
    void inspectFile();
    void replaceDamagedFile();
    void dropKeysThatDoNotReadBack();

    QString fileName_;
    // None when the path holds something that must not be opened.
    std::unique_ptr<QSettings> settings_;
    bool damaged_ = false;
    // While damaged: the values filled in at start-up, kept off the disk.
    std::map<std::string, platform::Value> heldDefaults_;
};

} // namespace platform::qt
