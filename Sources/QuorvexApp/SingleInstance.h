// One Quorvex per user and display: the running one takes the requests a
// second start hands it over the channel (InstanceChannel) instead of that
// start fighting it for the keyboard.
#pragma once

#include <QObject>

#include <functional>
#include <string>

class QSocketNotifier;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Accepts on `listenFd`, the channel's listening socket (not taken over).
    explicit SingleInstance(int listenFd, QObject* parent = nullptr);

    // Acts on `quorvex --next` (false) or `--previous` (true): empty when it
    // did, else the one line the sender prints before it exits with 1.
    using TriggerHandler = std::function<std::string(bool previous)>;
    // Without one, every trigger is refused.
    void setTriggerHandler(TriggerHandler handler) { triggerHandler_ = std::move(handler); }

signals:
    void settingsRequested();

private:
    void acceptAll();

    int listenFd_;
    QSocketNotifier* notifier_;
    TriggerHandler triggerHandler_;
};
