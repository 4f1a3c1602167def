// The benches' "--name=value" arguments.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// The value of `arg` when it reads "<name>=<value>".
inline std::optional<std::string> argValue(const std::string& arg, const char* name)
{
    const std::string prefix = std::string(name) + "=";
    if (arg.rfind(prefix, 0) == 0)
        return arg.substr(prefix.size());
    return std::nullopt;
}

// "10,50,200" as numbers.
inline std::vector<int> intList(const std::string& text)
{
    std::vector<int> out;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ','))
        out.push_back(std::stoi(item));
    return out;
}

} // namespace bench
