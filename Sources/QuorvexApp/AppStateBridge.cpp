// Mirrors AppState's settings and flags as QML properties and forwards the
// settings window's actions.
#include "Sources/QuorvexApp/AppStateBridge.h"

#include "Sources/AppState/AppState.h"
#include "Sources/KeyboardMonitor/TapFailureText.h"
#include "Sources/QuorvexApp/ProblemText.h"
#include "Sources/QuorvexApp/UsageText.h"
#include "platform/Log.h"

#include <QVariantMap>

namespace {
QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

AppStateBridge::AppStateBridge(AppState& appState, std::function<void()> openHelp, AutostartEntry autostart,
                               QObject* parent)
    : QObject(parent), appState_(appState), openHelp_(std::move(openHelp)), autostart_(std::move(autostart))
{
    // After the value is stored, so a binding re-reading it sees the new one;
    // every assignment is announced, also of the same value, so a control
    // that moved on its own is always pulled back to the state. AppState
    // wrote the value before these run, so the error line is current too.
    subscriptions_.push_back(appState_.modifierKeyProperty().onDidSet([this](const ModifierKey&) {
        Q_EMIT modifierKeyChanged();
        Q_EMIT settingsErrorChanged();
    }));
    subscriptions_.push_back(appState_.includeOtherSpacesProperty().onDidSet([this](const bool&) {
        Q_EMIT includeOtherSpacesChanged();
        Q_EMIT settingsErrorChanged();
    }));
    subscriptions_.push_back(appState_.includeOtherScreensProperty().onDidSet([this](const bool&) {
        Q_EMIT includeOtherScreensChanged();
        Q_EMIT settingsErrorChanged();
    }));
    subscriptions_.push_back(appState_.hasAccessibilityPermission.onDidSet([this](const bool&) {
        Q_EMIT hasAccessibilityPermissionChanged();
    }));
    subscriptions_.push_back(appState_.hasScreenCapturePermission.onDidSet([this](const bool&) {
        Q_EMIT hasScreenCapturePermissionChanged();
    }));
    // The monitor's flag is not part of AppState's own notification; the
    // status row follows it at once anyway.
    subscriptions_.push_back(appState_.keyboardMonitor().isEnabled.onDidSet([this](const bool&) {
        Q_EMIT isMonitoringChanged();
    }));
    subscriptions_.push_back(appState_.keyboardMonitor().tapFailure.onDidSet([this](const platform::TapFailure&) {
        Q_EMIT isMonitoringChanged();
    }));
}

AppStateBridge::~AppStateBridge() = default;

QString AppStateBridge::modifierKey() const
{
    return toQString(modifierkey::rawValue(appState_.modifierKey()));
}

void AppStateBridge::setModifierKey(const QString& rawValue)
{
    const auto key = modifierkey::fromRawValue(rawValue.toStdString());
    if (!key)
        return;
    appState_.setModifierKey(*key);
    // Not running because its keys were refused: the user picked another
    // key to get a working switcher, so it is tried at once. A tap the user
    // stopped stays stopped.
    const auto& monitor = appState_.keyboardMonitor();
    const auto cause = monitor.tapFailure.get().cause;
    const bool keysRefused = cause == platform::TapFailure::Cause::combinationTaken
        || cause == platform::TapFailure::Cause::modifierTaken;
    if (!monitor.isEnabled.get() && keysRefused)
        appState_.startMonitoring();
}

QString AppStateBridge::modifierName() const
{
    return toQString(modifierkey::keyName(appState_.modifierKey()));
}

QString AppStateBridge::shortcutCaption() const
{
    return usagetext::caption(modifierName());
}

QStringList AppStateBridge::usageLines() const
{
    return usagetext::lines(modifierName());
}

QVariantList AppStateBridge::segments() const
{
    QVariantList list;
    for (ModifierKey key : modifierkey::allCases) {
        const QString raw = toQString(modifierkey::rawValue(key));
        list.append(QVariantMap{{QStringLiteral("key"), raw},
                                {QStringLiteral("label"), toQString(modifierkey::keyName(key))}});
    }
    return list;
}

bool AppStateBridge::includeOtherSpaces() const
{
    return appState_.includeOtherSpaces();
}

void AppStateBridge::setIncludeOtherSpaces(bool value)
{
    appState_.setIncludeOtherSpaces(value);
}

bool AppStateBridge::includeOtherScreens() const
{
    return appState_.includeOtherScreens();
}

void AppStateBridge::setIncludeOtherScreens(bool value)
{
    appState_.setIncludeOtherScreens(value);
}

bool AppStateBridge::hasAccessibilityPermission() const
{
    return appState_.hasAccessibilityPermission.get();
}

bool AppStateBridge::hasScreenCapturePermission() const
{
    return appState_.hasScreenCapturePermission.get();
}

QString AppStateBridge::keyboardAccessDetail() const
{
    return problemtext::keyboardAccess(appState_.keyboardAccessProblem());
}

QString AppStateBridge::pictureAccessDetail() const
{
    return problemtext::pictureAccess(appState_.pictureAccessProblem());
}

bool AppStateBridge::isMonitoring() const
{
    return appState_.keyboardMonitor().isEnabled.get();
}

QString AppStateBridge::statusText() const
{
    if (isMonitoring())
        return QStringLiteral("Active");
    const auto& monitor = appState_.keyboardMonitor();
    const std::string why = tapfailure::describe(monitor.tapFailure.get(), monitor.activeModifier());
    if (why.empty())
        return QStringLiteral("Inactive");
    return QStringLiteral("Inactive: ") + QString::fromStdString(why);
}

bool AppStateBridge::startsAtLogin() const
{
    return autostart_.isEnabled();
}

QString AppStateBridge::settingsError() const
{
    const std::string failure = appState_.settingsWriteFailure();
    if (failure.empty())
        return {};
    return QStringLiteral("Settings could not be saved; changes last until Quorvex quits. %1.")
        .arg(QString::fromStdString(failure));
}

void AppStateBridge::setStartsAtLogin(bool value)
{
    startAtLoginError_ = autostart_.setEnabled(value);
    if (!startAtLoginError_.isEmpty())
        platform::logLine("[Quorvex] Start at login not changed: " + startAtLoginError_.toStdString());
    // Announced either way: a switch that moved on its own goes back to the file.
    Q_EMIT startsAtLoginChanged();
}

void AppStateBridge::requestPermissions()
{
    appState_.requestPermissions();
    if (openHelp_)
        openHelp_();
}

void AppStateBridge::toggleMonitoring()
{
    if (appState_.keyboardMonitor().isEnabled.get())
        appState_.stopMonitoring();
    else
        appState_.startMonitoring();
}
