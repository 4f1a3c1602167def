// Exact, lossless conversions out of loosely typed values.
#include "platform/Value.h"

#include <cmath>
#include <limits>

namespace platform {

// Each reader checks which one alternative the variant holds and reports absence on a mismatch,
// without throwing or parsing, so the text "1" reads as neither a bool nor a number. The narrower
// integer readers go through asInt64 and share its rules for doubles. Strings, dictionaries and
// lists come back as non-owning pointers, usable only while the value keeps that content.
std::optional<bool> Value::asBool() const
{
    if (auto b = std::get_if<bool>(&storage))
        return *b;
    return std::nullopt;
}

std::optional<std::int64_t> Value::asInt64() const
{
    if (auto i = std::get_if<std::int64_t>(&storage))
        return *i;
    // 3.0 reads as 3 and 2.5 as absent. The range is tested before the cast because converting an
    // out-of-range double is undefined behaviour.
    if (auto d = std::get_if<double>(&storage)) {
        // 2^63 is exactly representable; anything at or above it is not an int64.
        if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -9223372036854775808.0
            && *d < 9223372036854775808.0)
            return static_cast<std::int64_t>(*d);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> Value::asUInt32() const
{
    auto i = asInt64();
    // Compared at 64 bits, so 4294967296 is absent instead of wrapping to 0.
    if (i && *i >= 0 && *i <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(*i);
    return std::nullopt;
}

std::optional<std::int32_t> Value::asInt32() const
{
    auto i = asInt64();
    if (i && *i >= std::numeric_limits<std::int32_t>::min() && *i <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(*i);
    return std::nullopt;
}

std::optional<double> Value::asDouble() const
{
    if (auto d = std::get_if<double>(&storage))
        return *d;
    if (auto i = std::get_if<std::int64_t>(&storage))
        return static_cast<double>(*i);
    return std::nullopt;
}

const std::string* Value::asString() const
{
    return std::get_if<std::string>(&storage);
}

const Dict* Value::asDict() const
{
    auto p = std::get_if<std::shared_ptr<Dict>>(&storage);
    // The variant may hold a null pointer, which reads like another kind.
    return p && *p ? p->get() : nullptr;
}

const List* Value::asList() const
{
    auto p = std::get_if<std::shared_ptr<List>>(&storage);
    return p && *p ? p->get() : nullptr;
}

AXElementRef Value::asAXElement() const
{
    // The returned copy shares ownership, so the element can outlive this value.
    if (auto p = std::get_if<AXElementRef>(&storage))
        return *p;
    return nullptr;
}

std::optional<AXGeometry> Value::asAXGeometry() const
{
    if (auto g = std::get_if<AXGeometry>(&storage))
        return *g;
    return std::nullopt;
}

} // namespace platform
