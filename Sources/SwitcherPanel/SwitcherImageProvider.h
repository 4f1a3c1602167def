// Serves the switcher's pictures to QML: thumbnails, icons and the box shadow.
#pragma once

#include "Sources/SwitcherPanel/ImageStore.h"

#include <QHash>
#include <QMutex>
#include <QQuickImageProvider>

#include <memory>

// Registered under "quorvex":
//   image://quorvex/thumb/<windowID>/<serial>  a thumbnail, shaped for the card's picture area
//   image://quorvex/icon/<windowID>/<serial>   an application icon as it is
//   image://quorvex/shadow/<radius>/<blur>     a blurred rounded rectangle for a BorderImage
class SwitcherImageProvider : public QQuickImageProvider {
public:
    static constexpr const char* name = "quorvex";
    // The card's picture area, which the thumbnails' rounded corners follow.
    static constexpr double pictureWidth = 200;
    static constexpr double pictureHeight = 120;
    static constexpr double pictureRadius = 8;

    explicit SwitcherImageProvider(std::shared_ptr<ImageStore> store);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    std::shared_ptr<ImageStore> store_;
    // Drawn once per size for the whole run.
    QMutex shadowMutex_;
    QHash<QString, QImage> shadows_;
};
