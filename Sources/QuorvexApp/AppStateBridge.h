// The central state as QML sees it: one property per setting or flag the
// settings window shows, each announced on every assignment.
#pragma once

#include "platform/Signal.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

class AppState;

class AppStateBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window for its AppState")

    Q_PROPERTY(QString modifierKey READ modifierKey WRITE setModifierKey NOTIFY modifierKeyChanged)
    Q_PROPERTY(QString modifierSymbol READ modifierSymbol NOTIFY modifierKeyChanged)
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
    Q_PROPERTY(bool isMonitoring READ isMonitoring NOTIFY isMonitoringChanged)

public:
    // `appState` must outlive the bridge.
    explicit AppStateBridge(AppState& appState, QObject* parent = nullptr);
    ~AppStateBridge() override;

    // The raw value ("Option", "Control", "Command"); other text is ignored.
    QString modifierKey() const;
    void setModifierKey(const QString& rawValue);
    QString modifierSymbol() const;
    // "Press ⌘+Tab to switch windows", following the modifier.
    QString shortcutCaption() const;
    // The five "How to Use" lines as styled text, bold where the gesture's keys are.
    QStringList usageLines() const;
    // One entry per modifier in order: {"key": raw value, "label": "⌥ Option"}.
    QVariantList segments() const;

    bool includeOtherSpaces() const;
    void setIncludeOtherSpaces(bool value);
    bool includeOtherScreens() const;
    void setIncludeOtherScreens(bool value);

    bool hasAccessibilityPermission() const;
    bool hasScreenCapturePermission() const;
    // The keyboard monitor's isEnabled.
    bool isMonitoring() const;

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

private:
    AppState& appState_;
    std::vector<platform::Subscription> subscriptions_;
};
