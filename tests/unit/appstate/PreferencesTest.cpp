// The three persisted settings, what any stored value reads as, write-through
// on every assignment, and the two permission flags.
#include "Sources/AppState/Preferences.h"
#include "tests/unit/appstate/SwitcherRig.h"

#include <gtest/gtest.h>

using platform::Value;
using Writes = std::vector<std::pair<std::string, Value>>;

namespace {
// Values compare by kind and content, as the store keeps them.
bool sameWrites(const Writes& a, const Writes& b)
{
    // Equal lengths are settled first, because the loop uses one index for both lists.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Position counts too: the same writes in another order are unequal. Comparing storage
        // keeps the boolean true apart from the text "true".
        if (a[i].first != b[i].first || a[i].second.storage != b[i].second.storage)
            return false;
    }
    return true;
}
} // namespace

TEST(PreferencesTest, EmptyStoreGetsBothInclusionFlagsAndNoModifier)
{
    SwitcherRig rig;
    AppState& app = rig.makeAppState();
    // Building the controller on an empty store writes these two defaults, in this order.
    EXPECT_TRUE(sameWrites(rig.sim.settings.writes, {{"includeOtherSpaces", true}, {"includeOtherScreens", true}}));
    EXPECT_FALSE(rig.sim.settings.values.contains("modifierKey"));
    EXPECT_TRUE(app.includeOtherSpaces());
    EXPECT_TRUE(app.includeOtherScreens());
    // The missing key reads as command, and the keyboard monitor is given the same value.
    EXPECT_EQ(app.modifierKey(), ModifierKey::command);
    EXPECT_EQ(app.keyboardMonitor().activeModifier(), ModifierKey::command);
}

// What a stored inclusion flag reads as, of every kind a store can hand back;
// a stored value is never overwritten at start-up, whatever it reads as.
TEST(PreferencesTest, StoredInclusionFlagOfAnyKind)
{
    // Numbers count as true when they are not zero, as 2 and 0.5 do. Text follows rules of its
    // own: case and surrounding spaces do not matter for "TRUE" and " true ", "7 days" is true,
    // yet "01", "-1" and "on" are false. An empty value and a list are false, even a list holding
    // "true".
    const struct {
        Value stored;
        bool expected;
    } cases[] = {
        {false, false}, {true, true},   {"false", false}, {"true", true},   {"TRUE", true},  {"yes", true},
        {"YES", true},  {"no", false},  {"0", false},     {"1", true},      {"7 days", true}, {"01", false},
        {"-1", false},  {"", false},    {" true ", true}, {"on", false},    {0, false},      {2, true},
        {0.0, false},   {0.5, true},    {Value{}, false}, {Value(platform::List{Value("true")}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::sim::describe(c.stored));
        // A fresh rig for each case starts with an empty write list, and the values must be in the
        // store before makeAppState() reads them.
        SwitcherRig rig;
        rig.sim.settings.values["includeOtherSpaces"] = c.stored;
        rig.sim.settings.values["includeOtherScreens"] = c.stored;
        AppState& app = rig.makeAppState();
        EXPECT_EQ(app.includeOtherSpaces(), c.expected);
        EXPECT_EQ(app.includeOtherScreens(), c.expected);
        EXPECT_TRUE(rig.sim.settings.writes.empty());
    }
}

TEST(PreferencesTest, StoredModifierMustBeAnExactRawValue)
{
    // Case and spaces count here, unlike for the flags: "option" and "Control " both fall back to
    // command, as do values that are not text.
    const struct {
        Value stored;
        ModifierKey expected;
    } cases[] = {
        {"Option", ModifierKey::option},
        {"Control", ModifierKey::control},
        {"Command", ModifierKey::command},
        {"option", ModifierKey::command},
        {"Shift", ModifierKey::command},
        {"", ModifierKey::command},
        {"Control ", ModifierKey::command},
        {1, ModifierKey::command},
        {true, ModifierKey::command},
        {Value(platform::List{Value("Control")}), ModifierKey::command},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::sim::describe(c.stored));
        SwitcherRig rig;
        rig.sim.settings.values["modifierKey"] = c.stored;
        AppState& app = rig.makeAppState();
        EXPECT_EQ(app.modifierKey(), c.expected);
        EXPECT_EQ(app.keyboardMonitor().activeModifier(), c.expected);
        EXPECT_EQ(rig.sim.settings.values["modifierKey"].storage, c.stored.storage) << "left as stored";
        // The write list cannot be expected to be empty: this store has no inclusion flags, so
        // their defaults are written. Only the modifier's key must be absent.
        for (const auto& [key, value] : rig.sim.settings.writes)
            EXPECT_NE(key, "modifierKey");
    }
}

TEST(PreferencesTest, ChosenModifierPersistsAndTheNextLaunchUsesIt)
{
    SwitcherRig rig;
    // In lower case this is not an accepted raw value, so the first launch runs with command and
    // the later choice has to replace the stored text.
    rig.sim.settings.values["modifierKey"] = "option";
    rig.makeAppState();
    rig.app->setModifierKey(ModifierKey::control);
    EXPECT_EQ(rig.sim.settings.values["modifierKey"].storage, Value("Control").storage);
    EXPECT_EQ(rig.app->keyboardMonitor().activeModifier(), ModifierKey::control);

    // The first controller is destroyed before the second is built on the same simulated desktop,
    // as one launch ends before the next. What carries over is the store.
    rig.app.reset();
    AppState next(rig.sim.desktop());
    EXPECT_EQ(next.modifierKey(), ModifierKey::control);
    EXPECT_EQ(next.keyboardMonitor().activeModifier(), ModifierKey::control);
}

// Assigning the current value still announces, streams and writes, in that
// order; and through the property as through the setter.
TEST(PreferencesTest, EveryAssignmentNotifiesThenWritesThrough)
{
    SwitcherRig rig;
    AppState& app = rig.makeAppState();
    auto& store = rig.sim.settings;
    // Removes the two default writes of the start, so the counts below begin at 0.
    store.writes.clear();
    std::vector<std::string> order;
    auto willChange = app.objectWillChange().connect([&] {
        // Noting how many writes exist at that moment is what proves the announcement comes before
        // the write.
        order.push_back("willChange with " + std::to_string(store.writes.size()) + " writes");
    });
    auto stream = app.includeOtherSpacesProperty().subscribe([&](const bool& v) {
        order.push_back(std::string("stream ") + (v ? "true" : "false"));
    });

    app.setIncludeOtherSpaces(true);
    app.includeOtherSpacesProperty() = true;
    app.setIncludeOtherScreens(false);
    app.modifierKeyProperty() = ModifierKey::option;

    // The first "stream true" comes from subscribing, which delivers the current value at once.
    // Each flag assignment to includeOtherSpaces then adds an announcement and a stream entry,
    // with 0 and then 1 write done. The last two assignments touch other properties, so they
    // announce, with 2 and 3 writes done, but add nothing to this stream.
    EXPECT_EQ(order, (std::vector<std::string>{"stream true", "willChange with 0 writes", "stream true",
                                               "willChange with 1 writes", "stream true", "willChange with 2 writes",
                                               "willChange with 3 writes"}));
    EXPECT_TRUE(sameWrites(store.writes, {{"includeOtherSpaces", true},
                                          {"includeOtherSpaces", true},
                                          {"includeOtherScreens", false},
                                          {"modifierKey", "Option"}}));
    EXPECT_EQ(app.keyboardMonitor().activeModifier(), ModifierKey::option);
}

TEST(PreferencesTest, CheckAssignsBothFlagsOnEveryCallWithoutPrompting)
{
    SwitcherRig rig;
    rig.sim.permissions.accessibilityTrusted = true;
    rig.sim.permissions.screenCaptureAllowed = false;
    AppState& app = rig.makeAppState();
    EXPECT_TRUE(app.hasAccessibilityPermission.get());
    EXPECT_FALSE(app.hasScreenCapturePermission.get());

    std::vector<std::string> order;
    auto a = app.hasAccessibilityPermission.onDidSet([&](const bool&) { order.push_back("accessibility"); });
    auto s = app.hasScreenCapturePermission.onDidSet([&](const bool&) { order.push_back("screen capture"); });
    app.checkPermissions();
    // Neither permission changed since the launch, yet both observers run, so assigning an equal
    // value still notifies.
    EXPECT_EQ(order, (std::vector<std::string>{"accessibility", "screen capture"}));
    // One check was made when the controller was built and one by checkPermissions(); false means
    // the user is not prompted.
    EXPECT_EQ(rig.sim.permissions.accessibilityChecks, (std::vector<bool>{false, false}));
    EXPECT_EQ(rig.sim.permissions.screenCaptureRequests, 0);
}

TEST(PreferencesTest, RequestPromptsAndRechecksOnceASecondLater)
{
    SwitcherRig rig;
    auto& permissions = rig.sim.permissions;
    permissions.accessibilityTrusted = false;
    permissions.screenCaptureAllowed = false;
    AppState& app = rig.makeAppState();
    // Drops the check made at launch, so the list starts with the request.
    permissions.accessibilityChecks.clear();
    int assignments = 0;
    auto a = app.hasAccessibilityPermission.onDidSet([&](const bool&) { ++assignments; });
    auto s = app.hasScreenCapturePermission.onDidSet([&](const bool&) { ++assignments; });

    app.requestPermissions();
    EXPECT_EQ(permissions.accessibilityChecks, std::vector<bool>{true});
    EXPECT_EQ(permissions.screenCaptureRequests, 1);
    EXPECT_EQ(assignments, 0) << "the request itself changes no flag";

    // Granted after the request but before the re-check, so the flags can turn true only by being
    // read again.
    permissions.accessibilityTrusted = true;
    permissions.screenCaptureAllowed = true;
    // One millisecond short of the second nothing may have happened; the next advance of 0.001
    // reaches it.
    rig.sim.mainQueue.advanceAndDrain(0.999);
    EXPECT_EQ(assignments, 0);
    EXPECT_FALSE(app.hasAccessibilityPermission.get());
    rig.sim.mainQueue.advanceAndDrain(0.001);
    EXPECT_EQ(assignments, 2);
    EXPECT_TRUE(app.hasAccessibilityPermission.get());
    EXPECT_TRUE(app.hasScreenCapturePermission.get());
    // The true is the request, which prompts; the false is the re-check, which does not.
    EXPECT_EQ(permissions.accessibilityChecks, (std::vector<bool>{true, false}));

    rig.sim.mainQueue.advanceAndDrain(10.0);
    EXPECT_EQ(assignments, 2) << "one re-check, no polling";
}

TEST(PreferencesTest, RecheckAfterTheControllerIsGoneDoesNothing)
{
    SwitcherRig rig;
    rig.makeAppState();
    rig.app->requestPermissions();
    // The re-check is still waiting in the queue when its controller is destroyed.
    rig.app.reset();
    // Forgets the request's own check, so anything recorded after this would come from the late
    // re-check. The 2 seconds that follow go well past its due time.
    rig.sim.permissions.accessibilityChecks.clear();
    rig.sim.mainQueue.advanceAndDrain(2.0);
    EXPECT_TRUE(rig.sim.permissions.accessibilityChecks.empty());
}
