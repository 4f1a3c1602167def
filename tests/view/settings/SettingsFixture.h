// A settings window for an AppState on the simulated desktop, with helpers
// to find its items by name and click them like a user.
#pragma once

#include "Sources/AppState/AppState.h"
#include "platform/sim/SimDesktop.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

class SettingsFixture : public ::testing::Test {
protected:
    // Builds the AppState (which reads the store and checks permissions) and
    // shows its settings window.
    void open();

    QQuickItem* item(const QString& objectName, QQuickItem* under = nullptr) const;
    // Every visible item of that name.
    std::vector<QQuickItem*> visibleItems(const QString& objectName, QQuickItem* under = nullptr) const;
    QString text(const QString& objectName, QQuickItem* under = nullptr) const;
    // Scrolls the item into view and clicks its centre with the mouse.
    void click(QQuickItem* target);
    // Lets bindings and the scene catch up.
    void settle();
    QImage grab();

    platform::sim::SimDesktop sim;
    std::unique_ptr<AppState> appState;
    // Declared after the state: the window goes first.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};
