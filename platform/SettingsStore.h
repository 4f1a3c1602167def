// The user's per-application key-value store of settings.
#pragma once

#include "platform/Value.h"

#include <optional>
#include <string>

namespace platform {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // What is stored under `key`, of whatever kind the store holds it in; none
    // when nothing is stored. A store that keeps text returns text.
    virtual std::optional<Value> object(const std::string& key) const = 0;
    // Stores `value`. A store that keeps its values in a file says in
    // writeFailure() when the file could not take them.
    virtual void setValue(const std::string& key, const Value& value) = 0;
    // Fills in a value for a key that holds nothing, at start-up. A store
    // whose file could not be read keeps it in memory only, so that file is
    // left as it is until a real change is stored.
    virtual void setDefault(const std::string& key, const Value& value) { setValue(key, value); }
    // Why the last write did not reach the disk, with the real cause and the
    // file's path; empty once a write succeeds (and for a store in memory).
    virtual std::string writeFailure() const { return {}; }
};

} // namespace platform
