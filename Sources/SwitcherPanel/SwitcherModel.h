// The window catalogue as QML sees it: one row per window, the selection, and the click's confirm.
#pragma once

#include "Sources/SwitcherPanel/ImageStore.h"
#include "platform/Signal.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

class WindowManager;

// Follows the catalogue's `windows` and `selectedIndex` through their did-set
// notifications, so the view redraws on every assignment. Writes go back
// to the catalogue only while it still exists.
class SwitcherModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the switcher panel")
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        WindowIdRole = Qt::UserRole + 1,
        OwnerNameRole,
        WindowNameRole,
        ThumbnailRole,
        AppIconRole,
    };

    // `windowManager` gives the catalogue, or null once it is gone.
    SwitcherModel(std::function<WindowManager*()> windowManager, std::shared_ptr<ImageStore> images,
                  std::function<void()> onConfirm, QObject* parent = nullptr);
    ~SwitcherModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);

    // Runs the confirm callback; the view calls it after a click has set the selection.
    Q_INVOKABLE void confirm();

Q_SIGNALS:
    void selectedIndexChanged();
    void countChanged();

private:
    struct Row {
        qint64 id = 0;
        std::uint32_t windowID = 0;
        QString ownerName;
        QString windowName;
        QString thumbnailKey;
        QString iconKey;
    };

    void reloadWindows();
    void releaseKeys(const std::vector<Row>& rows);

    std::function<WindowManager*()> windowManager_;
    std::shared_ptr<ImageStore> images_;
    std::function<void()> onConfirm_;
    std::vector<Row> rows_;
    int selectedIndex_ = 0;
    platform::Subscription windowsSubscription_;
    platform::Subscription selectionSubscription_;
};
