// The About box beside the settings window: the box stays up and the window
// still takes the user's input.
#include "Sources/QuorvexApp/AppDelegate.h"
#include "platform/sim/SimDesktop.h"

#include <QApplication>
#include <QMessageBox>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Opens the settings window through the delegate on a simulated desktop, then the About box, and
// sends one click to the middle of the settings window. An event filter on that window counts the
// press, so a box that blocked it would leave the count at zero. The box must still be visible
// after the click.
class NoHints : public platform::PanelWindowHints {
public:
    void prepare(QWindow&, double) override {}
};

class MouseCounter : public QObject {
public:
    int presses = 0;

protected:
    // Returning false passes the event on, so counting does not change what the window receives.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

QMessageBox* aboutBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

TEST(AboutBox, TheSettingsWindowStillTakesInputWhileItIsOpen)
{
    platform::sim::SimDesktop sim;
    NoHints hints;
    const platform::Desktop desktop = sim.desktop();
    AppDelegate delegate(desktop, hints);
    delegate.showSettings();
    QQuickWindow* settings = delegate.settingsWindow();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));

    delegate.showAbout();
    QMessageBox* box = aboutBox();
    ASSERT_NE(box, nullptr);
    // A box opened as modal would be reported here, before any click is tried.
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);

    MouseCounter counter;
    settings->installEventFilter(&counter);
    QTest::mouseClick(settings, Qt::LeftButton, {}, QPoint(settings->width() / 2, settings->height() / 2));
    EXPECT_EQ(counter.presses, 1) << "the click was kept from the settings window";
    EXPECT_TRUE(box->isVisible());
    box->close();
}
