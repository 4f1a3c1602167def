// The settings window against the central state: every control shows the
// state, every action reaches it, and nothing is kept in the view.
#include "tests/view/settings/SettingsFixture.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QImage>
#include <QQuickWindow>

#include <algorithm>

namespace {

int writesOf(const platform::sim::SimSettingsStore& store, const std::string& key)
{
    return static_cast<int>(std::count_if(store.writes.begin(), store.writes.end(),
                                          [&](const auto& write) { return write.first == key; }));
}

// How many pixels of `area` are close to `colour`.
int pixelsNear(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24
                && std::abs(c.blue() - colour.blue()) < 24)
                ++count;
        }
    }
    return count;
}

QRect sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

} // namespace

// --- Shortcut ---------------------------------------------------------------

TEST_F(SettingsFixture, StoredCommandSelectsCommandAndShowsItsGlyphEverywhere)
{
    sim.settings.values["modifierKey"] = "Command";
    ASSERT_NO_FATAL_FAILURE(open());

    EXPECT_FALSE(item("segmentOption")->property("selected").toBool());
    EXPECT_FALSE(item("segmentControl")->property("selected").toBool());
    EXPECT_TRUE(item("segmentCommand")->property("selected").toBool());
    // Segments in the order of the cases, each glyph, blank, name.
    EXPECT_EQ(text("segmentOption"), QString::fromUtf8("\u2325 Option"));
    EXPECT_EQ(text("segmentControl"), QString::fromUtf8("\u2303 Control"));
    EXPECT_EQ(text("segmentCommand"), QString::fromUtf8("\u2318 Command"));
    EXPECT_LT(sceneRect(item("segmentOption")).x(), sceneRect(item("segmentControl")).x());
    EXPECT_LT(sceneRect(item("segmentControl")).x(), sceneRect(item("segmentCommand")).x());
    EXPECT_EQ(item("modifierPicker")->width(), 260);

    EXPECT_EQ(text("shortcutCaption"), QString::fromUtf8("Press \u2318+Tab to switch windows"));
    EXPECT_EQ(text("usageLine1"), QString::fromUtf8("\u2022 Press <b>\u2318 Tab</b> to open window switcher"));
    EXPECT_EQ(text("usageLine2"), QString::fromUtf8("\u2022 Keep <b>\u2318</b> held and press <b>Tab</b> to cycle"));
    EXPECT_EQ(text("usageLine3"), QString::fromUtf8("\u2022 Press <b>\u2318 Shift Tab</b> to cycle backwards"));
    EXPECT_EQ(text("usageLine4"), QString::fromUtf8("\u2022 Release <b>\u2318</b> to switch to selected window"));
    EXPECT_EQ(text("usageLine5"), QString::fromUtf8("\u2022 Press <b>Esc</b> to cancel"));
    for (int line = 1; line <= 5; ++line) {
        QQuickItem* label = item(QStringLiteral("usageLine%1").arg(line));
        EXPECT_EQ(label->property("textFormat").toInt(), 4 /* Text.StyledText */) << line;
        EXPECT_FALSE(label->property("text").toString().contains(QStringLiteral("**"))) << line;
    }
}

TEST_F(SettingsFixture, ChoosingOptionAssignsItOnceAndEveryTextFollows)
{
    sim.settings.values["modifierKey"] = "Command";
    ASSERT_NO_FATAL_FAILURE(open());
    int assignments = 0;
    auto counting = appState->modifierKeyProperty().onDidSet([&](const ModifierKey&) { ++assignments; });

    click(item("segmentOption"));

    EXPECT_EQ(assignments, 1);
    EXPECT_EQ(appState->modifierKey(), ModifierKey::option);
    EXPECT_EQ(writesOf(sim.settings, "modifierKey"), 1);
    EXPECT_TRUE(item("segmentOption")->property("selected").toBool());
    EXPECT_FALSE(item("segmentCommand")->property("selected").toBool());
    EXPECT_EQ(text("shortcutCaption"), QString::fromUtf8("Press \u2325+Tab to switch windows"));
    for (int line = 1; line <= 4; ++line) {
        const QString shown = text(QStringLiteral("usageLine%1").arg(line));
        EXPECT_TRUE(shown.contains(QString::fromUtf8("<b>\u2325"))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QString::fromUtf8("\u2318"))) << shown.toStdString();
    }

    // The picker has no selection of its own: a change made elsewhere shows.
    appState->setModifierKey(ModifierKey::control);
    settle();
    EXPECT_TRUE(item("segmentControl")->property("selected").toBool());
    EXPECT_FALSE(item("segmentOption")->property("selected").toBool());
    EXPECT_EQ(text("shortcutCaption"), QString::fromUtf8("Press \u2303+Tab to switch windows"));
}

// --- Windows ----------------------------------------------------------------

TEST_F(SettingsFixture, TogglesWriteTheirSettingAndKeepFollowingTheState)
{
    sim.settings.values["includeOtherSpaces"] = true;
    sim.settings.values["includeOtherScreens"] = false;
    ASSERT_NO_FATAL_FAILURE(open());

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
        const int writesBefore = writesOf(sim.settings, c.key);

        click(toggle);
        EXPECT_EQ((appState.get()->*c.read)(), !before);
        EXPECT_EQ(writesOf(sim.settings, c.key), writesBefore + 1);
        EXPECT_EQ(sim.settings.values[c.key].asBool(), std::optional<bool>(!before));
        EXPECT_EQ(toggle->property("checked").toBool(), !before);

        // After a click the toggle is still bound to the state.
        (appState.get()->*c.write)(before);
        settle();
        EXPECT_EQ(toggle->property("checked").toBool(), before);
    }
    EXPECT_EQ(item("otherSpacesToggle")->property("text").toString(), "Include windows from other Spaces");
    EXPECT_EQ(item("otherScreensToggle")->property("text").toString(), "Include windows from other screens");
}

// --- Permissions ------------------------------------------------------------

struct PermissionCase {
    bool accessibility;
    bool screenRecording;
};

void PrintTo(const PermissionCase& c, std::ostream* os)
{
    *os << "accessibility " << c.accessibility << ", screen recording " << c.screenRecording;
}

class PermissionRows : public SettingsFixture, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(PermissionRows, ShowTheFlagsAndEveryGrantAsksOnce)
{
    const PermissionCase c = GetParam();
    sim.permissions.accessibilityTrusted = c.accessibility;
    sim.permissions.screenCaptureAllowed = c.screenRecording;
    ASSERT_NO_FATAL_FAILURE(open());

    const struct {
        const char* row;
        const char* label;
        bool granted;
    } rows[] = {{"accessibilityRow", "Accessibility", c.accessibility},
                {"screenRecordingRow", "Screen Recording", c.screenRecording}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        QQuickItem* row = item(r.row);
        EXPECT_EQ(text("permissionLabel", row), r.label);
        EXPECT_TRUE(item("statusIcon", row)->property("source").toString().endsWith(
            r.granted ? "icons/checkmark.circle.fill.svg" : "icons/xmark.circle.fill.svg"));
        EXPECT_EQ(visibleItems("grantButton", row).size(), r.granted ? 0u : 1u);
    }
    const auto grants = visibleItems("grantButton");
    EXPECT_EQ(grants.size(), std::size_t(!c.accessibility) + std::size_t(!c.screenRecording));

    // Whichever permission is missing, its button asks for both, once.
    for (QQuickItem* grant : grants) {
        const auto prompts = std::count(sim.permissions.accessibilityChecks.begin(),
                                        sim.permissions.accessibilityChecks.end(), true);
        const int requests = sim.permissions.screenCaptureRequests;
        EXPECT_EQ(text("permissionLabel", grant->parentItem()).isEmpty(), false);
        click(grant);
        EXPECT_EQ(std::count(sim.permissions.accessibilityChecks.begin(), sim.permissions.accessibilityChecks.end(),
                             true),
                  prompts + 1);
        EXPECT_EQ(sim.permissions.screenCaptureRequests, requests + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, PermissionRows,
                         ::testing::Values(PermissionCase{true, true}, PermissionCase{false, true},
                                           PermissionCase{true, false}, PermissionCase{false, false}),
                         [](const auto& info) {
                             return std::string(info.param.accessibility ? "Accessibility" : "NoAccessibility")
                                 + (info.param.screenRecording ? "ScreenRecording" : "NoScreenRecording");
                         });

TEST_F(SettingsFixture, RowsChangeOnlyWithTheRecheckAfterARequest)
{
    sim.permissions.accessibilityTrusted = false;
    ASSERT_NO_FATAL_FAILURE(open());
    QQuickItem* row = item("accessibilityRow");
    click(visibleItems("grantButton", row).at(0));

    // The user grants access in the meantime; the view does not look by itself.
    sim.permissions.accessibilityTrusted = true;
    settle();
    EXPECT_EQ(visibleItems("grantButton", row).size(), 1u);

    sim.mainQueue.advanceAndDrain(1.0);
    settle();
    EXPECT_TRUE(visibleItems("grantButton").empty());
    EXPECT_TRUE(item("statusIcon", row)->property("source").toString().endsWith("icons/checkmark.circle.fill.svg"));
}

// --- Status -----------------------------------------------------------------

struct StatusCase {
    const char* name;
    bool running;
    // A title drawn for the other state, as if the view had not caught up.
    bool staleTitle;
};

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
    ASSERT_EQ(appState->keyboardMonitor().isEnabled.get(), c.running);

    EXPECT_EQ(text("statusLabel"), c.running ? "Active" : "Inactive");
    EXPECT_EQ(text("monitorButton"), c.running ? "Stop" : "Start");
    EXPECT_EQ(item("statusDot")->property("color").value<QColor>(), QColor(c.running ? "#34c759" : "#ff3b30"));
    EXPECT_EQ(item("statusDot")->width(), 8);
    EXPECT_EQ(item("statusDot")->height(), 8);

    QQuickItem* button = item("monitorButton");
    if (c.staleTitle)
        button->setProperty("text", c.running ? "Start" : "Stop");
    const int tapsBefore = sim.keyboard.tapsCreated;
    click(button);

    EXPECT_EQ(appState->keyboardMonitor().isEnabled.get(), !c.running);
    EXPECT_EQ(sim.keyboard.liveTaps.size(), c.running ? 0u : 1u);
    EXPECT_EQ(sim.keyboard.tapsCreated, tapsBefore + (c.running ? 0 : 1));
    EXPECT_EQ(text("statusLabel"), c.running ? "Inactive" : "Active");
}

INSTANTIATE_TEST_SUITE_P(Monitor, StatusRow,
                         ::testing::Values(StatusCase{"Running", true, false}, StatusCase{"Stopped", false, false},
                                           StatusCase{"RunningTitledStart", true, true},
                                           StatusCase{"StoppedTitledStop", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Window -----------------------------------------------------------------

TEST_F(SettingsFixture, WindowIsAFixedFloatingTitledWindow)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(window->title(), "Quorvex Settings");
    EXPECT_EQ(window->size(), QSize(420, 600));
    EXPECT_EQ(window->minimumSize(), QSize(420, 600));
    EXPECT_EQ(window->maximumSize(), QSize(420, 600));
    const Qt::WindowFlags flags = window->flags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::FramelessWindowHint);

    EXPECT_EQ(text("titleLabel"), "Quorvex");
    EXPECT_TRUE(item("titleLabel")->property("font").value<QFont>().bold());
    EXPECT_EQ(text("versionLabel"), "Version 1.0.0");
}

TEST_F(SettingsFixture, HeaderStaysWhileTheBodyScrollsWithAVisibleBar)
{
    ASSERT_NO_FATAL_FAILURE(open());
    QQuickItem* body = item("body");
    const qreal overflow = body->property("contentHeight").toReal() - body->height();
    ASSERT_GT(overflow, 0) << "the sections fit; nothing to scroll";
    EXPECT_EQ(item("scrollBar")->property("policy").toInt(), 2 /* ScrollBar.AlwaysOn */);

    const QRect headerBefore = sceneRect(item("header"));
    const QRect statusBefore = sceneRect(item("statusLabel"));
    body->setProperty("contentY", overflow);
    settle();
    EXPECT_EQ(sceneRect(item("header")), headerBefore);
    EXPECT_LT(sceneRect(item("statusLabel")).y(), statusBefore.y());
    // The last section comes fully into the window.
    EXPECT_LE(sceneRect(item("monitorButton")).bottom(), window->height());
}

TEST_F(SettingsFixture, DrawsTintedHeaderIconAndColouredPermissionIcons)
{
    sim.permissions.accessibilityTrusted = false;
    ASSERT_NO_FATAL_FAILURE(open());
    const QImage shot = grab();
    ASSERT_FALSE(shot.isNull());
    const QString path = QDir(QStringLiteral(QUORVEX_SHOT_DIR)).filePath(QStringLiteral("settings-window.png"));
    EXPECT_TRUE(shot.save(path)) << path.toStdString();

    const QColor accent = item("settingsView")->property("accentColor").value<QColor>();
    EXPECT_EQ(accent, QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight));
    // A tenth of the header icon's box is the accent colour: the stencil took the tint.
    const QRect iconBox = sceneRect(item("headerIcon"));
    EXPECT_GT(pixelsNear(shot, iconBox, accent), iconBox.width() * iconBox.height() / 10);
    EXPECT_GT(pixelsNear(shot, sceneRect(item("statusIcon", item("accessibilityRow"))), QColor("#ff3b30")), 50);
    EXPECT_GT(pixelsNear(shot, sceneRect(item("statusIcon", item("screenRecordingRow"))), QColor("#34c759")), 50);

    // The lower half, for looking at the status row.
    QQuickItem* body = item("body");
    body->setProperty("contentY", body->property("contentHeight").toReal() - body->height());
    settle();
    const QImage scrolled = grab();
    EXPECT_GT(pixelsNear(scrolled, sceneRect(item("statusDot")), QColor("#ff3b30")), 20);
    EXPECT_TRUE(scrolled.save(QDir(QStringLiteral(QUORVEX_SHOT_DIR)).filePath(QStringLiteral("settings-window-scrolled.png"))));
}
