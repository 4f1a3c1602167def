// An in-memory settings store that records every write.
#pragma once

#include "platform/SettingsStore.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform::sim {

class SimSettingsStore : public platform::SettingsStore {
public:
    std::optional<platform::Value> object(const std::string& key) const override
    {
        auto it = values.find(key);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    }
    void setValue(const std::string& key, const platform::Value& value) override
    {
        values[key] = value;
        writes.emplace_back(key, value);
    }

    std::string writeFailure() const override { return failure; }

    std::map<std::string, platform::Value> values;
    // What writeFailure() answers: a disk that refuses the writes.
    std::string failure;
    std::vector<std::pair<std::string, platform::Value>> writes;
};

} // namespace platform::sim
