// The launch alert: the real cause in each case, the free modifiers offered
// as buttons, and what each button stands for; and the shipped help page.
#include "Sources/QuorvexApp/HelpPage.h"
#include "Sources/QuorvexApp/LaunchAlert.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using launchalert::Cause;
using launchalert::Choice;
using launchalert::Situation;

namespace {

// Hands hand-built situations to the launch alert and compares its words, buttons and resulting
// choice with literal text, then reads the shipped help pages from disk. Most alert cases are
// table rows: a situation gives the cause, the modifier tried, the window manager's name, the free
// modifiers and, where needed, the hotkey daemons. Text is read from a built box or straight from
// informativeText; a button is clicked in code before choiceOf reads the box. main creates the
// QApplication before the tests run, because message boxes are widgets.
QStringList buttonTexts(const QMessageBox& box)
{
    QStringList texts;
    for (QAbstractButton* button : box.buttons())
        texts << button->text();
    return texts;
}

// The match is on the whole text, case and any mnemonic ampersand included. A text that no button
// carries gives nullptr, so callers check before clicking.
QAbstractButton* buttonNamed(const QMessageBox& box, const QString& text)
{
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

TEST(LaunchAlert, EachCauseIsSaidAsItIs)
{
    // The full text is pinned, so a reworded alert needs the same change here. When keys are
    // taken, the paragraphs come in a fixed order: who holds them, the way out, what Ctrl+Tab
    // costs, and the advice for a known program. The last two appear only when they apply: the
    // Openbox row has nothing free and ends after two. ModifierKey::command reads as Super, option
    // as Alt and control as Ctrl.
    const struct {
        const char* name;
        Situation situation;
        const char* message;
        const char* informative;
    } cases[] = {
        {"taken by a named window manager, one free",
         {Cause::combinationTaken, ModifierKey::command, "xfwm4", {ModifierKey::control}},
         "Super+Tab is already in use",
         "Super+Tab is already used by another program, most likely your window manager, xfwm4.\n\n"
         "Ctrl+Tab is free right now: \"Use Ctrl+Tab\" switches with it instead. Or free Super+Tab in your window manager's "
         "keyboard settings, then press Start in Quorvex's settings.\n\n"
         "Ctrl+Tab is also how browsers and editors move to their next tab: while Quorvex switches with it, they no "
         "longer get it.\n\n"
         "xfwm4: Choose Ctrl in the settings, or clear \"Switch window for same application\" (Super+Tab) under "
         "Settings, Window Manager, Keyboard."},
        {"taken by an unnamed one, two free",
         {Cause::combinationTaken, ModifierKey::option, "", {ModifierKey::command, ModifierKey::control}},
         "Alt+Tab is already in use",
         "Alt+Tab is already used by another program, most likely your window manager.\n\n"
         "Super+Tab and Ctrl+Tab are free right now: choose one below to switch with it instead. Or free Alt+Tab in your window "
         "manager's keyboard settings, then press Start in Quorvex's settings.\n\n"
         "Ctrl+Tab is also how browsers and editors move to their next tab: while Quorvex switches with it, they no "
         "longer get it."},
        {"taken, nothing free",
         {Cause::combinationTaken, ModifierKey::control, "Openbox", {}},
         "Ctrl+Tab is already in use",
         "Ctrl+Tab is already used by another program, most likely your window manager, Openbox.\n\n"
         "No other modifier is free right now either. Free one in your window manager's keyboard settings, then "
         "press Start in Quorvex's settings."},
        {"the modifier itself held",
         {Cause::modifierTaken, ModifierKey::command, "IceWM", {ModifierKey::control}},
         "The Super key is already in use",
         "The Super key is held by another program, most likely your window manager, IceWM, so Super+Tab never "
         "reaches Quorvex.\n\n"
         "Ctrl+Tab is free right now: \"Use Ctrl+Tab\" switches with it instead. Or free Super+Tab in your window manager's "
         "keyboard settings, then press Start in Quorvex's settings.\n\n"
         "Ctrl+Tab is also how browsers and editors move to their next tab: while Quorvex switches with it, they no "
         "longer get it.\n\n"
         "IceWM: Choose Ctrl in the settings. The Super key alone opens IceWM's menu: to use Super, set Win95Keys=0 in "
         "~/.icewm/preferences. To use Alt, clear KeySysSwitchNext there."},
        {"no XInput 2",
         {Cause::noXInput2, ModifierKey::command, "", {}},
         "Quorvex cannot see the keyboard",
         "The X server lacks the XInput 2 extension, which Quorvex needs to see the keys of other programs. Every "
         "current X server has it: start Quorvex on a standard X server."},
        {"Wayland",
         {Cause::waylandSession, ModifierKey::command, "", {}},
         "Quorvex cannot work in a Wayland session",
         "This is a Wayland session, which hides other programs' keys from Quorvex. Log out and choose an X11 "
         "(Xorg) session on the login screen."},
        {"no display",
         {Cause::noDisplay, ModifierKey::command, "", {}},
         "Quorvex cannot reach the X server",
         "No X11 display could be opened: DISPLAY is unset or no X server answers there."},
        {"sway silent",
         {Cause::compositorSilent, ModifierKey::command, "sway", {}},
         "Quorvex cannot reach sway",
         "Quorvex binds its keys through sway's IPC socket (SWAYSOCK), and sway does not answer there. Start "
         "Quorvex from within sway (exec quorvex in sway's configuration), so that it finds the running sway's "
         "socket."},
        {"sway's socket refused",
         {Cause::compositorUnreachable, ModifierKey::command, "sway", {}},
         "Quorvex cannot reach sway",
         "Quorvex binds its keys through sway's IPC socket (SWAYSOCK), and that socket refuses the connection or "
         "is not there: it belongs to a sway that has ended or to another session. Start Quorvex from within "
         "sway (exec quorvex in sway's configuration), so that it finds the running sway's socket."},
    };
    for (const auto& c : cases) {
        // Adds the row's name to a failure message, which would otherwise point at the same line
        // for all rows.
        SCOPED_TRACE(c.name);
        auto box = launchalert::make(c.situation);
        EXPECT_EQ(box->text(), QString::fromUtf8(c.message));
        EXPECT_EQ(box->informativeText(), QString::fromUtf8(c.informative));
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->windowTitle(), "Quorvex");
        // Mac terms, among them the Command key sign. Since the enum values are themselves called
        // command and option, this also guards against a Mac name for a key slipping into the
        // text. Title and body are joined so that one search covers both.
        for (const char* foreign : {"Accessibility", "System Settings", "Privacy", "\u2318", "Command", "Option"})
            EXPECT_FALSE((box->text() + box->informativeText()).contains(QString::fromUtf8(foreign))) << foreign;
    }
}

TEST(LaunchAlert, FreeModifiersAreButtonsAndEveryButtonSaysWhatItChose)
{
    // Alt is listed before Ctrl in the free modifiers, and Use Alt+Tab is the button expected as
    // the default below.
    const Situation situation{Cause::combinationTaken, ModifierKey::command, "xfwm4",
                              {ModifierKey::option, ModifierKey::control}};
    auto box = launchalert::make(situation);
    const QStringList expected{"Use Alt+Tab", "Use Ctrl+Tab", "Open Settings", "Quit"};
    // Kept in a variable because the set is built from a begin and an end iterator, which must
    // come from the same list; two calls would give two lists.
    QStringList shown = buttonTexts(*box);
    // Compared as sets, since the order of a message box's buttons can follow the platform's
    // layout rather than the order they were added in.
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), QSet<QString>(expected.begin(), expected.end()));
    // A set merges duplicates, so the count is checked too: a second Quit would still give an
    // equal set, but five buttons instead of four.
    EXPECT_EQ(shown.size(), expected.size());
    EXPECT_EQ(box->defaultButton()->text(), "Use Alt+Tab") << "one Return from a working switcher";
    // The escape button is the one Qt takes as pressed when the user hits Escape or closes the
    // box, so dismissing the alert means Quit.
    EXPECT_EQ(box->escapeButton()->text(), "Quit");

    const struct {
        const char* button;
        Choice::Kind kind;
        // Compared only in the useModifier rows; the command given for Open Settings and Quit is a
        // filler.
        ModifierKey modifier;
    } clicks[] = {{"Use Alt+Tab", Choice::Kind::useModifier, ModifierKey::option},
                  {"Use Ctrl+Tab", Choice::Kind::useModifier, ModifierKey::control},
                  {"Open Settings", Choice::Kind::openSettings, ModifierKey::command},
                  {"Quit", Choice::Kind::quit, ModifierKey::command}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.button);
        // A new box for each click, because a message box remembers the button clicked and an
        // earlier row's answer could carry over.
        auto fresh = launchalert::make(situation);
        QAbstractButton* button = buttonNamed(*fresh, c.button);
        // ASSERT rather than EXPECT: it leaves the test here instead of letting the next line
        // click through a null pointer.
        ASSERT_NE(button, nullptr);
        // click() acts as a user's press would, without the box having to be shown or run.
        button->click();
        // choiceOf gets nothing but the box, so both the kind and the modifier must be recoverable
        // from the clicked button.
        const Choice choice = launchalert::choiceOf(*fresh);
        EXPECT_EQ(choice.kind, c.kind);
        if (c.kind == Choice::Kind::useModifier) {
            EXPECT_EQ(choice.modifier, c.modifier);
        }
    }
    // Closed without a button: the same as Quit.
    EXPECT_EQ(launchalert::choiceOf(*launchalert::make(situation)).kind, Choice::Kind::quit);
}

// Who may hold the keys: a running hotkey daemon is named beside the window
// manager, and each named program with a row in the shipped table gets its
// own way to free them; a window manager's row only when it binds those keys
// as shipped.
TEST(LaunchAlert, HotkeyDaemonsAreNamedBesideTheWindowManagerWithHowToFreeTheKeys)
{
    // The rows vary who may hold the keys. One daemon is "the hotkey daemon sxhkd", two become
    // "one of the hotkey daemons sxhkd and xbindkeys", and an empty window manager name leaves
    // just "your window manager". Advice lines put daemons before the window manager. "Xfwm4"
    // finds its advice despite the capital and is shown as spelled. "IceWM 3.3.1 (Linux/x86_64)"
    // is cut to "IceWM", but "Metacity (Marco)" stays whole, so cutting every name at its first
    // parenthesis would break that row.
    const struct {
        const char* name;
        Situation situation;
        const char* reason;
        QStringList advice; // the lines of the last paragraph
    } cases[] = {
        {"bspwm with sxhkd",
         {Cause::combinationTaken, ModifierKey::command, "bspwm", {ModifierKey::option, ModifierKey::control}, {"sxhkd"}},
         "Super+Tab is already used by another program, most likely the hotkey daemon sxhkd, or your window manager, "
         "bspwm.",
         {"sxhkd: Remove the super + Tab binding from ~/.config/sxhkd/sxhkdrc, then run pkill -USR1 -x sxhkd to "
          "reload it.",
          "bspwm: bspwm binds no keys: its hotkey daemon sxhkd does. Choose Ctrl or Alt in the settings, or in "
          "~/.config/sxhkd/sxhkdrc change the super + {grave,Tab} line to super + grave and run pkill -USR1 -x sxhkd."}},
        {"xfwm4 alone",
         {Cause::combinationTaken, ModifierKey::command, "Xfwm4", {ModifierKey::control}, {}},
         "Super+Tab is already used by another program, most likely your window manager, Xfwm4.",
         {"Xfwm4: Choose Ctrl in the settings, or clear \"Switch window for same application\" (Super+Tab) under "
          "Settings, Window Manager, Keyboard."}},
        {"openbox with xbindkeys, Alt tried",
         {Cause::combinationTaken, ModifierKey::option, "Openbox", {ModifierKey::command}, {"xbindkeys"}},
         "Alt+Tab is already used by another program, most likely the hotkey daemon xbindkeys, or your window "
         "manager, Openbox.",
         {"xbindkeys: Remove the binding of Mod4 + Tab (Super) or Mod1 + Tab (Alt) from ~/.xbindkeysrc, then restart "
          "it: pkill -x xbindkeys, then xbindkeys.",
          "Openbox: Super+Tab works as it is. To use Alt, delete the A-Tab and A-S-Tab keybind entries from "
          "~/.config/openbox/rc.xml and run openbox --reconfigure."}},
        {"openbox with xbindkeys, Super tried: openbox does not bind it",
         {Cause::combinationTaken, ModifierKey::command, "Openbox", {ModifierKey::control}, {"xbindkeys"}},
         "Super+Tab is already used by another program, most likely the hotkey daemon xbindkeys, or your window "
         "manager, Openbox.",
         {"xbindkeys: Remove the binding of Mod4 + Tab (Super) or Mod1 + Tab (Alt) from ~/.xbindkeysrc, then restart "
          "it: pkill -x xbindkeys, then xbindkeys."}},
        // As window managers name themselves: the version and build are left out.
        {"IceWM holding the Super key",
         {Cause::modifierTaken, ModifierKey::command, "IceWM 3.3.1 (Linux/x86_64)", {ModifierKey::control}, {}},
         "The Super key is held by another program, most likely your window manager, IceWM, so Super+Tab never "
         "reaches Quorvex.",
         {"IceWM: Choose Ctrl in the settings. The Super key alone opens IceWM's menu: to use Super, set Win95Keys=0 "
          "in ~/.icewm/preferences. To use Alt, clear KeySysSwitchNext there."}},
        {"awesome with a v-version",
         {Cause::combinationTaken, ModifierKey::command, "awesome v4.3", {ModifierKey::control}, {}},
         "Super+Tab is already used by another program, most likely your window manager, awesome.",
         {"awesome: Choose Ctrl or Alt in the settings, or delete the awful.key({ modkey, }, \"Tab\", ...) entry from "
          "~/.config/awesome/rc.lua (a copy of /etc/xdg/awesome/rc.lua) and restart awesome (Super+Ctrl+r)."}},
        {"marco, which calls itself Metacity (Marco)",
         {Cause::combinationTaken, ModifierKey::option, "Metacity (Marco)", {ModifierKey::command}, {}},
         "Alt+Tab is already used by another program, most likely your window manager, Metacity (Marco).",
         {"Metacity (Marco): Super+Tab works as it is. To use Alt, clear the switch-windows binding in MATE's "
          "Keyboard Shortcuts."}},
        {"two daemons, no window manager named",
         {Cause::combinationTaken, ModifierKey::command, "", {}, {"sxhkd", "xbindkeys"}},
         "Super+Tab is already used by another program, most likely one of the hotkey daemons sxhkd and xbindkeys, or "
         "your window manager.",
         {"sxhkd: Remove the super + Tab binding from ~/.config/sxhkd/sxhkdrc, then run pkill -USR1 -x sxhkd to "
          "reload it.",
          "xbindkeys: Remove the binding of Mod4 + Tab (Super) or Mod1 + Tab (Alt) from ~/.xbindkeysrc, then restart "
          "it: pkill -x xbindkeys, then xbindkeys."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on the text alone, with no box built. Paragraphs are told apart by blank lines, so
        // a blank line inside the advice would split it and make the last-paragraph check fail.
        const QStringList paragraphs = launchalert::informativeText(c.situation).split(QStringLiteral("\n\n"));
        // The checks below read the first, second and last paragraphs. With fewer than two, at(1)
        // would be out of range and the reason would also count as the advice.
        ASSERT_GE(paragraphs.size(), 2);
        EXPECT_EQ(paragraphs.front(), QString::fromUtf8(c.reason));
        // One line per program, joined by single newlines, so all the advice stays within one
        // paragraph.
        EXPECT_EQ(paragraphs.back(), c.advice.join(QLatin1Char('\n')));
        // The second paragraph, the way out, must also point at the daemons' own bindings: "in the
        // bindings of sxhkd" for one, "in the bindings of sxhkd or xbindkeys" for two. Rows
        // without a daemon have nothing to look for.
        if (!c.situation.hotkeyDaemons.isEmpty()) {
            EXPECT_TRUE(paragraphs.at(1).contains(QStringLiteral("in the bindings of ")
                                                  + c.situation.hotkeyDaemons.join(QStringLiteral(" or "))))
                << paragraphs.at(1).toStdString();
        }
    }
}

// Taking Ctrl+Tab costs browsers and editors their next-tab key: said
// whenever it is offered, and only then.
TEST(LaunchAlert, OfferingCtrlTabSaysWhatItTakesFromOtherPrograms)
{
    // Only the start of the sentence is searched for. Looking for "Ctrl" alone would not do, as
    // the advice for xfwm4 can name that key too.
    const QString cost = QStringLiteral("Ctrl+Tab is also how browsers and editors move to their next tab");
    const struct {
        std::vector<ModifierKey> free;
        bool said;
    } cases[] = {{{ModifierKey::control}, true},
                 {{ModifierKey::option, ModifierKey::control}, true},
                 {{ModifierKey::option}, false},
                 {{}, false}};
    for (const auto& c : cases) {
        // Four lists of free modifiers times three causes make twelve checks. The answer must
        // depend on the list alone: Ctrl free, by itself or after Alt, brings the warning whatever
        // the cause. The cause is cast to a number so that a failure message can print it.
        for (Cause cause : {Cause::combinationTaken, Cause::modifierTaken, Cause::unknown}) {
            const Situation s{cause, ModifierKey::command, "Xfwm4", c.free, {}};
            EXPECT_EQ(launchalert::informativeText(s).contains(cost), c.said)
                << c.free.size() << " free, cause " << static_cast<int>(cause);
        }
    }
}

TEST(LaunchAlert, NothingFreeLeavesOpenSettingsAsTheDefault)
{
    auto box = launchalert::make({Cause::waylandSession, ModifierKey::command, "", {}});
    // Each free modifier adds one button to Open Settings and Quit: two free made four in the
    // earlier test, none free leaves two.
    EXPECT_EQ(buttonTexts(*box).size(), 2);
    EXPECT_EQ(box->defaultButton()->text(), "Open Settings");
}

TEST(LaunchAlert, AWindowManagerNameIsNeverMarkup)
{
    // The name is text supplied by another program, so it may contain characters that look like
    // tags.
    auto box = launchalert::make({Cause::combinationTaken, ModifierKey::command, "<b>wm</b>", {}});
    // Qt's default, AutoText, guesses the format and would render such a name as bold instead of
    // showing it as written.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    // The name must also arrive unchanged: in plain text, an escaped form would be shown to the
    // user with its entities.
    EXPECT_TRUE(box->informativeText().contains("<b>wm</b>"));
}

TEST(HelpPage, ShippedAndExplainsBothConditions)
{
    const QString path = helppage::path(helppage::Page::x11);
    // An empty path means there is no page to open, so the test stops here.
    ASSERT_FALSE(path.isEmpty());
    QFile page(path);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // The searches are case-sensitive and want the exact spelling: the page has to say "XInput2",
    // while the alert writes "XInput 2".
    for (const char* needle : {"X11", "XInput2", "Wayland", "Composite", "Render", "xfwm4", "fluxbox", "sxhkdrc",
                               "pkill -USR1 -x sxhkd", ".xbindkeysrc", "quorvex --settings"})
        EXPECT_TRUE(html.contains(QLatin1String(needle))) << needle;
    for (const char* foreign : {"Accessibility", "Screen Recording", "usually free"})
        EXPECT_FALSE(html.contains(QLatin1String(foreign))) << foreign;
}

// The page "How to fix" opens under Wayland speaks of the compositor's
// protocols and sway's socket, not of an X server.
TEST(HelpPage, WaylandHasItsOwnPage)
{
    // The Wayland page is chosen for "wayland-egl" as well, so comparing for equality with
    // "wayland" alone would not be enough. The other names tried, even "offscreen", which is no X
    // server, get the X11 page.
    EXPECT_EQ(helppage::forPlatform("wayland"), helppage::Page::wayland);
    EXPECT_EQ(helppage::forPlatform("wayland-egl"), helppage::Page::wayland);
    EXPECT_EQ(helppage::forPlatform("xcb"), helppage::Page::x11);
    EXPECT_EQ(helppage::forPlatform("offscreen"), helppage::Page::x11);

    const QString path = helppage::path(helppage::Page::wayland);
    ASSERT_FALSE(path.isEmpty());
    // Rules out one page being handed out for both platforms.
    EXPECT_NE(path, helppage::path(helppage::Page::x11));
    QFile page(path);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // These are names a user has to find or type literally: protocols, the socket variable and
    // commands. Rewording the page around them is fine; altering them is not.
    for (const char* needle : {"zwlr_foreign_toplevel_manager_v1", "zwlr_layer_shell_v1", "zwlr_screencopy_manager_v1",
                               "SWAYSOCK", "exec quorvex", "quorvex --next", "quorvex --previous",
                               "swaymsg reload", "quorvex --settings"})
        EXPECT_TRUE(html.contains(QLatin1String(needle))) << needle;
    // XInput2 and Composite are required on the X11 page and barred from this one, so swapped page
    // contents would fail both tests.
    for (const char* wrong : {"cannot work there", "XInput2", "Composite"})
        EXPECT_FALSE(html.contains(QLatin1String(wrong))) << wrong;
    // The X11 page no longer says Quorvex cannot work under Wayland.
    QFile x11(helppage::path(helppage::Page::x11));
    // Without this stop, a page that failed to open would read as empty and pass the check below.
    ASSERT_TRUE(x11.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromUtf8(x11.readAll()).contains(QLatin1String("cannot work there")));
}

int main(int argc, char** argv)
{
    // Set before the QApplication is constructed, since that is when Qt picks its platform plugin.
    // It replaces any value from the caller, so these tests need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication takes argc by reference and removes the options it knows, so GoogleTest parses
    // what is left. It stays alive until the tests have returned, as the boxes need it.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The result is nonzero if a test failed, which makes it the exit code a test runner can rely
    // on.
    return RUN_ALL_TESTS();
}
