// Accessibility objects of other applications: their windows, geometry and
// titles, and the actions that raise a window.
#pragma once

#include "platform/Value.h"

#include <cstdint>
#include <string>

namespace platform {

// Results as the accessibility services give them: 0 is success.
namespace axerror {
constexpr int success = 0;
constexpr int failure = -25200;
constexpr int attributeUnsupported = -25205;
constexpr int noValue = -25212;
constexpr int cannotComplete = -25204;
} // namespace axerror

namespace axgeometry {
constexpr int point = 1;
constexpr int size = 2;
} // namespace axgeometry

// An element handle; backends derive from it. Never dereferenced by callers.
class AXElement {
public:
    virtual ~AXElement() = default;
};

class Accessibility {
public:
    virtual ~Accessibility() = default;

    virtual AXElementRef createApplication(std::int32_t pid) = 0;
    // "AXWindows" gives a List of elements; "AXPosition" and "AXSize" an
    // AXGeometry; "AXTitle" text. Any of them may fail or be of another kind.
    virtual int copyAttributeValue(const AXElementRef& element, const std::string& attribute, Value& out) = 0;
    virtual int getWindow(const AXElementRef& element, std::uint32_t& windowID) = 0;
    virtual int performAction(const AXElementRef& element, const std::string& action) = 0;
    virtual int setAttributeValue(const AXElementRef& element, const std::string& attribute, const Value& value) = 0;
};

} // namespace platform
