// A settings window for an AppState on the simulated desktop, with helpers
// to find its items by name and click them like a user.
#pragma once

#include "Sources/AppState/AppState.h"
#include "platform/sim/SimDesktop.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

class SettingsFixture : public ::testing::Test {
protected:
    // Every test has its own XDG config folder, where the login entry goes.
    void SetUp() override;
    void TearDown() override;

    // Builds the AppState (which reads the store and checks permissions) and
    // shows its settings window.
    void open();
    // The window again, as a new "Settings..." would build it.
    void reopen();

    QQuickItem* item(const QString& objectName, QQuickItem* under = nullptr) const;
    // Every visible item of that name.
    std::vector<QQuickItem*> visibleItems(const QString& objectName, QQuickItem* under = nullptr) const;
    QString text(const QString& objectName, QQuickItem* under = nullptr) const;
    // The text of every visible item, one per line: what a person can read.
    QString allTexts() const;
    // Scrolls the item into view and clicks its centre with the mouse.
    void click(QQuickItem* target);
    // Lets bindings and the scene catch up.
    void settle();
    QImage grab();

    QTemporaryDir configHome;
    QString autostartFile() const { return configHome.filePath(QStringLiteral("autostart/quorvex.desktop")); }
    // Times the permission rows' button asked for the help page.
    int helpOpened = 0;

    platform::sim::SimDesktop sim;
    // A store of the test's own (a real file) in place of the simulated one;
    // set before open().
    platform::SettingsStore* store = nullptr;
    std::unique_ptr<AppState> appState;
    // Declared after the state: the window goes first.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};
