// Text forms of values for the shared event log.
#include "platform/sim/SimEventLog.h"

#include <sstream>

namespace platform::sim {

// Turns a value into short log text by testing one kind after another, the first match winning;
// kinds without a text form give a fixed placeholder.
std::string describe(const platform::Value& value)
{
    if (auto b = value.asBool())
        return *b ? "true" : "false";
    if (auto i = std::get_if<std::int64_t>(&value.storage))
        return std::to_string(*i);
    if (auto d = std::get_if<double>(&value.storage)) {
        // The stream drops trailing zeros, so 100.0 is logged as 100.
        std::ostringstream out;
        out << *d;
        return out.str();
    }
    if (auto s = value.asString())
        return "\"" + *s + "\"";
    if (value.isNull())
        return "null";
    return "<value>";
}

} // namespace platform::sim
