// The overlay panel's keys as the keyboard tap hears them: Qt key events sent
// to a window become KeyFeed calls in the recognizer's numbering, and the
// modifier states of the compositor's keyboard become releases and presses.
#include "platform/Keyboard.h"
#include "platform/wayland/keys/KeyFeed.h"
#include "platform/wayland/overlay/ModifierWatch.h"
#include "platform/wayland/overlay/PanelKeyFilter.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace event = platform::event;
using platform::wayland::ModifierWatch;
using platform::wayland::PanelKeyFilter;

// These three are written out as numbers, so a changed bit in the filter or in ModifierWatch fails
// here. Each is a single bit, and held modifiers are combined with |.
constexpr std::uint64_t super = 0x100000;
constexpr std::uint64_t alt = 0x80000;
constexpr std::uint64_t ctrl = 0x40000;
constexpr std::uint64_t shift = event::flagShift;

// The comparison covers all four fields. Those a call does not use stay 0, which is why
// Call{"unfocused"} equals the recorded one.
struct Call {
    std::string what; // "key", "focused", "unfocused"
    std::uint32_t type = 0;
    std::int64_t code = 0;
    std::uint64_t flags = 0;
    bool operator==(const Call&) const = default;
};

// GoogleTest finds this through the namespace of Call and prints failed comparisons with it, so
// the two must stay in the same namespace.
std::ostream& operator<<(std::ostream& out, const Call& c)
{
    return out << c.what << " type " << c.type << " code " << c.code << " flags 0x" << std::hex << c.flags;
}

// Keeps the calls in the order they arrive, so comparing the whole vector catches an extra or
// swapped call as well as a missing one.
class RecordingFeed : public platform::wayland::KeyFeed {
public:
    void overlayKey(std::uint32_t type, const platform::KeyEvent& e) override
    {
        calls.push_back({"key", type, e.keyCode, e.flags});
    }
    void overlayFocused(std::uint64_t flags) override { calls.push_back({"focused", 0, 0, flags}); }
    void overlayUnfocused() override { calls.push_back({"unfocused"}); }
    // Not recorded, so a call to it would not show in any comparison.
    void overlayOpening(std::uint64_t) override {}
    // Has a label of its own, so it would break any expected list made only of key() calls.
    void overlayModifiers(std::uint64_t flags) override { calls.push_back({"modifiers", 0, 0, flags}); }
    std::vector<Call> calls;
};

Call key(std::uint32_t type, std::int64_t code, std::uint64_t flags)
{
    return {"key", type, code, flags};
}

class PanelKeys : public ::testing::Test {
protected:
    void SetUp() override { window.installEventFilter(&filter); }

    // A key as Qt's Wayland plugin delivers it: XKB keysym as the native key.
    bool send(QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers, quint32 keysym = 0,
              bool autoRepeat = false)
    {
        // The zeros around the keysym are the native scan code and native modifiers: only the
        // keysym can tell left from right when the Qt key is the same.
        QKeyEvent event(type, qtKey, modifiers, 0, keysym, 0, QString(), autoRepeat);
        // Delivered before it returns, so feed.calls is complete right after. It goes past the
        // window system and leaves Qt's own record of held modifiers as it was.
        QGuiApplication::sendEvent(&window, &event);
        return event.isAccepted();
    }

    // The order of these members matters: the filter refers to the feed and so comes after it, and
    // the window, declared last, is destroyed first, while its filter still exists.
    RecordingFeed feed;
    PanelKeyFilter filter{feed};
    QWindow window;
};

TEST_F(PanelKeys, EachKeyOfASessionBecomesTheRecognizersEvent)
{
    const auto press = QEvent::KeyPress;
    const auto release = QEvent::KeyRelease;
    struct Case {
        const char* name;
        QEvent::Type type;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        quint32 keysym;
        std::vector<Call> calls;
    };
    // An empty list means that the feed must hear nothing. For a modifier key the code names the
    // side (55 left and 54 right for Super) and the flags are the state after the key. Alt let go
    // while Qt reports Alt and Shift leaves shift; Super pressed while Qt reports nothing gives
    // super.
    const Case cases[] = {
        {"Tab with Super", press, Qt::Key_Tab, Qt::MetaModifier, 0xff09, {key(event::keyDown, event::keyTab, super)}},
        {"Shift+Tab as Backtab", press, Qt::Key_Backtab, Qt::MetaModifier | Qt::ShiftModifier, 0xfe20,
         {key(event::keyDown, event::keyTab, super | shift)}},
        {"Shift+Tab from a layout without Backtab", press, Qt::Key_Tab, Qt::MetaModifier | Qt::ShiftModifier, 0xff09,
         {key(event::keyDown, event::keyTab, super | shift)}},
        {"Backtab without Shift reported still means Shift", press, Qt::Key_Backtab, Qt::AltModifier, 0xfe20,
         {key(event::keyDown, event::keyTab, alt | shift)}},
        {"Tab with Ctrl", press, Qt::Key_Tab, Qt::ControlModifier, 0xff09, {key(event::keyDown, event::keyTab, ctrl)}},
        {"Escape", press, Qt::Key_Escape, Qt::MetaModifier, 0xff1b, {key(event::keyDown, event::keyEscape, super)}},
        {"the release of Tab means nothing", release, Qt::Key_Tab, Qt::MetaModifier, 0xff09, {}},
        {"the release of Escape means nothing", release, Qt::Key_Escape, Qt::NoModifier, 0xff1b, {}},
        // Qt counts a modifier's own key in its modifiers one way or the
        // other; the state after the key is what counts.
        {"left Super let go", release, Qt::Key_Meta, Qt::MetaModifier, 0xffeb, {key(event::flagsChanged, 55, 0)}},
        {"left Super let go, Qt already without it", release, Qt::Key_Meta, Qt::NoModifier, 0xffeb,
         {key(event::flagsChanged, 55, 0)}},
        {"right Super let go", release, Qt::Key_Meta, Qt::MetaModifier, 0xffec, {key(event::flagsChanged, 54, 0)}},
        {"Super_L by its own name", release, Qt::Key_Super_L, Qt::MetaModifier, 0xffeb,
         {key(event::flagsChanged, 55, 0)}},
        {"Super_R by its own name", release, Qt::Key_Super_R, Qt::MetaModifier, 0, {key(event::flagsChanged, 54, 0)}},
        {"Meta_R as the right Super", release, Qt::Key_Meta, Qt::MetaModifier, 0xffe8,
         {key(event::flagsChanged, 54, 0)}},
        {"Alt let go with Shift still held", release, Qt::Key_Alt, Qt::AltModifier | Qt::ShiftModifier, 0xffe9,
         {key(event::flagsChanged, 58, shift)}},
        {"right Alt let go", release, Qt::Key_Alt, Qt::AltModifier, 0xffea, {key(event::flagsChanged, 61, 0)}},
        {"left Ctrl let go", release, Qt::Key_Control, Qt::ControlModifier, 0xffe3, {key(event::flagsChanged, 59, 0)}},
        {"right Ctrl let go", release, Qt::Key_Control, Qt::ControlModifier, 0xffe4, {key(event::flagsChanged, 62, 0)}},
        {"Super pressed again", press, Qt::Key_Meta, Qt::NoModifier, 0xffeb, {key(event::flagsChanged, 55, super)}},
        {"a letter means nothing", press, Qt::Key_A, Qt::MetaModifier, 0x61, {}},
        {"Shift alone means nothing", release, Qt::Key_Shift, Qt::MetaModifier | Qt::ShiftModifier, 0xffe1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The calls are cleared but the filter is not: it carries the keys it saw go down from row
        // to row. A release of the right Super placed after the row "Super pressed again" would
        // find the left one still down.
        feed.calls.clear();
        send(c.type, c.qtKey, c.modifiers, c.keysym);
        EXPECT_EQ(feed.calls, c.calls);
    }
}

// The recognizer's rule: a modifier is up once no key of it is down. Super
// held by both keys stays held when one of them is let go, whether a key
// went down before the panel had the keyboard or after.
TEST_F(PanelKeys, SuperIsUpOnlyOnceNoKeyOfItIsDown)
{
    constexpr quint32 left = 0xffeb;
    constexpr quint32 right = 0xffec;
    const auto press = QEvent::KeyPress;
    const auto release = QEvent::KeyRelease;
    // The flags the feed must hear right after this key, with every earlier step of the case
    // counted in.
    struct Step {
        QEvent::Type type;
        quint32 keysym;
        std::uint64_t flagsAfter;
    };
    struct Case {
        const char* name;
        bool superBeforeFocus; // the trigger's Super, pressed before the panel had the keyboard
        std::vector<Step> steps;
    };
    // In the second case Super is down before the focus and the right one is pressed too. Letting
    // go of the left leaves the right, so the flags stay super; only the right one's release gives
    // 0.
    const Case cases[] = {
        {"the other Super pressed and let go again", true, {{press, right, super}, {release, right, super}, {release, left, 0}}},
        {"the first Super let go while the other is down", true, {{press, right, super}, {release, left, super}, {release, right, 0}}},
        {"both pressed while the panel had the keyboard", false,
         {{press, left, super}, {press, right, super}, {release, left, super}, {release, right, 0}}},
        {"one Super alone", true, {{release, left, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.superBeforeFocus) {
            // Through the window system, so that Qt's idea of the held
            // modifiers has Super when the focus arrives.
            QTest::keyPress(&window, Qt::Key_Meta, Qt::MetaModifier);
        }
        // The filter reports the modifiers held at this moment, so the key press above has to come
        // first.
        QFocusEvent in(QEvent::FocusIn);
        QGuiApplication::sendEvent(&window, &in);
        // These are assertions because back() needs an element, and because the steps mean nothing
        // from a wrong starting state.
        ASSERT_FALSE(feed.calls.empty());
        ASSERT_EQ(feed.calls.back().what, "focused");
        ASSERT_EQ(feed.calls.back().flags, c.superBeforeFocus ? super : 0u);
        for (const Step& step : c.steps) {
            feed.calls.clear();
            const std::int64_t code = step.keysym == right ? 54 : 55;
            // Qt's modifiers are given as they were before the key, so every release carries Meta,
            // the first of two as well as the last. The different flags expected for them can only
            // come from the filter remembering which keys are down.
            send(step.type, Qt::Key_Meta, step.type == press ? Qt::NoModifier : Qt::MetaModifier, step.keysym);
            EXPECT_EQ(feed.calls, std::vector<Call>{key(event::flagsChanged, code, step.flagsAfter)});
        }
        // Qt's record outlives the case. Without this release the next case would find Super held
        // at its focus, even one that expects 0.
        if (c.superBeforeFocus)
            QTest::keyRelease(&window, Qt::Key_Meta, Qt::NoModifier);
        QFocusEvent out(QEvent::FocusOut);
        QGuiApplication::sendEvent(&window, &out);
        // Removes the "unfocused" call, so that the check for an empty list in the next case
        // really tests that case's focus event.
        feed.calls.clear();
    }
}

TEST_F(PanelKeys, NoKeyReachesThePanelsOwnHandlers)
{
    // Anything after the filter (the QML of the strip) would act on it.
    int reached = 0;
    // Returns false so that it only counts and never stops an event itself; a count of 0 is then
    // owed to the filter before it.
    struct Counter : QObject {
        int& reached;
        explicit Counter(int& reached) : reached(reached) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
                ++reached;
            return false;
        }
    } counter(reached);
    // SetUp installed the filter already. It is taken out and put back so that it ends up ahead of
    // the counter.
    window.removeEventFilter(&filter);
    window.installEventFilter(&counter);
    window.installEventFilter(&filter); // the last installed runs first
    // Letters and Return are swallowed too, although the feed hears nothing of them.
    for (int qtKey : {int(Qt::Key_Tab), int(Qt::Key_Escape), int(Qt::Key_A), int(Qt::Key_Return), int(Qt::Key_Meta)}) {
        send(QEvent::KeyPress, qtKey, Qt::MetaModifier);
        send(QEvent::KeyRelease, qtKey, Qt::MetaModifier);
    }
    EXPECT_EQ(reached, 0);
}

TEST_F(PanelKeys, TheFocusTellsTheModifiersHeldAndItsLoss)
{
    QFocusEvent in(QEvent::FocusIn);
    QGuiApplication::sendEvent(&window, &in);
    QFocusEvent out(QEvent::FocusOut);
    QGuiApplication::sendEvent(&window, &out);
    // Stops here on a wrong count, because the lines below index both calls.
    ASSERT_EQ(feed.calls.size(), 2u);
    EXPECT_EQ(feed.calls[0].what, "focused");
    // Compared with what Qt reports now rather than with a fixed value: the events sent here do
    // not change it.
    EXPECT_EQ(feed.calls[0].flags, PanelKeyFilter::flagsOf(QGuiApplication::queryKeyboardModifiers()));
    EXPECT_EQ(feed.calls[1], Call{"unfocused"});
}

TEST(PanelKeyFlags, QtModifiersInTheRecognizersFlags)
{
    EXPECT_EQ(PanelKeyFilter::flagsOf(Qt::NoModifier), 0u);
    EXPECT_EQ(PanelKeyFilter::flagsOf(Qt::MetaModifier | Qt::ShiftModifier), super | shift);
    // The keypad modifier has no flag of its own and is dropped, not passed on as an unknown bit.
    EXPECT_EQ(PanelKeyFilter::flagsOf(Qt::AltModifier | Qt::ControlModifier | Qt::KeypadModifier), alt | ctrl);
}

TEST(ModifierStates, CoreModifierBitsAndTheEventsBetweenTwoStates)
{
    // Shift, Lock, Control, Mod1, Mod2 (Num Lock), Mod3, Mod4, Mod5.
    EXPECT_EQ(ModifierWatch::flagsOf(0), 0u);
    // The bit's position is the modifier's place in the list above, counted from 0: Mod4 is bit 6
    // and means Super, Mod1 is bit 3 and means Alt.
    EXPECT_EQ(ModifierWatch::flagsOf(1u << 6), super);
    EXPECT_EQ(ModifierWatch::flagsOf((1u << 3) | (1u << 0)), alt | shift);
    // Lock and Num Lock are left out, so a keyboard with either switched on does not look like one
    // with a modifier held.
    EXPECT_EQ(ModifierWatch::flagsOf((1u << 2) | (1u << 1) | (1u << 4)), ctrl);

    struct Case {
        const char* name;
        std::uint64_t before, after;
        std::vector<Call> calls;
    };
    // A state does not tell which side was used, so the left key's code stands for both. Each
    // changed modifier gives one call, Ctrl before Super, and both calls carry the final flags:
    // ctrl | super to 0 gives 0 twice, not super in between. Shift alone gives no call, but shows
    // in the flags of the others.
    const Case cases[] = {
        {"Super let go", super, 0, {key(event::flagsChanged, 55, 0)}},
        {"Super let go while Shift stays", super | shift, shift, {key(event::flagsChanged, 55, shift)}},
        {"Alt pressed", 0, alt, {key(event::flagsChanged, 58, alt)}},
        {"Ctrl and Super let go at once", ctrl | super, 0,
         {key(event::flagsChanged, 59, 0), key(event::flagsChanged, 55, 0)}},
        {"only Shift changed", super, super | shift, {}},
        {"nothing changed", super, super, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFeed feed;
        // Needs no watch object or keyboard: the two states are all it works from.
        ModifierWatch::report(c.before, c.after, feed);
        EXPECT_EQ(feed.calls, c.calls);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is built, so this has to come
    // first. The offscreen one needs no compositor or display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before any QWindow. The fixtures make theirs inside RUN_ALL_TESTS, and this
    // object outlives them all.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
