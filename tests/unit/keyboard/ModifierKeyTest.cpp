/*
 * Pins the fixed facts about each ModifierKey and the conversion from a raw name back to its key.
 * One test walks a table in the order of allCases, and the other lists near misses that must
 * convert to nothing.
 */
#include "Sources/KeyboardMonitor/ModifierKey.h"

#include <gtest/gtest.h>

#include <bit>

using namespace modifierkey;

TEST(ModifierKey, TableOfCasesInOrder)
{
    struct Row {
        ModifierKey key;
        const char* raw;
        const char* shown;
        std::int64_t left, right;
        std::uint64_t mask;
    };
    const Row rows[] = {
        {ModifierKey::option, "Option", "Alt", 58, 61, 0x80000},
        {ModifierKey::control, "Control", "Ctrl", 59, 62, 0x40000},
        {ModifierKey::command, "Command", "Super", 55, 54, 0x100000},
    };
    ASSERT_EQ(allCases.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.raw);
        EXPECT_EQ(allCases[i], r.key);
        EXPECT_EQ(rawValue(r.key), r.raw);
        EXPECT_EQ(id(r.key), r.raw);
        EXPECT_EQ(keyName(r.key), r.shown) << "what a Linux keyboard calls it";
        EXPECT_EQ(leftKeyCode(r.key), r.left);
        EXPECT_EQ(rightKeyCode(r.key), r.right);
        EXPECT_EQ(flagMask(r.key), r.mask);
        // A count of one means the mask is a single flag bit: 0x80000 is bit 19 alone.
        EXPECT_EQ(std::popcount(flagMask(r.key)), 1);
        EXPECT_NE(flagMask(r.key), 0x20000u) << "never the Shift flag";
        EXPECT_EQ(fromRawValue(r.raw), r.key);
    }
}

TEST(ModifierKey, RawValueConversionIsExact)
{
    // Case and surrounding white space both count, so no trimming or folding may creep into the
    // conversion.
    for (const char* text : {"command", "Command ", " Command", "OPTION", "", "Shift", "Cmd", "Control\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fromRawValue(text), std::nullopt);
    }
    // The explicit length of 8 keeps the trailing NUL in the view. Without it the view would end
    // after 7 characters and match a valid name.
    EXPECT_EQ(fromRawValue(std::string_view("Command\0", 8)), std::nullopt);
}
