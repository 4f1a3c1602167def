// Whether a sway configuration already binds modifier+Tab or
// modifier+Shift+Tab: one row per way a configuration can say it or seem to.
#include "platform/wayland/sway/BindingConfig.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace platform::wayland::sway;

namespace {

// Runs short configuration texts through defaultModeBindings, hands the result to
// takenTabCombinations and compares the flags that come back with the expected ones. The
// parameterized suite supplies an in-memory include reader and looks at next and previous alone. A
// second test works without a reader and also checks the flags for the user's own trigger
// bindings, and a last one pins how modifierBit reads names. The inputs are constants, so no test
// depends on another having run.
struct Row {
    const char* name;
    const char* config;
    // The bit being asked about, not the one the text binds. The same text can therefore appear
    // twice with different answers, as in the two LongestVariableWins rows.
    std::uint32_t modifier;
    bool next;
    bool previous;
};

// Files by include pattern, for the rows that include.
const std::map<std::string, std::vector<std::string>> includedFiles{
    {"/etc/sway/config.d/*", {"exec true\n", "bindsym $mod+Tab focus next\n"}},
    {"~/.config/sway/keys", {"bindsym Mod1+Tab focus prev\n"}},
    {"loop", {"include loop\nbindsym Mod4+Tab x\n"}},
};

// The lookup is by exact string, and an unknown pattern gives an empty list rather than a failure.
// For the row with `include $d/keys` the parser has to ask for `~/.config/sway/keys`: the variable
// already replaced, the tilde left as it is.
std::vector<std::string> readIncluded(const std::string& pattern)
{
    const auto it = includedFiles.find(pattern);
    return it == includedFiles.end() ? std::vector<std::string>{} : it->second;
}

// Short names for this table only. The configurations have to write Mod4, because modifierBit
// answers 0 for "Super".
constexpr std::uint32_t super = modbit::mod4;
constexpr std::uint32_t alt = modbit::mod1;
constexpr std::uint32_t ctrl = modbit::ctrl;

// Some rows pin an order of work. With both $m and $mod set, replacing $m first would turn
// `$mod+Tab` into `Mod1od+Tab`; taking the longer name gives `Mod4+Tab`, hence true for super and
// false for alt. In Included, $mod is set by the including text and used in the second included
// file, so variables must carry over. In IncludeLoopEnds, the inner include has to be dropped
// while the bindsym line after it still counts.
const Row rows[] = {
    {"NothingBound", "set $mod Mod4\nbindsym $mod+Return exec foot\n", super, false, false},
    {"VariableModifier", "set $mod Mod4\nbindsym $mod+Tab focus next\n", super, true, false},
    {"LongestVariableWins", "set $m Mod1\nset $mod Mod4\nbindsym $mod+Tab focus next\n", super, true, false},
    {"LongestVariableWinsOtherWay", "set $m Mod1\nset $mod Mod4\nbindsym $mod+Tab focus next\n", alt, false, false},
    {"VariableFromVariable", "set $super Mod4\nset $mod $super\nbindsym $mod+Shift+Tab focus prev\n", super, false, true},
    {"VariableRedefined", "set $mod Mod1\nset $mod Mod4\nbindsym $mod+Tab x\n", alt, false, false},
    {"OrderAndCaseFree", "bindsym tab+SHIFT+mod4 focus prev\nbindsym TAB+Mod4 focus next\n", super, true, true},
    {"ShiftTabAsLeftTab", "bindsym Mod4+ISO_Left_Tab focus prev\n", super, false, true},
    {"ShiftAndLeftTab", "bindsym Mod4+Shift+iso_left_tab focus prev\n", super, false, true},
    {"ExtraModifierIsAnotherCombination", "bindsym Mod4+Ctrl+Tab x\nbindsym Mod4+Mod1+Shift+Tab x\n", super, false, false},
    {"OtherModifier", "bindsym Mod1+Tab focus next\n", super, false, false},
    {"AltByName", "bindsym Alt+Tab focus next\n", alt, true, false},
    {"CtrlBothNames", "bindsym ctrl+Tab x\nbindsym Control+Shift+Tab y\n", ctrl, true, true},
    {"FlagsBeforeCombination", "bindsym --release --no-warn --to-code Mod4+Tab x\n", super, true, false},
    {"Bindcode", "bindcode Mod4+23 x\nbindcode --release Mod4+Shift+23 y\n", super, true, true},
    {"BindcodeOfAnotherKey", "bindcode Mod4+24 x\n", super, false, false},
    {"OtherModeBlock", "mode \"resize\" {\n  bindsym Mod4+Tab mode default\n  bindsym Mod4+Shift+Tab x\n}\n", super, false, false},
    {"OtherModeOneLine", "mode resize bindsym Mod4+Tab x\n", super, false, false},
    {"DefaultModeNamed", "mode default bindsym Mod4+Tab x\n", super, true, false},
    {"BraceOnItsOwnLine", "mode \"resize\"\n{\n bindsym Mod4+Tab x\n}\nbindsym Mod4+Shift+Tab y\n", super, false, true},
    {"BindsymBlock", "set $mod Mod4\nbindsym {\n  $mod+Return exec foot\n  $mod+Tab focus next\n}\n", super, true, false},
    {"NestedForeignBlocks", "bar {\n colors {\n  bindsym Mod4+Tab x\n }\n}\n", super, false, false},
    {"AfterABlockClosed", "mode \"resize\" {\n bindsym Left x\n}\nbindsym Mod4+Tab y\n", super, true, false},
    {"Commented", "# bindsym Mod4+Tab focus next\n   # bindsym Mod4+Shift+Tab x\n", super, false, false},
    {"ContinuedLine", "bindsym --to-code \\\n    Mod4+Tab focus next\n", super, true, false},
    {"Unbound", "bindsym Mod4+Tab x\nunbindsym Mod4+Tab\n", super, false, false},
    {"UnboundThenBoundAgain", "bindsym Mod4+Tab x\nunbindsym Mod4+Tab\nbindsym mod4+tab y\n", super, true, false},
    {"KeyChord", "bindsym Mod4+Tab+a x\n", super, false, false},
    {"QuotedCombination", "bindsym \"Mod4+Tab\" x\n", super, true, false},
    {"CarriageReturns", "set $mod Mod4\r\nbindsym $mod+Tab x\r\n", super, true, false},
    {"Included", "set $mod Mod4\ninclude /etc/sway/config.d/*\n", super, true, false},
    {"IncludedWithVariableInPattern", "set $d ~/.config/sway\ninclude $d/keys\n", alt, true, false},
    {"IncludeLoopEnds", "include loop\n", super, true, false},
    {"Empty", "", super, false, false},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Row's namespace.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

class BindingTable : public ::testing::TestWithParam<Row> {};

} // namespace

TEST_P(BindingTable, FindsWhatTheDefaultModeTakes)
{
    const Row& r = GetParam();
    // The modifier enters only in the second step; the bindings are collected from the whole text
    // before anyone asks about a particular one.
    const TabCombinations taken = takenTabCombinations(defaultModeBindings(r.config, readIncluded), r.modifier);
    EXPECT_EQ(taken.next, r.next);
    EXPECT_EQ(taken.previous, r.previous);
}

// The lambda puts the row's name in the test name instead of an index. GoogleTest accepts only
// letters, digits and underscores there and wants no duplicates, so a new row needs a unique name
// without spaces.
INSTANTIATE_TEST_SUITE_P(Configs, BindingTable, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A binding of the user's own that runs Quorvex's trigger is the trigger,
// not a taken combination.
TEST(BindingConfig, TheUsersOwnQuorvexBindingsAreNotTaken)
{
    struct Case {
        const char* name;
        const char* config;
        // Filled by position in the cases: next, previous, userNext, userPrevious.
        TabCombinations expected;
    };
    // A combination is reported either as taken or as the user's trigger, not both: `--next` on
    // Mod4+Tab sets userNext and leaves next false, while `--settings` does the reverse. The whole
    // command has to be the trigger, so adding `&& foot` makes it taken again.
    const Case cases[] = {
        {"both by name", "bindsym Mod4+Tab exec quorvex --next\nbindsym Mod4+Shift+Tab exec quorvex --previous\n",
         {false, false, true, true}},
        {"by its path", "bindsym --no-repeat Mod4+Tab exec /usr/local/bin/quorvex --next\n", {false, false, true, false}},
        {"by a path the shell expands", "bindsym Mod4+Shift+Tab exec $XDG_RUNTIME_DIR/bin/quorvex --previous\n",
         {false, false, false, true}},
        {"quoted as one word", "bindsym Mod4+Tab exec 'quorvex --next'\n", {false, false, true, false}},
        {"through a variable", "set $switch exec quorvex --next\nbindsym Mod4+Tab $switch\n",
         {false, false, true, false}},
        {"another option of Quorvex", "bindsym Mod4+Tab exec quorvex --settings\n", {true, false, false, false}},
        {"another program", "bindsym Mod4+Tab exec notquorvex --next\n", {true, false, false, false}},
        {"more than the trigger", "bindsym Mod4+Tab exec quorvex --next && foot\n", {true, false, false, false}},
        {"not run", "bindsym Mod4+Tab nop quorvex --next\n", {true, false, false, false}},
        {"rebound to something else", "bindsym Mod4+Tab exec quorvex --next\nunbindsym Mod4+Tab\nbindsym Mod4+Tab x\n",
         {true, false, false, false}},
    };
    for (const Case& c : cases) {
        // All cases share one test body, so this is what names the failing case in the output.
        // These names may hold spaces, unlike the row names.
        SCOPED_TRACE(c.name);
        const TabCombinations found = takenTabCombinations(defaultModeBindings(c.config), modbit::mod4);
        EXPECT_EQ(found.next, c.expected.next);
        EXPECT_EQ(found.previous, c.expected.previous);
        EXPECT_EQ(found.userNext, c.expected.userNext);
        EXPECT_EQ(found.userPrevious, c.expected.userPrevious);
    }
}

TEST(BindingConfig, SwaysModifierNamesAndNoOthers)
{
    EXPECT_EQ(modifierBit("Mod4"), modbit::mod4);
    EXPECT_EQ(modifierBit("mod1"), modbit::mod1);
    EXPECT_EQ(modifierBit("ALT"), modbit::mod1);
    EXPECT_EQ(modifierBit("Control"), modbit::ctrl);
    EXPECT_EQ(modifierBit("Ctrl"), modbit::ctrl);
    EXPECT_EQ(modifierBit("Shift"), modbit::shift);
    // sway 1.7 answers "Unknown key or button" for these.
    EXPECT_EQ(modifierBit("Super"), 0u);
    EXPECT_EQ(modifierBit("Logo"), 0u);
    // Zero means "not a modifier", for a real key as much as for an unknown word.
    EXPECT_EQ(modifierBit("Tab"), 0u);
}
