// A simulated desktop, the session state and a panel controller, with helpers
// to reach into the QML strip the controller shows.
#pragma once

#include "Sources/AppState/AppState.h"
#include "Sources/SwitcherPanel/SwitcherPanelController.h"
#include "platform/PanelWindowHints.h"
#include "platform/sim/SimDesktop.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace paneltest {

// Records each panel it is asked to prepare, and whether it was still hidden.
class RecordingHints : public platform::PanelWindowHints {
public:
    void prepare(QWindow& window, double cornerRadius) override
    {
        prepared.push_back({&window, window.isVisible(), window.handle() != nullptr, cornerRadius});
    }
    struct Call {
        QWindow* window;
        bool wasVisible;
        bool hadNativeWindow;
        double cornerRadius;
    };
    std::vector<Call> prepared;
};

inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    return QTest::qWaitFor(done, timeoutMs);
}

// Depth-first search of the visual tree by objectName.
inline QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

inline QQuickItem* findItem(QQuickItem* root, const char* name)
{
    return findItem(root, QString::fromLatin1(name));
}

class PanelFixture : public ::testing::Test {
protected:
    PanelFixture()
    {
        sim.windowServer.screenFrames = {platform::Rect{0, 0, 1440, 900}};
        appState = std::make_unique<AppState>(sim.desktop());
        controller = std::make_shared<SwitcherPanelController>(sim.mainQueue, sim.windowServer, hints);
        appState->panelController = controller;
    }

    WindowManager& windowManager() { return appState->windowManager(); }

    // A window record as a refresh makes it, with a picture of the given size
    // (none when width is 0).
    static WindowInfo window(std::int64_t id, std::string owner, std::string title = "Title",
                             int pictureWidth = 800, int pictureHeight = 600)
    {
        WindowInfo info;
        info.id = id;
        info.windowID = static_cast<std::uint32_t>(1000 + id);
        info.ownerPID = static_cast<std::int32_t>(100 + id);
        info.ownerName = std::move(owner);
        info.windowName = std::move(title);
        info.bounds = {0, 0, 800, 600};
        info.isOnScreen = true;
        if (pictureWidth > 0)
            info.thumbnail = platform::sim::makePicture(pictureWidth, pictureHeight);
        return info;
    }

    void setWindows(int count)
    {
        std::vector<WindowInfo> list;
        for (int i = 0; i < count; ++i)
            list.push_back(window(i, "App " + std::to_string(i)));
        windowManager().windows = list;
    }

    // Shows the panel and waits until its first frame is on the (offscreen) screen.
    QQuickItem* show()
    {
        controller->showPanel(*appState);
        QQuickWindow* panel = controller->panel();
        if (!panel)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel));
        return controller->view();
    }

    QQuickItem* strip() { return findItem(controller->view(), "strip"); }

    // How far the strip has scrolled from its leading end.
    double scrolled()
    {
        QQuickItem* s = strip();
        return s ? s->property("contentX").toDouble() - s->property("originX").toDouble() : 0;
    }

    // The card at `index`, or null when the strip has none there. The strip
    // makes only the cards in sight and near it.
    QQuickItem* card(int index)
    {
        QQuickItem* s = strip();
        QQuickItem* item = nullptr;
        if (!s)
            return item;
        // A list assigned just now reaches the strip before its next frame.
        QMetaObject::invokeMethod(s, "forceLayout");
        QMetaObject::invokeMethod(s, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        return item;
    }

    // A click in the middle of a card, as the window system delivers it.
    void click(QQuickItem* item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(controller->panel(), Qt::LeftButton, {}, centre.toPoint());
    }

    platform::sim::SimDesktop sim;
    RecordingHints hints;
    std::unique_ptr<AppState> appState;
    std::shared_ptr<SwitcherPanelController> controller;
};

} // namespace paneltest
