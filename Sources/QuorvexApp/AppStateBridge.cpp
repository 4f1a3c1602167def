// Mirrors AppState's settings and flags as QML properties and forwards the
// settings window's actions.
#include "Sources/QuorvexApp/AppStateBridge.h"

#include "Sources/AppState/AppState.h"
#include "Sources/KeyboardMonitor/TapFailureText.h"
#include "Sources/QuorvexApp/KeysSituation.h"
#include "Sources/QuorvexApp/KeysText.h"
#include "Sources/QuorvexApp/ProblemText.h"
#include "Sources/QuorvexApp/UsageText.h"
#include "platform/Log.h"

#include <QMetaObject>
#include <QVariantMap>

#include <cctype>

namespace {
QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

AppStateBridge::AppStateBridge(AppState& appState, std::function<void()> openHelp, AutostartEntry autostart,
                               loginstart::Answer loginStart, QObject* parent)
    : QObject(parent),
      appState_(appState),
      openHelp_(std::move(openHelp)),
      autostart_(std::move(autostart)),
      loginStart_(std::move(loginStart))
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
        Q_EMIT keyboardWorksChanged();
    }));
    subscriptions_.push_back(appState_.hasScreenCapturePermission.onDidSet([this](const bool&) {
        Q_EMIT hasScreenCapturePermissionChanged();
    }));
    // The monitor's flag is not part of AppState's own notification; the
    // status follows it at once anyway. Trying other modifiers waits for the
    // next turn, out of the monitor's own announcement.
    const auto monitorChanged = [this] {
        Q_EMIT isMonitoringChanged();
        Q_EMIT keyboardWorksChanged();
        queueRefresh();
    };
    subscriptions_.push_back(
        appState_.keyboardMonitor().isEnabled.onDidSet([monitorChanged](const bool&) { monitorChanged(); }));
    subscriptions_.push_back(appState_.keyboardMonitor().tapFailure.onDidSet(
        [monitorChanged](const platform::TapFailure&) { monitorChanged(); }));
    // What the top of the window says names the modifier.
    subscriptions_.push_back(appState_.modifierKeyProperty().onDidSet([this](const ModifierKey&) { queueRefresh(); }));
    refreshSituation();
}

void AppStateBridge::queueRefresh()
{
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { refreshSituation(); }, Qt::QueuedConnection);
}

void AppStateBridge::refreshSituation()
{
    refreshQueued_ = false;
    offReason_.clear();
    offOffers_.clear();
    ctrlTabCost_.clear();
    howToFree_.clear();
    auto& monitor = appState_.keyboardMonitor();
    if (!monitor.isEnabled.get()) {
        const platform::TapFailure failure = monitor.tapFailure.get();
        const QString tried = keystext::combination(monitor.activeModifier());
        if (!failure) {
            offReason_ = QStringLiteral("It is stopped. Press Start to switch windows with ") + tried
                + QStringLiteral(" again.");
        } else {
            keysituation::Situation situation = keysituation::of(monitor);
            if (keysituation::keysRefused(situation.cause)) {
                // Tried again now, so that a daemon started or a window
                // manager changed since the failure is named.
                if (const platform::TapFailure now = monitor.probe(monitor.activeModifier()); now) {
                    situation.holder = QString::fromStdString(now.holder);
                    situation.hotkeyDaemons.clear();
                    for (const std::string& daemon : now.hotkeyDaemons)
                        situation.hotkeyDaemons << QString::fromStdString(daemon);
                }
                offReason_ = keystext::reason(situation);
                for (ModifierKey key : situation.freeModifiers) {
                    offOffers_.append(QVariantMap{
                        {QStringLiteral("key"), toQString(modifierkey::rawValue(key))},
                        {QStringLiteral("label"), QStringLiteral("Use ") + keystext::combination(key)}});
                }
                ctrlTabCost_ = keystext::ctrlTabCost(situation);
                howToFree_ = keystext::howToFree(situation);
                if (howToFree_.isEmpty())
                    howToFree_ = keystext::freeThenStart(situation);
            } else {
                std::string why = tapfailure::describe(failure, monitor.activeModifier());
                if (!why.empty())
                    why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
                offReason_ = QString::fromStdString(why) + QLatin1Char('.');
            }
        }
    }
    Q_EMIT isMonitoringChanged();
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

bool AppStateBridge::keyboardWorks() const
{
    return hasAccessibilityPermission() && isMonitoring();
}

QString AppStateBridge::keyboardAccessDetail() const
{
    const QString problem = problemtext::keyboardAccess(appState_.keyboardAccessProblem());
    if (!problem.isEmpty() || keyboardWorks())
        return problem;
    return QStringLiteral("Not in use while the switcher is off.");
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
    return loginStart_.autostartRuns && autostart_.isEnabled();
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
    // An entry nobody reads would only show "on" for nothing.
    if (value && !loginStart_.autostartRuns) {
        Q_EMIT startsAtLoginChanged();
        return;
    }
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
