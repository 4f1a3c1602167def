// The launch alert's exact texts and buttons, and the shipped help page.
#include "Sources/QuorvexApp/HelpPage.h"
#include "Sources/QuorvexApp/LaunchAlert.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(LaunchAlert, TextsButtonsAndStyle)
{
    const QString location = QStringLiteral("/opt/<b>odd</b> path/quorvex");
    auto box = launchalert::make(location);
    EXPECT_EQ(box->text(), QStringLiteral("Accessibility Permission Required"));
    EXPECT_EQ(box->informativeText(),
              QString::fromUtf8("Quorvex needs Accessibility permission to work.\n\n"
                                "1. Open System Settings \u2192 Privacy & Security \u2192 Accessibility\n"
                                "2. Remove Quorvex from the list (if present)\n"
                                "3. Click + and add Quorvex again\n"
                                "4. Make sure the toggle is ON\n"
                                "5. Quit and restart Quorvex\n\n"
                                "App location: /opt/<b>odd</b> path/quorvex"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->textFormat(), Qt::PlainText) << "a path is never markup";

    const auto buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 2);
    QStringList texts;
    for (auto* b : buttons)
        texts << b->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Open Settings")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Quit")));
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Open Settings"));
    EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("Quit"));
}

TEST(HelpPage, ShippedAndExplainsBothConditions)
{
    const QString path = helppage::path();
    ASSERT_FALSE(path.isEmpty());
    QFile page(path);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    for (const char* needle : {"X11", "XInput2", "Wayland", "Composite", "Render"})
        EXPECT_TRUE(html.contains(QLatin1String(needle))) << needle;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
