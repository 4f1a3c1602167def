// One Quorvex per user and display: the running one takes the requests a
// second start hands it over the channel (InstanceChannel) instead of that
// start fighting it for the keyboard.
#pragma once

#include <QObject>

class QSocketNotifier;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Accepts on `listenFd`, the channel's listening socket (not taken over).
    explicit SingleInstance(int listenFd, QObject* parent = nullptr);

signals:
    void settingsRequested();
    // `quorvex --next` (false) or `--previous` (true).
    void triggerRequested(bool previous);

private:
    void acceptAll();

    int listenFd_;
    QSocketNotifier* notifier_;
};
