// One Quorvex per user and display: a second start hands its request to the
// running one instead of fighting it for the keyboard.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);

    // Sends `request` to a running instance; true when one took it.
    static bool forward(const QString& request);
    // Becomes the running instance; false when another one already is.
    bool listen();

signals:
    void settingsRequested();

private:
    static QString serverName();
    QLocalServer server_;
};
