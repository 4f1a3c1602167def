// The launch alert's texts and buttons.
#include "Sources/QuorvexApp/LaunchAlert.h"

#include "Sources/QuorvexApp/KeysText.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QVariant>

namespace launchalert {

namespace {

// Key of the dynamic property that ties make() to choiceOf(): make() stores a ModifierKey under it
// as an int, choiceOf() reads it back. Only the "Use ..." buttons carry it, so its presence alone
// tells them from the other two.
const char* const modifierProperty = "quorvexModifier";

// The name arrives as a string_view, which need not end in a null character, so its length is
// passed along instead of letting Qt search for the end.
QString keyName(ModifierKey key)
{
    const std::string_view name = modifierkey::keyName(key);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

using keystext::combination;

// Why, what to do, what Ctrl+Tab costs and how to free the keys, in
// paragraphs.
QString keysTakenText(const Situation& s)
{
    // The order is the reading order: the cause first, then the remedies.
    QStringList paragraphs{keystext::reason(s), keystext::whatToDo(s), keystext::ctrlTabCost(s),
                           keystext::howToFree(s)};
    // A part with nothing to say is an empty string, and QString() compares equal to it. Without
    // this step the join would leave a run of blank lines: with only the first two parts filled,
    // the text would end in four newlines.
    paragraphs.removeAll(QString());
    return paragraphs.join(QStringLiteral("\n\n"));
}

} // namespace

QString messageText(const Situation& s)
{
    // No default label, so a compiler that warns about unhandled enumerators can point here when a
    // Cause is added.
    switch (s.cause) {
    case Cause::combinationTaken:
        return combination(s.modifier) + QStringLiteral(" is already in use");
    case Cause::modifierTaken:
        return QStringLiteral("The ") + keyName(s.modifier) + QStringLiteral(" key is already in use");
    case Cause::noXInput2:
        return QStringLiteral("Quorvex cannot see the keyboard");
    case Cause::waylandSession:
        return QStringLiteral("Quorvex cannot work in a Wayland session");
    case Cause::noDisplay:
        return QStringLiteral("Quorvex cannot reach the X server");
    // Both causes share this headline; informativeText() tells them apart.
    case Cause::compositorSilent:
    case Cause::compositorUnreachable:
        return QStringLiteral("Quorvex cannot reach sway");
    case Cause::unknown:
        break;
    }
    // Reached for Cause::unknown: it names the combination and claims no reason.
    return QStringLiteral("Quorvex could not take ") + combination(s.modifier);
}

QString informativeText(const Situation& s)
{
    switch (s.cause) {
    case Cause::combinationTaken:
    case Cause::modifierTaken:
        return keysTakenText(s);
    case Cause::noXInput2:
        return QStringLiteral("The X server lacks the XInput 2 extension, which Quorvex needs to see the keys "
                              "of other programs. Every current X server has it: start Quorvex on a standard "
                              "X server.");
    case Cause::waylandSession:
        return QStringLiteral("This is a Wayland session, which hides other programs' keys from Quorvex. "
                              "Log out and choose an X11 (Xorg) session on the login screen.");
    case Cause::noDisplay:
        return QStringLiteral("No X11 display could be opened: DISPLAY is unset or no X server answers there.");
    case Cause::compositorUnreachable:
        return QStringLiteral("Quorvex binds its keys through sway's IPC socket (SWAYSOCK), and that socket "
                              "refuses the connection or is not there: it belongs to a sway that has ended or "
                              "to another session. Start Quorvex from within sway (exec quorvex in sway's "
                              "configuration), so that it finds the running sway's socket.");
    case Cause::compositorSilent:
        return QStringLiteral("Quorvex binds its keys through sway's IPC socket (SWAYSOCK), and sway does not "
                              "answer there. Start Quorvex from within sway (exec quorvex in sway's "
                              "configuration), so that it finds the running sway's socket.");
    case Cause::unknown:
        break;
    }
    // With the cause unknown there is no holder to name, so keystext::reason() and howToFree() are
    // left out and a plain statement of the refusal takes their place.
    QStringList paragraphs{QStringLiteral("The X server refused ") + combination(s.modifier) + QLatin1Char('.'),
                           keystext::whatToDo(s), keystext::ctrlTabCost(s)};
    paragraphs.removeAll(QString());
    return paragraphs.join(QStringLiteral("\n\n"));
}

// The box has no parent, so the caller's unique_ptr is its sole owner. The buttons belong to the
// box and go with it.
std::unique_ptr<QMessageBox> make(const Situation& s)
{
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Quorvex"));
    // The holder's name comes from another program: never markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(messageText(s));
    box->setInformativeText(informativeText(s));
    // Stays null when freeModifiers is empty, which decides the default button below.
    QPushButton* first = nullptr;
    for (ModifierKey key : s.freeModifiers) {
        auto* use = box->addButton(QStringLiteral("Use ") + combination(key), QMessageBox::ActionRole);
        // Stored as a plain int, so choiceOf() can use toInt() and cast back.
        use->setProperty(modifierProperty, static_cast<int>(key));
        if (!first)
            first = use;
    }
    auto* open = box->addButton(QStringLiteral("Open Settings"), QMessageBox::AcceptRole);
    auto* quit = box->addButton(QStringLiteral("Quit"), QMessageBox::RejectRole);
    // Enter takes the first free modifier. With two free ones that is the first of two "Use ..."
    // buttons; with none it is "Open Settings".
    box->setDefaultButton(first ? first : open);
    // Escape, or closing the window, then counts as a click on "Quit".
    box->setEscapeButton(quit);
    return box;
}

Choice choiceOf(const QMessageBox& box)
{
    // Null while no button has been clicked; the default Choice, quit, is returned then.
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return {};
    // An invalid QVariant means the property was never set. Validity is tested, not the value,
    // because a modifier whose number is 0 must still count.
    const QVariant modifier = clicked->property(modifierProperty);
    if (modifier.isValid())
        return {Choice::Kind::useModifier, static_cast<ModifierKey>(modifier.toInt())};
    if (box.buttonRole(clicked) == QMessageBox::AcceptRole)
        return {Choice::Kind::openSettings};
    // What remains is "Quit", the default kind.
    return {};
}

Choice run(const Situation& situation)
{
    auto box = make(situation);
    // The result of exec() is not used, since for custom buttons it does not say which one was
    // clicked. The box must stay alive until choiceOf() has asked it.
    box->exec();
    return choiceOf(*box);
}

} // namespace launchalert
