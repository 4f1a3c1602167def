// The launch alert's texts and buttons.
#include "Sources/QuorvexApp/LaunchAlert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace launchalert {

QString informativeText(const QString& appLocation)
{
    return QStringLiteral("Quorvex needs Accessibility permission to work.\n\n"
                          "1. Open System Settings \u2192 Privacy & Security \u2192 Accessibility\n"
                          "2. Remove Quorvex from the list (if present)\n"
                          "3. Click + and add Quorvex again\n"
                          "4. Make sure the toggle is ON\n"
                          "5. Quit and restart Quorvex\n\n"
                          "App location: ")
        + appLocation;
}

std::unique_ptr<QMessageBox> make(const QString& appLocation)
{
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Quorvex"));
    // The path comes from the file system; it must never be read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Accessibility Permission Required"));
    box->setInformativeText(informativeText(appLocation));
    auto* open = box->addButton(QStringLiteral("Open Settings"), QMessageBox::AcceptRole);
    auto* quit = box->addButton(QStringLiteral("Quit"), QMessageBox::RejectRole);
    box->setDefaultButton(open);
    box->setEscapeButton(quit);
    return box;
}

bool run(const QString& appLocation)
{
    auto box = make(appLocation);
    box->exec();
    return box->clickedButton() && box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
}

} // namespace launchalert
