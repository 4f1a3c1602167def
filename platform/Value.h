// A loosely typed value, as other programs hand them to us: window-list
// entries, accessibility attributes and stored settings can hold anything.
#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class AXElement;
struct Value;

using Dict = std::map<std::string, Value>;
using List = std::vector<Value>;
using AXElementRef = std::shared_ptr<AXElement>;

// An accessibility geometry value: a point or a size, tagged as the
// accessibility services tag them (1 = point, 2 = size).
struct AXGeometry {
    int type = 0;
    double a = 0;
    double b = 0;
    bool operator==(const AXGeometry&) const = default;
};

struct Value {
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string,
                                 std::shared_ptr<Dict>, std::shared_ptr<List>, AXElementRef, AXGeometry>;
    Storage storage;

    Value() = default;
    Value(bool v) : storage(v) {}
    Value(int v) : storage(std::int64_t{v}) {}
    Value(unsigned v) : storage(std::int64_t{v}) {}
    Value(long v) : storage(std::int64_t{v}) {}
    Value(long long v) : storage(std::int64_t{v}) {}
    Value(unsigned long v) : storage(static_cast<std::int64_t>(v)) {}
    Value(double v) : storage(v) {}
    Value(const char* v) : storage(std::string(v)) {}
    Value(std::string v) : storage(std::move(v)) {}
    Value(Dict v) : storage(std::make_shared<Dict>(std::move(v))) {}
    Value(List v) : storage(std::make_shared<List>(std::move(v))) {}
    Value(AXElementRef v) : storage(std::move(v)) {}
    Value(AXGeometry v) : storage(v) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(storage); }
    bool isBool() const { return std::holds_alternative<bool>(storage); }
    bool isNumber() const
    {
        return std::holds_alternative<std::int64_t>(storage) || std::holds_alternative<double>(storage);
    }

    // Exact readers: a value of another kind reads as absent. Numbers convert
    // between the integer and floating kinds only when no information is lost.
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInt64() const;
    std::optional<std::uint32_t> asUInt32() const;
    std::optional<std::int32_t> asInt32() const;
    std::optional<double> asDouble() const;
    const std::string* asString() const;
    const Dict* asDict() const;
    const List* asList() const;
    AXElementRef asAXElement() const;
    std::optional<AXGeometry> asAXGeometry() const;
};

} // namespace platform
