// The central state as QML sees it: one property per setting or flag the
// settings window shows, each announced on every assignment.
#pragma once

#include "Sources/QuorvexApp/AutostartEntry.h"
#include "Sources/QuorvexApp/LoginStart.h"
#include "platform/Signal.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

class AppState;

class AppStateBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window for its AppState")

    Q_PROPERTY(QString modifierKey READ modifierKey WRITE setModifierKey NOTIFY modifierKeyChanged)
    Q_PROPERTY(QString modifierName READ modifierName NOTIFY modifierKeyChanged)
    Q_PROPERTY(QString shortcutCaption READ shortcutCaption NOTIFY modifierKeyChanged)
    Q_PROPERTY(QStringList usageLines READ usageLines NOTIFY modifierKeyChanged)
    Q_PROPERTY(QVariantList segments READ segments CONSTANT)
    Q_PROPERTY(bool includeOtherSpaces READ includeOtherSpaces WRITE setIncludeOtherSpaces NOTIFY
                   includeOtherSpacesChanged)
    Q_PROPERTY(bool includeOtherScreens READ includeOtherScreens WRITE setIncludeOtherScreens NOTIFY
                   includeOtherScreensChanged)
    Q_PROPERTY(bool hasAccessibilityPermission READ hasAccessibilityPermission NOTIFY
                   hasAccessibilityPermissionChanged)
    Q_PROPERTY(bool hasScreenCapturePermission READ hasScreenCapturePermission NOTIFY
                   hasScreenCapturePermissionChanged)
    Q_PROPERTY(QString keyboardAccessDetail READ keyboardAccessDetail NOTIFY keyboardWorksChanged)
    Q_PROPERTY(QString pictureAccessDetail READ pictureAccessDetail NOTIFY hasScreenCapturePermissionChanged)
    Q_PROPERTY(bool isMonitoring READ isMonitoring NOTIFY isMonitoringChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY isMonitoringChanged)
    Q_PROPERTY(bool keyboardWorks READ keyboardWorks NOTIFY keyboardWorksChanged)
    Q_PROPERTY(QString offReason READ offReason NOTIFY isMonitoringChanged)
    Q_PROPERTY(QVariantList offOffers READ offOffers NOTIFY isMonitoringChanged)
    Q_PROPERTY(QString ctrlTabCost READ ctrlTabCost NOTIFY isMonitoringChanged)
    Q_PROPERTY(QString howToFree READ howToFree NOTIFY isMonitoringChanged)
    Q_PROPERTY(bool startsAtLogin READ startsAtLogin WRITE setStartsAtLogin NOTIFY startsAtLoginChanged)
    Q_PROPERTY(QString startAtLoginError READ startAtLoginError NOTIFY startsAtLoginChanged)
    Q_PROPERTY(bool canStartAtLogin READ canStartAtLogin CONSTANT)
    Q_PROPERTY(QString startAtLoginAdvice READ startAtLoginAdvice CONSTANT)
    Q_PROPERTY(QString settingsError READ settingsError NOTIFY settingsErrorChanged)

public:
    // `appState` must outlive the bridge. `openHelp` shows the page that says
    // how to fix a missing requirement; `autostart` is the login entry and
    // `loginStart` whether the session runs it at all.
    AppStateBridge(AppState& appState, std::function<void()> openHelp, AutostartEntry autostart,
                   loginstart::Answer loginStart = {}, QObject* parent = nullptr);
    ~AppStateBridge() override;

    // The raw value ("Option", "Control", "Command"); other text is ignored.
    QString modifierKey() const;
    void setModifierKey(const QString& rawValue);
    // "Alt", "Ctrl" or "Super".
    QString modifierName() const;
    // "Press Super+Tab to switch windows", following the modifier.
    QString shortcutCaption() const;
    // The five "How to Use" lines as styled text, bold where the gesture's keys are.
    QStringList usageLines() const;
    // One entry per modifier in order: {"key": raw value, "label": "Alt"}.
    QVariantList segments() const;

    bool includeOtherSpaces() const;
    void setIncludeOtherSpaces(bool value);
    bool includeOtherScreens() const;
    void setIncludeOtherScreens(bool value);

    bool hasAccessibilityPermission() const;
    bool hasScreenCapturePermission() const;
    // Keys can be seen and the switcher's are ours: the tap runs.
    bool keyboardWorks() const;
    // What is missing behind each row, one line; empty when all is well.
    QString keyboardAccessDetail() const;
    QString pictureAccessDetail() const;
    // The keyboard monitor's isEnabled.
    bool isMonitoring() const;
    // "Active", or "Inactive" with the reason when one is known.
    QString statusText() const;

    // While the switcher is off, for the top of the window: why, in one
    // paragraph (naming the combination and its likely holder); the free
    // modifiers as {"key": raw value, "label": "Use Ctrl+Tab"}; what taking
    // Ctrl+Tab costs when it is offered; how to free the keys in the
    // programs that may hold them. Worked out when the window opens and
    // whenever the tap starts, stops or fails anew.
    QString offReason() const { return offReason_; }
    QVariantList offOffers() const { return offOffers_; }
    QString ctrlTabCost() const { return ctrlTabCost_; }
    QString howToFree() const { return howToFree_; }

    // On only where the entry is there and the session runs it.
    bool startsAtLogin() const;
    // The session runs autostart entries; where not, what to do instead.
    bool canStartAtLogin() const { return loginStart_.autostartRuns; }
    QString startAtLoginAdvice() const { return loginStart_.advice; }
    // Writes or removes the entry; a failure leaves the switch as the file is
    // and says why in startAtLoginError.
    void setStartsAtLogin(bool value);
    QString startAtLoginError() const { return startAtLoginError_; }

    // Empty while the settings are on the disk; else one status line: they
    // could not be saved, they hold until Quorvex quits, and why.
    QString settingsError() const;

    // Checks again a second later and shows how to fix what is missing:
    // on Linux nobody can grant it from here.
    Q_INVOKABLE void requestPermissions();
    // Stops or starts by the monitor's state now, not by what the button showed.
    Q_INVOKABLE void toggleMonitoring();

Q_SIGNALS:
    void modifierKeyChanged();
    void includeOtherSpacesChanged();
    void includeOtherScreensChanged();
    void hasAccessibilityPermissionChanged();
    void hasScreenCapturePermissionChanged();
    void isMonitoringChanged();
    void keyboardWorksChanged();
    void startsAtLoginChanged();
    void settingsErrorChanged();

private:
    // A refresh on the next turn, once however many changes come before it.
    void queueRefresh();
    // Reads the monitor's state again (and, with the keys refused, which
    // modifiers are free and who may hold them) and announces it.
    void refreshSituation();

    AppState& appState_;
    std::function<void()> openHelp_;
    AutostartEntry autostart_;
    loginstart::Answer loginStart_;
    QString startAtLoginError_;
    QString offReason_;
    QVariantList offOffers_;
    QString ctrlTabCost_;
    QString howToFree_;
    bool refreshQueued_ = false;
    std::vector<platform::Subscription> subscriptions_;
};
