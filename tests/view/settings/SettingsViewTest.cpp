// The settings window against the central state: every control shows the
// state, every action reaches it, and nothing is kept in the view.
#include "tests/view/settings/SettingsFixture.h"

#include "Sources/QuorvexApp/AutostartEntry.h"
#include "Sources/QuorvexApp/LoginStart.h"
#include "platform/qt/QSettingsStore.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RefusingDisk.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QImage>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Counts entries in the simulated store's log of writes instead of looking at the stored value, so
// a setting written twice by one click is noticed even though the value ends up right.
int writesOf(const platform::sim::SimSettingsStore& store, const std::string& key)
{
    return static_cast<int>(std::count_if(store.writes.begin(), store.writes.end(),
                                          [&](const auto& write) { return write.first == key; }));
}

// How many pixels of `area` are close to `colour`.
int pixelsNear(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    // Clipping keeps pixelColor() inside the image. An area wholly outside it gives an empty
    // rectangle whose bottom is one less than its top, so the loop does not run and the count is
    // 0.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may be off by at most 23, which leaves room for blended edges. For
            // #ff3b30 (255, 59, 48) that accepts red from 232, green 36 to 82 and blue 25 to 71.
            if (std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24
                && std::abs(c.blue() - colour.blue()) < 24)
                ++count;
        }
    }
    return count;
}

QRect sceneRect(QQuickItem* item)
{
    // Rounds outwards to whole pixels, so the result covers the item completely: an item from y
    // 10.4 to 18.4 becomes rows 10 to 18. QRect::bottom() is the last row inside, top + height -
    // 1, which matters where the tests compare edges.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

} // namespace

// --- Shortcut ---------------------------------------------------------------

TEST_F(SettingsFixture, StoredCommandSelectsSuperAndNamesItEverywhere)
{
    // The value has to be in the store before open(), because the AppState reads its settings when
    // it is built. What is stored is the raw name "Command"; what the window shows for it is
    // "Super".
    sim.settings.values["modifierKey"] = "Command";
    ASSERT_NO_FATAL_FAILURE(open());

    EXPECT_FALSE(item("segmentOption")->property("selected").toBool());
    EXPECT_FALSE(item("segmentControl")->property("selected").toBool());
    EXPECT_TRUE(item("segmentCommand")->property("selected").toBool());
    // Segments in the order of the cases, each named as its keycap is.
    EXPECT_EQ(text("segmentOption"), "Alt");
    EXPECT_EQ(text("segmentControl"), "Ctrl");
    EXPECT_EQ(text("segmentCommand"), "Super");
    // The order is checked by position on screen, since the order in the item tree alone would not
    // prove how the segments are laid out.
    EXPECT_LT(sceneRect(item("segmentOption")).x(), sceneRect(item("segmentControl")).x());
    EXPECT_LT(sceneRect(item("segmentControl")).x(), sceneRect(item("segmentCommand")).x());
    EXPECT_EQ(item("modifierPicker")->width(), 260);

    EXPECT_EQ(text("shortcutCaption"), "Press Super+Tab to switch windows");
    EXPECT_EQ(text("usageLine1"), QString::fromUtf8("\u2022 Press <b>Super+Tab</b> to open window switcher"));
    EXPECT_EQ(text("usageLine2"), QString::fromUtf8("\u2022 Keep <b>Super</b> held and press <b>Tab</b> to cycle"));
    EXPECT_EQ(text("usageLine3"), QString::fromUtf8("\u2022 Press <b>Super+Shift+Tab</b> to cycle backwards"));
    EXPECT_EQ(text("usageLine4"), QString::fromUtf8("\u2022 Release <b>Super</b> to switch to selected window"));
    EXPECT_EQ(text("usageLine5"), QString::fromUtf8("\u2022 Press <b>Esc</b> to cancel"));
    // The lines carry <b> tags, so they must be styled text or the tags would be shown as written.
    // Two asterisks would mean that Markdown emphasis got through, which styled text does not turn
    // into bold.
    for (int line = 1; line <= 5; ++line) {
        QQuickItem* label = item(QStringLiteral("usageLine%1").arg(line));
        EXPECT_EQ(label->property("textFormat").toInt(), 4 /* Text.StyledText */) << line;
        EXPECT_FALSE(label->property("text").toString().contains(QStringLiteral("**"))) << line;
    }
}

// Each segment clicked in turn: it is assigned once, stored under its raw
// value, and every text that names the key follows.
TEST_F(SettingsFixture, EveryChosenKeyIsNamedInTheCaptionAndTheUsageLines)
{
    sim.settings.values["modifierKey"] = "Command";
    ASSERT_NO_FATAL_FAILURE(open());
    int assignments = 0;
    // Counts assignments, not changes of the visible result: a click that set the same key twice
    // would leave the right state behind and still fail here.
    auto counting = appState->modifierKeyProperty().onDidSet([&](const ModifierKey&) { ++assignments; });

    // Command is the key at the start and is clicked last, so each click chooses a key other than
    // the current one and must cause an assignment.
    const struct {
        const char* segment;
        ModifierKey key;
        const char* stored;
        QString name;
    } cases[] = {{"segmentOption", ModifierKey::option, "Option", "Alt"},
                 {"segmentControl", ModifierKey::control, "Control", "Ctrl"},
                 {"segmentCommand", ModifierKey::command, "Command", "Super"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.segment);
        const int before = assignments;
        click(item(c.segment));

        EXPECT_EQ(assignments, before + 1);
        EXPECT_EQ(appState->modifierKey(), c.key);
        // A value that is absent or not a string is compared as an empty string, so it fails the
        // comparison instead of being dereferenced.
        EXPECT_EQ(sim.settings.values["modifierKey"].asString() ? *sim.settings.values["modifierKey"].asString()
                                                                  : std::string(),
                  c.stored);
        EXPECT_TRUE(item(c.segment)->property("selected").toBool());
        // Counting over all three segments proves the old one was released, which looking at the
        // clicked one alone would not.
        int selected = 0;
        for (const auto& other : cases)
            selected += item(other.segment)->property("selected").toBool() ? 1 : 0;
        EXPECT_EQ(selected, 1);
        EXPECT_EQ(text("shortcutCaption"), "Press " + c.name + "+Tab to switch windows");
        EXPECT_EQ(text("usageLine1"), QString::fromUtf8("\u2022 Press <b>") + c.name + "+Tab</b> to open window switcher");
        EXPECT_EQ(text("usageLine2"),
                  QString::fromUtf8("\u2022 Keep <b>") + c.name + "</b> held and press <b>Tab</b> to cycle");
        EXPECT_EQ(text("usageLine3"), QString::fromUtf8("\u2022 Press <b>") + c.name + "+Shift+Tab</b> to cycle backwards");
        EXPECT_EQ(text("usageLine4"),
                  QString::fromUtf8("\u2022 Release <b>") + c.name + "</b> to switch to selected window");
        // Searches the whole window, title included, for the keys not chosen. After a click on
        // Ctrl neither "Alt+Tab" nor "Super+Tab" may be left anywhere, for instance in the notice
        // that names the combination while the switcher is stopped.
        for (const auto& other : cases) {
            if (other.name != c.name) {
                EXPECT_FALSE(allTexts().contains(other.name + "+Tab")) << other.name.toStdString();
            }
        }
    }

    // The picker has no selection of its own: a change made elsewhere shows.
    appState->setModifierKey(ModifierKey::option);
    // This change came through the state with no click on the picker, so the segments can only be
    // right if they are bound to it.
    settle();
    EXPECT_TRUE(item("segmentOption")->property("selected").toBool());
    EXPECT_FALSE(item("segmentCommand")->property("selected").toBool());
    EXPECT_EQ(text("shortcutCaption"), "Press Alt+Tab to switch windows");
}

// Whatever the state, no text on screen names another platform's keys,
// glyphs, menus or settings.
TEST_F(SettingsFixture, NoTextNamesAnotherPlatform)
{
    // Both requirements are refused so that their explanations and buttons are on screen too;
    // texts of hidden items are not collected and would go unchecked.
    sim.permissions.accessibilityTrusted = false;
    sim.permissions.screenCaptureAllowed = false;
    for (const char* stored : {"Option", "Control", "Command"}) {
        SCOPED_TRACE(stored);
        // Each round opens again with another stored key, so a new AppState reads it. The stored
        // names "Command" and "Option" are themselves in the list below: they may be kept in the
        // settings but not shown.
        sim.settings.values["modifierKey"] = stored;
        ASSERT_NO_FATAL_FAILURE(open());
        const QString shown = allTexts();
        for (const char* foreign : {"\u2318", "\u2325", "\u2303", "Command", "Option", "Spaces", "Accessibility",
                                    "Screen Recording", "System Settings", "Grant", "other screens"})
            EXPECT_FALSE(shown.contains(QString::fromUtf8(foreign))) << foreign << " in:\n" << shown.toStdString();
    }
}

// --- Windows ----------------------------------------------------------------

TEST_F(SettingsFixture, TogglesWriteTheirSettingAndKeepFollowingTheState)
{
    // One setting starts on and the other off, so the loop sees one toggle go from on to off and
    // the other from off to on.
    sim.settings.values["includeOtherSpaces"] = true;
    sim.settings.values["includeOtherScreens"] = false;
    ASSERT_NO_FATAL_FAILURE(open());

    // Pointers to the getter and setter let one loop drive both settings. They are called through
    // appState.get(), because unique_ptr has no ->* operator.
    struct Case {
        const char* toggle;
        std::string key;
        bool (AppState::*read)() const;
        void (AppState::*write)(bool);
    };
    const Case cases[] = {
        {"otherSpacesToggle", "includeOtherSpaces", &AppState::includeOtherSpaces, &AppState::setIncludeOtherSpaces},
        {"otherScreensToggle", "includeOtherScreens", &AppState::includeOtherScreens,
         &AppState::setIncludeOtherScreens},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toggle);
        QQuickItem* toggle = item(c.toggle);
        const bool before = (appState.get()->*c.read)();
        EXPECT_EQ(toggle->property("checked").toBool(), before);
        // Taken just before the click, so writes from opening the window or from the earlier round
        // do not count; the click itself must add exactly one.
        const int writesBefore = writesOf(sim.settings, c.key);

        click(toggle);
        EXPECT_EQ((appState.get()->*c.read)(), !before);
        EXPECT_EQ(writesOf(sim.settings, c.key), writesBefore + 1);
        // Compared as an optional, so a missing value or one of another type fails as well,
        // instead of passing for false.
        EXPECT_EQ(sim.settings.values[c.key].asBool(), std::optional<bool>(!before));
        EXPECT_EQ(toggle->property("checked").toBool(), !before);

        // After a click the toggle is still bound to the state.
        (appState.get()->*c.write)(before);
        // The setting was put back from the state's side. If the click had replaced the binding
        // with a plain value, the toggle would now stay at !before.
        settle();
        EXPECT_EQ(toggle->property("checked").toBool(), before);
    }
    EXPECT_EQ(item("otherSpacesToggle")->property("text").toString(), "Include windows from other workspaces");
    EXPECT_EQ(item("otherScreensToggle")->property("text").toString(), "Include windows from other monitors");
}

// --- Requirements -----------------------------------------------------------

struct PermissionCase {
    // What the simulated desktop will answer: keyboard feeds accessibilityTrusted and pictures
    // feeds screenCaptureAllowed. The two are independent, and the suite runs all four pairs.
    bool keyboard;
    bool pictures;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PermissionCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PermissionCase& c, std::ostream* os)
{
    *os << "keyboard access " << c.keyboard << ", window pictures " << c.pictures;
}

// SettingsFixture already derives from ::testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class PermissionRows : public SettingsFixture, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(PermissionRows, ShowTheFlagsWithWhatIsMissingAndEveryButtonHelpsOnce)
{
    const PermissionCase c = GetParam();
    sim.permissions.accessibilityTrusted = c.keyboard;
    sim.permissions.screenCaptureAllowed = c.pictures;
    // Both causes are set in every case, even where access is granted, so a row that showed its
    // cause without looking at its flag would fail.
    sim.permissions.keyboardProblem = platform::KeyboardAccessProblem::waylandSession;
    sim.permissions.pictureProblem = platform::PictureAccessProblem::noComposite;
    ASSERT_NO_FATAL_FAILURE(open());
    // Keyboard access is green only with the switcher's keys taken.
    if (c.keyboard)
        appState->startMonitoring();
    settle();

    const struct {
        const char* row;
        const char* label;
        bool granted;
        const char* detail;
    } rows[] = {{"keyboardAccessRow", "Keyboard access", c.keyboard,
                 "This is a Wayland session, which hides other programs' keys. Log in to an X11 session."},
                {"windowPicturesRow", "Window pictures", c.pictures, "The X server lacks the Composite extension."}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        // Both rows hold items with the same names, so the lookups below are limited to this row;
        // a search of the whole window would find two and fail.
        QQuickItem* row = item(r.row);
        EXPECT_EQ(text("permissionLabel", row), r.label);
        EXPECT_TRUE(item("statusIcon", row)->property("source").toString().endsWith(
            r.granted ? "icons/checkmark.circle.fill.svg" : "icons/xmark.circle.fill.svg"));
        EXPECT_EQ(visibleItems("fixButton", row).size(), r.granted ? 0u : 1u);
        EXPECT_EQ(visibleItems("permissionDetail", row).size(), r.granted ? 0u : 1u);
        if (!r.granted) {
            EXPECT_EQ(text("permissionDetail", row), r.detail);
        }
    }
    const auto buttons = visibleItems("fixButton");
    // A missing requirement counts as 1: {false, false} expects two buttons, {true, false} one and
    // {true, true} none. This search covers the whole window, so a stray button outside the two
    // rows would show up.
    EXPECT_EQ(buttons.size(), std::size_t(!c.keyboard) + std::size_t(!c.pictures));

    // Whichever requirement is missing, its button checks both again and
    // shows the page that says how to fix them, once.
    for (QQuickItem* button : buttons) {
        EXPECT_EQ(button->property("text").toString(), "How to fix");
        // Only checks logged as true are counted; entries logged as false may be added without
        // upsetting the comparison.
        const auto checks = std::count(sim.permissions.accessibilityChecks.begin(),
                                       sim.permissions.accessibilityChecks.end(), true);
        const int requests = sim.permissions.screenCaptureRequests;
        const int help = helpOpened;
        click(button);
        EXPECT_EQ(std::count(sim.permissions.accessibilityChecks.begin(), sim.permissions.accessibilityChecks.end(),
                             true),
                  checks + 1);
        // The request goes up whichever button was clicked. With {false, true} only the keyboard
        // row has a button, and its click must still ask about pictures.
        EXPECT_EQ(sim.permissions.screenCaptureRequests, requests + 1);
        // The flags are still unchanged after the first click, so with both missing the second
        // button must still be visible; click() asserts that before it presses.
        EXPECT_EQ(helpOpened, help + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, PermissionRows,
                         ::testing::Values(PermissionCase{true, true}, PermissionCase{false, true},
                                           PermissionCase{true, false}, PermissionCase{false, false}),
                         [](const auto& info) {
                             // Parameterised test names must be unique and may hold only letters,
                             // digits and underscores. {false, true} becomes NoKeyboardPictures,
                             // and the four pairs give four different names.
                             return std::string(info.param.keyboard ? "Keyboard" : "NoKeyboard")
                                 + (info.param.pictures ? "Pictures" : "NoPictures");
                         });

// Each cause in its own words, and a later check that finds another cause
// shows that one.
TEST_F(SettingsFixture, EachMissingRequirementIsNamedForWhatItIs)
{
    sim.permissions.accessibilityTrusted = false;
    sim.permissions.screenCaptureAllowed = false;
    ASSERT_NO_FATAL_FAILURE(open());
    using K = platform::KeyboardAccessProblem;
    using P = platform::PictureAccessProblem;
    // One window serves all the rounds, and the keyboard cause differs from the previous round
    // every time, so a text left over from the round before fails. One cause also comes back after
    // another has been shown in between.
    const struct {
        K keyboard;
        P pictures;
        const char* keyboardText;
        const char* picturesText;
    } cases[] = {
        {K::noDisplay, P::noDisplay, "No X11 display could be opened.", "No X11 display could be opened."},
        {K::noXInput2, P::noComposite, "The X server lacks the XInput 2 extension.",
         "The X server lacks the Composite extension."},
        {K::waylandSession, P::noRender,
         "This is a Wayland session, which hides other programs' keys. Log in to an X11 session.",
         "The X server lacks the Render extension."},
        {K::noXInput2, P::noCompositeOrRender, "The X server lacks the XInput 2 extension.",
         "The X server lacks the Composite and Render extensions."},
        {K::noOverlay, P::noScreencopy,
         "The compositor offers no overlay surfaces (zwlr_layer_shell_v1), so the switcher cannot take the keys "
         "of a session.",
         "The compositor offers no screen capture (zwlr_screencopy_manager_v1): windows show their icons."},
        {K::noCompositorIpc, P::noScreencopy,
         "sway's IPC socket (SWAYSOCK) refuses the connection or does not answer, so Quorvex cannot bind its "
         "keys. Start Quorvex from within sway (exec quorvex in sway's configuration).",
         "The compositor offers no screen capture (zwlr_screencopy_manager_v1): windows show their icons."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picturesText);
        sim.permissions.keyboardProblem = c.keyboard;
        sim.permissions.pictureProblem = c.pictures;
        // Changing the simulated causes does not touch the view; this check carries them into the
        // state, and the bindings then follow.
        appState->checkPermissions();
        settle();
        EXPECT_EQ(text("permissionDetail", item("keyboardAccessRow")), c.keyboardText);
        EXPECT_EQ(text("permissionDetail", item("windowPicturesRow")), c.picturesText);
    }
}

TEST_F(SettingsFixture, RowsChangeOnlyWithTheRecheckAfterARequest)
{
    sim.permissions.accessibilityTrusted = false;
    ASSERT_NO_FATAL_FAILURE(open());
    // The keyboard row turns green only when access is granted and the switcher holds its keys.
    // Monitoring is started here so that the permission flag alone decides the outcome at the end.
    appState->startMonitoring();
    settle();
    QQuickItem* row = item("keyboardAccessRow");
    // at() throws when no button is visible, which GoogleTest reports as a failure of this test;
    // indexing an empty vector would be undefined behaviour.
    click(visibleItems("fixButton", row).at(0));

    // The user fixes it in the meantime; the view does not look by itself.
    sim.permissions.accessibilityTrusted = true;
    settle();
    // The flag is already true and events have been handled, yet the row must still show the old
    // answer, because no check has run since the click.
    EXPECT_EQ(visibleItems("fixButton", row).size(), 1u);

    // The recheck waits in the simulated main queue, which moves only when told to. Advancing it
    // by 1.0 makes the check due and runs it without any real waiting; settle() alone would never
    // get there.
    sim.mainQueue.advanceAndDrain(1.0);
    settle();
    EXPECT_TRUE(visibleItems("fixButton").empty());
    EXPECT_TRUE(visibleItems("permissionDetail").empty());
    EXPECT_TRUE(item("statusIcon", row)->property("source").toString().endsWith("icons/checkmark.circle.fill.svg"));
}

// --- Start at login ---------------------------------------------------------

TEST_F(SettingsFixture, StartAtLoginWritesAndRemovesTheAutostartEntry)
{
    ASSERT_NO_FATAL_FAILURE(open());
    QQuickItem* toggle = item("startAtLoginToggle");
    EXPECT_EQ(toggle->property("text").toString(), "Start Quorvex at login");
    EXPECT_FALSE(toggle->property("checked").toBool());
    // A precondition for the next step: if the entry existed already, finding it after the click
    // would prove nothing.
    ASSERT_FALSE(QFileInfo::exists(autostartFile()));

    click(toggle);
    ASSERT_TRUE(QFileInfo::exists(autostartFile())) << "the autostart folder is made when missing";
    QFile entry(autostartFile());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(written.startsWith("[Desktop Entry]\n")) << written.toStdString();
    // The leading line break ties the match to the start of a line, so a longer key that merely
    // ends in the same word, such as TryExec, could not satisfy the Exec check that follows.
    EXPECT_TRUE(written.contains("\nType=Application\n"));
    // The expected line uses the running test program's path and the same quoting function as the
    // entry, so it holds for a build folder with blanks in its name.
    EXPECT_TRUE(written.contains("\nExec=" + AutostartEntry::execArgument(QCoreApplication::applicationFilePath())
                                 + "\n"));
    EXPECT_TRUE(toggle->property("checked").toBool());
    EXPECT_TRUE(visibleItems("startAtLoginError").empty());

    // A new window reads the file, not a flag of its own.
    reopen();
    // reopen() has destroyed the window that `toggle` belonged to, so the item is looked up by
    // name again from here on.
    EXPECT_TRUE(item("startAtLoginToggle")->property("checked").toBool());
    click(item("startAtLoginToggle"));
    // Switching off removes the file altogether; an entry left in place with Hidden=true would
    // also read as off, but would fail this check.
    EXPECT_FALSE(QFileInfo::exists(autostartFile()));
    EXPECT_FALSE(item("startAtLoginToggle")->property("checked").toBool());

    // An entry put there by hand shows as on; one that switches itself off
    // shows as off.
    ASSERT_TRUE(QDir().mkpath(configHome.filePath("autostart")));
    // Only keys in the [Desktop Entry] group count: Hidden=true in [Other] leaves the last entry
    // on, while the same key in the right group turns the second one off. The window is reopened
    // after each write because the switch takes its position from the file when the window is
    // built.
    for (const auto& [content, on] : {std::pair{"[Desktop Entry]\nExec=quorvex\n", true},
                                     std::pair{"[Desktop Entry]\nExec=quorvex\nHidden=true\n", false},
                                     std::pair{"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
                                     std::pair{"[Other]\nHidden=true\n[Desktop Entry]\nExec=quorvex\n", true}}) {
        SCOPED_TRACE(content);
        QFile file(autostartFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        reopen();
        EXPECT_EQ(item("startAtLoginToggle")->property("checked").toBool(), on);
    }
}

// sway runs no autostart entry: the switch cannot say "on" there, even with
// an entry in place, and the window gives the line for sway's configuration.
TEST_F(SettingsFixture, UnderSwayStartAtLoginGivesTheExecLineInstead)
{
    // The entry has the same content that reads as on in an ordinary session, so the switch can be
    // off here only because of the session.
    ASSERT_TRUE(QDir().mkpath(configHome.filePath("autostart")));
    QFile entry(autostartFile());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nExec=quorvex\n");
    entry.close();
    // Set before open(), so the session is known when the window is built. TearDown() clears it
    // again, which keeps later tests from running as if under sway.
    qputenv("SWAYSOCK", "/run/user/1000/sway-ipc.1000.1.sock");
    ASSERT_NO_FATAL_FAILURE(open());

    QQuickItem* toggle = item("startAtLoginToggle");
    EXPECT_FALSE(toggle->property("checked").toBool());
    // Disabled as well as off, so a click cannot write an entry that this session would ignore.
    EXPECT_FALSE(toggle->property("enabled").toBool());
    ASSERT_EQ(visibleItems("startAtLoginAdvice").size(), 1u);
    EXPECT_EQ(text("startAtLoginAdvice"),
              "sway does not start the programs in ~/.config/autostart. To start Quorvex with sway, add this line "
              "to sway's configuration (~/.config/sway/config):\n"
                  + loginstart::swayExecLine(QCoreApplication::applicationFilePath()));
    // Holds while the test program's path needs no quoting. A folder with a blank in its name
    // would give "exec '/..." and fail this line, though the comparison above would still pass.
    EXPECT_TRUE(text("startAtLoginAdvice").contains("\nexec /")) << text("startAtLoginAdvice").toStdString();
}

// A plain TEST without the fixture: the environment and the systemd question are passed in as
// arguments, so neither process variables nor a running systemd play a part.
TEST(LoginStart, WhichSessionsRunAutostartEntries)
{
    struct Case {
        const char* name;
        loginstart::Environment environment;
        bool targetActive;
        bool runs;
    };
    // Sway is recognised by its socket or by its name, so each is tried without the other. The
    // labwc case shows that a wlroots name in a colon-separated list is not taken for sway, and
    // the last case that an active target outweighs sway.
    const Case cases[] = {
        {"GNOME", {"GNOME", ""}, false, true},
        {"KDE", {"KDE", ""}, false, true},
        {"Xfce", {"XFCE", ""}, false, true},
        {"LXQt", {"LXQt", ""}, false, true},
        {"labwc", {"wlroots:labwc", ""}, false, true},
        {"sway by its socket", {"", "/run/user/1000/sway-ipc.sock"}, false, false},
        {"sway by name", {"sway", ""}, false, false},
        {"sway whose systemd session starts the autostart target", {"sway", "/run/sway.sock"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts calls to the callback. For GNOME it must stay at 0; for "sway by name" it is
        // called once, answers false, and the result is no autostart plus a line of advice.
        int asked = 0;
        const auto answer = loginstart::of(c.environment, [&] { ++asked; return c.targetActive; }, "/usr/bin/quorvex");
        EXPECT_EQ(answer.autostartRuns, c.runs);
        // Advice is empty exactly when entries run, so a caller can rely on having something to
        // show whenever the switch is unavailable.
        EXPECT_EQ(answer.advice.isEmpty(), c.runs);
        const bool sway = !c.environment.swaySocket.isEmpty() || c.environment.currentDesktop == "sway";
        EXPECT_EQ(asked, sway ? 1 : 0) << "systemd is asked under sway alone";
        if (!c.runs) {
            EXPECT_TRUE(answer.advice.endsWith("\nexec /usr/bin/quorvex")) << answer.advice.toStdString();
        }
    }
    // A path with a blank is wrapped in single quotes. A single quote cannot be escaped inside
    // them, so it is written by closing the quotes, adding \' and opening them again: it's becomes
    // 'it'\''s'. The plain path in the cases above stays unquoted.
    EXPECT_EQ(loginstart::swayExecLine("/opt/my apps/quorvex"), "exec '/opt/my apps/quorvex'");
    EXPECT_EQ(loginstart::swayExecLine("/opt/it's/quorvex"), "exec '/opt/it'\\''s/quorvex'");
}

// A file where the autostart folder belongs, or a disk that refuses the
// entry (the file-size limit fails the write as a full disk does): the
// switch shows the file, off, and the line under it says why.
TEST_F(SettingsFixture, StartAtLoginThatCannotBeWrittenSaysWhyAndStaysOff)
{
    // An ordinary file under the folder's name makes creating the folder fail, whatever rights the
    // test runs with.
    QFile blocker(configHome.filePath("autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_NO_FATAL_FAILURE(open());

    click(item("startAtLoginToggle"));
    EXPECT_FALSE(item("startAtLoginToggle")->property("checked").toBool()) << "the switch shows the file";
    ASSERT_EQ(visibleItems("startAtLoginError").size(), 1u);
    EXPECT_TRUE(text("startAtLoginError").contains(configHome.filePath("autostart") + ": it is not a folder"))
        << text("startAtLoginError").toStdString();

    // With the blocker gone the folder can be made, so the next click gets as far as writing the
    // entry and fails there instead.
    ASSERT_TRUE(QFile::remove(configHome.filePath("autostart")));
    {
        // Held for the one click only, so that the limit is lifted before the checks and any file
        // the test writes afterwards.
        FileSizeLimit limit(0);
        ASSERT_TRUE(limit.active());
        click(item("startAtLoginToggle"));
    }
    settle();
    EXPECT_FALSE(item("startAtLoginToggle")->property("checked").toBool()) << "no empty entry that reads as on";
    EXPECT_FALSE(QFileInfo::exists(autostartFile()));
    // The message now names the entry file where the first one named the folder, so the line was
    // replaced by the newer failure and not left standing.
    EXPECT_TRUE(text("startAtLoginError").contains(autostartFile() + ": File too large"))
        << text("startAtLoginError").toStdString();
}

// --- Saving the settings ----------------------------------------------------

// The disk refuses a change: a line under the settings says it was not
// saved, why (the real cause and the file) and that it lasts until Quorvex
// quits; the choice itself holds for this run, the file keeps what it had,
// and the next change that is saved clears the line.
TEST_F(SettingsFixture, AChangeTheDiskRefusesIsSaidInTheWindow)
{
    // The real store's file lies under this test's own config folder. It starts with Command
    // stored, so choosing Option later is a true change that has to be written, and its bytes are
    // kept for comparison.
    const QString folder = configHome.filePath("Quorvex");
    const QString file = folder + "/Quorvex.conf";
    const QByteArray before = "[General]\nincludeOtherScreens=true\nincludeOtherSpaces=true\nmodifierKey=Command\n";
    // `cause` is the system's text expected in the window. `prepare` brings the failure about and
    // returns false where that cannot be done; `undo` lifts it so that a later write can succeed.
    const struct {
        const char* name;
        const char* cause;
        std::function<bool()> prepare;
        std::function<void()> undo;
    } cases[] = {
        {"a full disk", "No space left on device", [&] { return mountFullDisk(folder, file, before); },
         [&] { unmountFolder(folder); }},
        {"a read-only home", "Read-only file system", [&] { return mountReadOnly(configHome.path()); },
         [&] { unmountFolder(configHome.path()); }},
        // Set aside as damaged at start, so nothing is written before the change.
        {"a folder where the file belongs", "Is a directory", [&] { return QFile::remove(file) && QDir().mkpath(file); },
         [&] { QDir(file).removeRecursively(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round starts from a fresh folder and file, whatever the round before left behind.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile(file).remove();
        {
            // The inner scope closes the file, and so flushes it, before prepare() mounts over it
            // or replaces it.
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(before);
        }
        // A case that cannot be set up on this machine is reported and passed over, so the test
        // still succeeds with the remaining ones.
        if (!c.prepare()) {
            std::printf("[skipped] %s: not possible here\n", c.name);
            continue;
        }
        // This store lives for one round, while the fixture keeps only a plain pointer to it. The
        // window and the state are therefore dropped at the end of the round, before the store is
        // destroyed.
        platform::qt::QSettingsStore realStore(file);
        store = &realStore;
        ASSERT_NO_FATAL_FAILURE(open());
        // The failure is already in place here, yet the line must be absent: it appears for a
        // change that was refused, not for a store that merely could not be written.
        EXPECT_TRUE(visibleItems("settingsError").empty());

        click(item("segmentOption"));
        EXPECT_EQ(appState->modifierKey(), ModifierKey::option) << "in effect for this run";
        EXPECT_TRUE(item("segmentOption")->property("selected").toBool());
        ASSERT_EQ(visibleItems("settingsError").size(), 1u);
        const QString line = text("settingsError");
        EXPECT_TRUE(line.startsWith("Settings could not be saved; changes last until Quorvex quits.")) << line.toStdString();
        EXPECT_TRUE(line.contains(file + " failed: " + c.cause)) << line.toStdString();
        // In the folder case there is no regular file at this path, so there are no bytes to
        // compare.
        if (QFileInfo(file).isFile()) {
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll(), before);
        }
        const QImage shot = grab();
        // c refers to the array element itself, so subtracting the array's start gives its index:
        // the first case is saved as settings-not-saved-1.png, the third as
        // settings-not-saved-3.png.
        const QString name = QStringLiteral("settings-not-saved-%1.png").arg(&c - cases + 1);
        EXPECT_TRUE(shot.save(QDir(QStringLiteral(QUORVEX_SHOT_DIR)).filePath(name)));

        c.undo();
        // A different setting is changed on purpose: any later save that succeeds must clear the
        // line, not only a repeat of the one that failed.
        click(item("otherScreensToggle"));
        EXPECT_TRUE(visibleItems("settingsError").empty()) << text("settingsError").toStdString();
        // Taken down from the user to the used: the window first, then the state that may still
        // reach the store, and then the pointer, before realStore goes out of scope.
        window.reset();
        appState.reset();
        store = nullptr;
    }
}

// --- Status -----------------------------------------------------------------

struct StatusCase {
    // The name serves as the test's suffix and as its printed form, so it has to be unique and
    // made of letters, digits or underscores.
    const char* name;
    bool running;
    // A title drawn for the other state, as if the view had not caught up.
    bool staleTitle;
};

// Prints the readable name in failures in place of the struct's bytes, one of which is a pointer
// that changes from run to run.
void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.name;
}

class StatusRow : public SettingsFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusRow, ShowsTheMonitorAndTheClickFollowsItsRealState)
{
    const StatusCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(open());
    if (c.running)
        appState->startMonitoring();
    settle();
    // Fatal, because everything below is expressed relative to this starting state.
    ASSERT_EQ(appState->keyboardMonitor().isEnabled.get(), c.running);

    EXPECT_EQ(text("statusLabel"), c.running ? "Active" : "Inactive");
    EXPECT_EQ(text("monitorButton"), c.running ? "Stop" : "Start");
    EXPECT_EQ(item("statusDot")->property("color").value<QColor>(), QColor(c.running ? "#34c759" : "#ff3b30"));
    EXPECT_EQ(item("statusDot")->width(), 8);
    EXPECT_EQ(item("statusDot")->height(), 8);

    QQuickItem* button = item("monitorButton");
    // The button is given the opposite title. In RunningTitledStart it reads "Start" while the
    // monitor runs; a click that went by the title would start again, but it has to stop the
    // monitor.
    if (c.staleTitle)
        button->setProperty("text", c.running ? "Start" : "Stop");
    const int tapsBefore = sim.keyboard.tapsCreated;
    click(button);

    EXPECT_EQ(appState->keyboardMonitor().isEnabled.get(), !c.running);
    // Live taps and created taps are checked apart: stopping must leave none alive and create
    // none, starting must create exactly one and keep it. A tap replaced by a second one would
    // pass the first check and fail the next.
    EXPECT_EQ(sim.keyboard.liveTaps.size(), c.running ? 0u : 1u);
    EXPECT_EQ(sim.keyboard.tapsCreated, tapsBefore + (c.running ? 0 : 1));
    EXPECT_EQ(text("statusLabel"), c.running ? "Inactive" : "Active");
}

// Both states are run with the matching and with the wrong title, which makes four cases.
INSTANTIATE_TEST_SUITE_P(Monitor, StatusRow,
                         ::testing::Values(StatusCase{"Running", true, false}, StatusCase{"Stopped", false, false},
                                           StatusCase{"RunningTitledStart", true, true},
                                           StatusCase{"StoppedTitledStop", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The status line names what keeps the tap from running; a free modifier
// chosen in the picker brings it back without Start.
TEST_F(SettingsFixture, InactiveStatusSaysWhyAndAFreeKeyChosenMakesItActive)
{
    using Cause = platform::TapFailure::Cause;
    // The simulated keyboard files its refusals under a modifier's flag mask, so one modifier can
    // be taken while the others stay free.
    const std::uint64_t superMask = modifierkey::flagMask(ModifierKey::command);
    const struct {
        const char* name;
        platform::TapFailure failure;
        bool refusedAtCreation; // the cause comes from making the tap, not from its keys
        const char* shown;
    } cases[] = {
        {"combination", {Cause::combinationTaken, "xfwm4"}, false,
         "Inactive: Super+Tab is taken by another program (xfwm4)"},
        {"modifier", {Cause::modifierTaken, "IceWM"}, false,
         "Inactive: the Super key is held by another program (IceWM), so Super+Tab never reaches Quorvex"},
        {"wayland", {Cause::waylandSession, ""}, true,
         "Inactive: this is a Wayland session, where Quorvex cannot see other programs' keys"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sources of failure are cleared first, so each round has exactly one. A refusal at
        // creation applies whatever the modifier; one in `taken` applies to Super alone.
        sim.keyboard.taken.clear();
        sim.keyboard.createFailure = {};
        if (c.refusedAtCreation)
            sim.keyboard.createFailure = c.failure;
        else
            sim.keyboard.taken[superMask] = c.failure;
        // Stored anew in every round before open(), so the key in use is the one whose mask is
        // marked as taken.
        sim.settings.values["modifierKey"] = "Command";
        ASSERT_NO_FATAL_FAILURE(open());
        appState->startMonitoring();
        settle();
        // Monitoring was asked for and refused. That wish is remembered, which the part after the
        // loop depends on.
        ASSERT_FALSE(appState->keyboardMonitor().isEnabled.get());
        EXPECT_EQ(text("statusLabel"), c.shown);
        EXPECT_EQ(text("monitorButton"), "Start");
        // The line includes a name supplied by another program, so as plain text any < or & in it
        // is shown as it is and not read as markup.
        EXPECT_EQ(item("statusLabel")->property("textFormat").toInt(), 0 /* Text.PlainText */);
    }

    // Super+Tab taken: Ctrl chosen in the picker is active at once.
    sim.keyboard.createFailure = {};
    // Only Super is refused now, so moving to Ctrl is enough to get a tap, with no press on Start.
    sim.keyboard.taken = {{superMask, {Cause::combinationTaken, "xfwm4"}}};
    ASSERT_NO_FATAL_FAILURE(open());
    appState->startMonitoring();
    settle();
    click(item("segmentControl"));
    EXPECT_TRUE(appState->keyboardMonitor().isEnabled.get());
    EXPECT_EQ(text("statusLabel"), "Active");

    // Taken as well: the line names the key now chosen, never the old one.
    sim.keyboard.taken[modifierkey::flagMask(ModifierKey::option)] = {Cause::combinationTaken, "xfwm4"};
    // The move goes from a working key to a refused one, so the tap held for Ctrl must be given up
    // and not kept running under the new name.
    click(item("segmentOption"));
    EXPECT_FALSE(appState->keyboardMonitor().isEnabled.get());
    EXPECT_EQ(text("statusLabel"), "Inactive: Alt+Tab is taken by another program (xfwm4)");

    // Stopped by the user: choosing a key does not start it behind their back.
    click(item("segmentControl"));
    ASSERT_TRUE(appState->keyboardMonitor().isEnabled.get());
    click(item("monitorButton"));
    click(item("segmentCommand"));
    // Super is still marked as taken at this point, but after Stop no tap is attempted. The status
    // is therefore a bare "Inactive" with no cause, unlike after a refused start.
    EXPECT_FALSE(appState->keyboardMonitor().isEnabled.get());
    EXPECT_EQ(text("statusLabel"), "Inactive");
}

// With the keys taken, the first screen (no scrolling, default size) says
// that the switcher is off, why (the combination and who may hold it) and
// what to do: each free modifier as a button, Start, what Ctrl+Tab costs,
// how to free the keys; keyboard access is not green meanwhile.
TEST_F(SettingsFixture, SwitcherOffIsSaidFirstWithWhyAndWhatToDo)
{
    using Cause = platform::TapFailure::Cause;
    // Masks for the two modifiers that the cases mark as taken; Ctrl is free in both.
    const std::uint64_t superMask = modifierkey::flagMask(ModifierKey::command);
    const std::uint64_t altMask = modifierkey::flagMask(ModifierKey::option);
    // `offers` follows from `taken`: with Super alone refused, Alt and Ctrl are both offered; with
    // Alt refused too, only Ctrl is left. The chosen key itself is never among them.
    const struct {
        const char* name;
        std::map<std::uint64_t, platform::TapFailure> taken;
        const char* reason;
        QStringList offers;
        const char* howToFree; // its first line
        const char* shot;
    } cases[] = {
        {"bspwm with sxhkd",
         {{superMask, {Cause::combinationTaken, "bspwm", {"sxhkd"}}}},
         "Super+Tab is already used by another program, most likely the hotkey daemon sxhkd, or your window manager, "
         "bspwm.",
         {"Use Alt+Tab", "Use Ctrl+Tab"},
         "sxhkd: Remove the super + Tab binding from ~/.config/sxhkd/sxhkdrc, then run pkill -USR1 -x sxhkd to "
         "reload it.",
         "settings-off-bspwm.png"},
        {"xfwm4",
         {{superMask, {Cause::combinationTaken, "Xfwm4"}}, {altMask, {Cause::combinationTaken, "Xfwm4"}}},
         "Super+Tab is already used by another program, most likely your window manager, Xfwm4.",
         {"Use Ctrl+Tab"},
         "Xfwm4: Choose Ctrl in the settings, or clear \"Switch window for same application\" (Super+Tab) under "
         "Settings, Window Manager, Keyboard.",
         "settings-off-xfwm4.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.keyboard.taken = c.taken;
        sim.settings.values["modifierKey"] = "Command";
        ASSERT_NO_FATAL_FAILURE(open());
        appState->startMonitoring();
        settle();
        ASSERT_FALSE(appState->keyboardMonitor().isEnabled.get());

        EXPECT_EQ(text("offTitle"), "The switcher is off");
        EXPECT_EQ(text("offReason"), c.reason);
        // Compared as a list, so the order of the buttons counts as well as their titles.
        QStringList offers;
        for (QQuickItem* button : visibleItems("useModifierButton"))
            offers << button->property("text").toString();
        EXPECT_EQ(offers, c.offers);
        EXPECT_EQ(text("ctrlTabCost"),
                  "Ctrl+Tab is also how browsers and editors move to their next tab: while Quorvex switches with it, "
                  "they no longer get it.");
        // section() with 0, 0 cuts out the text before the first line break, so further lines of
        // advice may follow without affecting this check.
        EXPECT_EQ(text("howToFree").section(QLatin1Char('\n'), 0, 0), c.howToFree);
        EXPECT_EQ(item("offReason")->property("textFormat").toInt(), 0 /* Text.PlainText */);
        EXPECT_EQ(item("howToFree")->property("textFormat").toInt(), 0 /* Text.PlainText */);

        // All of it on the first screen, the body not scrolled.
        EXPECT_EQ(item("body")->property("contentY").toReal(), 0);
        // item() is used for the pieces that exist once; the offer buttons share a name and vary
        // in number, so they are added from the visible ones.
        std::vector<QQuickItem*> shown{item("offTitle"), item("offReason"), item("offStartButton"),
                                       item("ctrlTabCost"), item("howToFree")};
        for (QQuickItem* button : visibleItems("useModifierButton"))
            shown.push_back(button);
        for (QQuickItem* piece : shown) {
            EXPECT_TRUE(piece->isVisible()) << piece->objectName().toStdString();
            // The header stays put above the scrolling body, so a piece that began higher up would
            // be partly covered by it; the next check is for the lower edge of the window.
            EXPECT_GE(sceneRect(piece).top(), sceneRect(item("header")).bottom()) << piece->objectName().toStdString();
            EXPECT_LE(sceneRect(piece).bottom(), window->height()) << piece->objectName().toStdString();
        }

        QQuickItem* keyboardRow = item("keyboardAccessRow");
        EXPECT_TRUE(item("statusIcon", keyboardRow)->property("source").toString().endsWith(
            "icons/xmark.circle.fill.svg"));
        // The red icon here comes from the keys not being held, so the detail says that and does
        // not name a missing extension or a Wayland session.
        EXPECT_EQ(text("permissionDetail", keyboardRow), "Not in use while the switcher is off.");
        EXPECT_TRUE(grab().save(QDir(QStringLiteral(QUORVEX_SHOT_DIR)).filePath(QString::fromUtf8(c.shot))));
    }

    // One click on the offer: on, the notice gone, keyboard access green.
    click(visibleItems("useModifierButton").back());
    // This continues from the last round, where Ctrl was the only offer, so back() is its button.
    // The one click both changes the key and gets the tap.
    EXPECT_TRUE(appState->keyboardMonitor().isEnabled.get());
    EXPECT_EQ(appState->modifierKey(), ModifierKey::control);
    EXPECT_FALSE(item("offNotice")->isVisible());
    EXPECT_TRUE(item("statusIcon", item("keyboardAccessRow"))->property("source").toString().endsWith(
        "icons/checkmark.circle.fill.svg"));
    EXPECT_TRUE(visibleItems("fixButton", item("keyboardAccessRow")).empty());
}

// Off without a refusal (stopped, or not yet started): said just as plainly,
// and Start at the top starts it; nothing about Ctrl+Tab when it is not offered.
TEST_F(SettingsFixture, StoppedSwitcherSaysSoAtTheTopAndStartsFromThere)
{
    // open() does not start monitoring, so this is the state before the first start. Option is
    // stored, hence "Alt+Tab" in the reason.
    sim.settings.values["modifierKey"] = "Option";
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_TRUE(item("offNotice")->isVisible());
    EXPECT_EQ(text("offReason"), "It is stopped. Press Start to switch windows with Alt+Tab again.");
    EXPECT_TRUE(visibleItems("useModifierButton").empty());
    // The cost of Ctrl+Tab is explained only next to an offer of it; with no refusal there are no
    // offers, so the explanation is hidden too.
    EXPECT_TRUE(visibleItems("ctrlTabCost").empty());
    click(item("offStartButton"));
    EXPECT_TRUE(appState->keyboardMonitor().isEnabled.get());
    EXPECT_FALSE(item("offNotice")->isVisible());
    EXPECT_EQ(text("statusLabel"), "Active");

    // Stopped from the status row: the notice is back at once.
    click(item("monitorButton"));
    // Stop came from the other button, in the status row, so the notice has to follow the monitor
    // and not its own Start button.
    EXPECT_TRUE(item("offNotice")->isVisible());
}

// --- Window -----------------------------------------------------------------

// An ordinary window: it comes to the front when opened, but others may
// cover it; and it carries Quorvex's icon for the taskbar and title bar.
TEST_F(SettingsFixture, WindowIsAFixedOrdinaryTitledWindowWithQuorvexIcon)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_FALSE(window->icon().isNull());
    // Fails only when the icon lists no sizes and also yields no 32 by 32 pixmap. A scalable icon
    // may list none and still draw, and that is enough.
    EXPECT_FALSE(window->icon().availableSizes().isEmpty() && window->icon().pixmap(32, 32).isNull());
    EXPECT_EQ(window->title(), "Quorvex Settings");
    EXPECT_EQ(window->size(), QSize(420, 600));
    // Minimum and maximum both equal the size, which is what keeps the window from being resized.
    EXPECT_EQ(window->minimumSize(), QSize(420, 600));
    EXPECT_EQ(window->maximumSize(), QSize(420, 600));
    const Qt::WindowFlags flags = window->flags();
    // The whole type field is compared because types such as Qt::Dialog and Qt::Tool include the
    // Qt::Window bit; testing that bit alone would accept them.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::FramelessWindowHint);

    EXPECT_EQ(text("titleLabel"), "Quorvex");
    EXPECT_TRUE(item("titleLabel")->property("font").value<QFont>().bold());
    EXPECT_EQ(text("versionLabel"), "Version 9.8.7");
}

TEST_F(SettingsFixture, HeaderStaysWhileTheBodyScrollsWithAVisibleBar)
{
    ASSERT_NO_FATAL_FAILURE(open());
    QQuickItem* body = item("body");
    // What does not fit in the visible part, and so also the largest contentY. If it were 0 the
    // checks below would pass or fail without saying anything about scrolling.
    const qreal overflow = body->property("contentHeight").toReal() - body->height();
    ASSERT_GT(overflow, 0) << "the sections fit; nothing to scroll";
    EXPECT_EQ(item("scrollBar")->property("policy").toInt(), 2 /* ScrollBar.AlwaysOn */);

    const QRect headerBefore = sceneRect(item("header"));
    const QRect statusBefore = sceneRect(item("statusLabel"));
    body->setProperty("contentY", overflow);
    settle();
    // The header's whole rectangle must be unchanged, while the status label, which lies in the
    // scrolled content, must have moved up.
    EXPECT_EQ(sceneRect(item("header")), headerBefore);
    EXPECT_LT(sceneRect(item("statusLabel")).y(), statusBefore.y());
    // The last section comes fully into the window.
    EXPECT_LE(sceneRect(item("monitorButton")).bottom(), window->height());
}

TEST_F(SettingsFixture, DrawsTintedHeaderIconAndColouredPermissionIcons)
{
    // Only keyboard access is refused, so a single picture holds one red and one green icon to
    // compare.
    sim.permissions.accessibilityTrusted = false;
    ASSERT_NO_FATAL_FAILURE(open());
    // Running, so that nothing sits above the sections.
    appState->startMonitoring();
    settle();
    const QImage shot = grab();
    ASSERT_FALSE(shot.isNull());
    const QString path = QDir(QStringLiteral(QUORVEX_SHOT_DIR)).filePath(QStringLiteral("settings-window.png"));
    EXPECT_TRUE(shot.save(path)) << path.toStdString();

    const QColor accent = item("settingsView")->property("accentColor").value<QColor>();
    EXPECT_EQ(accent, QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight));
    // A tenth of the header icon's box is the accent colour: the stencil took the tint.
    const QRect iconBox = sceneRect(item("headerIcon"));
    // The threshold grows with the icon: a box of 40 by 40 needs more than 160 pixels close to the
    // accent. An icon drawn in its own colours would stay below it unless they happened to
    // resemble the accent.
    EXPECT_GT(pixelsNear(shot, iconBox, accent), iconBox.width() * iconBox.height() / 10);
    EXPECT_GT(pixelsNear(shot, sceneRect(item("statusIcon", item("keyboardAccessRow"))), QColor("#ff3b30")), 50);
    EXPECT_GT(pixelsNear(shot, sceneRect(item("statusIcon", item("windowPicturesRow"))), QColor("#34c759")), 50);

    // The lower half, for looking at the status row, stopped.
    appState->stopMonitoring();
    // Stopping brings back the notice above the sections and makes the content taller, so the
    // layout has to settle before the scroll distance is computed from contentHeight.
    settle();
    QQuickItem* body = item("body");
    body->setProperty("contentY", body->property("contentHeight").toReal() - body->height());
    settle();
    const QImage scrolled = grab();
    // The dot is 8 by 8, a box of 64 pixels, so more than 20 red ones show it was drawn in the
    // stopped colour and scrolled into view, with allowance for blended edges.
    EXPECT_GT(pixelsNear(scrolled, sceneRect(item("statusDot")), QColor("#ff3b30")), 20);
    EXPECT_TRUE(scrolled.save(QDir(QStringLiteral(QUORVEX_SHOT_DIR)).filePath(QStringLiteral("settings-window-scrolled.png"))));
}
