// Rows from the catalogue's windows, with picture keys from the shared image store.
#include "Sources/SwitcherPanel/SwitcherModel.h"

#include "Sources/SwitcherPanel/SwitcherImageProvider.h"
#include "Sources/WindowManager/WindowManager.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

QString sourceFor(const QString& key)
{
    // A row without a picture gets an empty source, so QML has nothing to request from the
    // provider.
    if (key.isEmpty())
        return {};
    return QStringLiteral("image://%1/%2").arg(QLatin1String(SwitcherImageProvider::name), key);
}

// The manager counts in 64 bits and QML's property in int; a value out of range stops at the
// nearest limit instead of wrapping.
int clampToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

SwitcherModel::SwitcherModel(std::function<WindowManager*()> windowManager, std::shared_ptr<ImageStore> images,
                             std::function<void()> onConfirm, QObject* parent)
    : QAbstractListModel(parent)
    , windowManager_(std::move(windowManager))
    , images_(std::move(images))
    , onConfirm_(std::move(onConfirm))
{
    // Without a manager at this point the model stays empty and subscribes to nothing.
    WindowManager* manager = windowManager_();
    if (!manager)
        return;
    // State is read before subscribing, so the model is filled by the time the first change
    // arrives. The index is not checked against the number of rows.
    selectedIndex_ = clampToInt(manager->selectedIndex.get());
    reloadWindows();
    windowsSubscription_ = manager->windows.onDidSet([this](const std::vector<WindowInfo>&) { reloadWindows(); });
    selectionSubscription_ = manager->selectedIndex.onDidSet([this](const std::int64_t& value) {
        const int index = clampToInt(value);
        // Compared after clamping, so setting the same index again does not signal QML.
        if (index == selectedIndex_)
            return;
        selectedIndex_ = index;
        Q_EMIT selectedIndexChanged();
    });
}

SwitcherModel::~SwitcherModel()
{
    // The store is shared and may outlive the model; keys not given back would keep their pictures
    // in it.
    releaseKeys(rows_);
}

int SwitcherModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent reports none.
    return parent.isValid() ? 0 : count();
}

QVariant SwitcherModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case WindowIdRole:
        return row.id;
    case OwnerNameRole:
        return row.ownerName;
    case WindowNameRole:
        return row.windowName;
    case ThumbnailRole:
        return sourceFor(row.thumbnailKey);
    case AppIconRole:
        return sourceFor(row.iconKey);
    default:
        return {};
    }
}

QHash<int, QByteArray> SwitcherModel::roleNames() const
{
    return {
        {WindowIdRole, "windowId"},
        {OwnerNameRole, "ownerName"},
        {WindowNameRole, "windowName"},
        {ThumbnailRole, "thumbnail"},
        {AppIconRole, "appIcon"},
    };
}

void SwitcherModel::setSelectedIndex(int index)
{
    // Only the manager is written here. The model's copy and its signal follow from the selection
    // subscription, which keeps one source for the selection.
    if (WindowManager* manager = windowManager_())
        manager->selectedIndex = index;
}

void SwitcherModel::confirm()
{
    if (onConfirm_)
        onConfirm_();
}

// Builds the new rows with their own hold on each picture, swaps them in, and only then gives up
// the old rows' holds. A picture in both lists goes from one user to two and back to one, so its
// entry never disappears and QML sees the same source.
void SwitcherModel::reloadWindows()
{
    WindowManager* manager = windowManager_();
    if (!manager)
        return;
    const std::vector<WindowInfo>& windows = manager->windows.get();
    std::vector<Row> rows;
    rows.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const WindowInfo& window = windows[i];
        Row row;
        row.id = window.id;
        row.windowID = window.windowID;
        row.ownerName = QString::fromStdString(window.ownerName);
        row.windowName = QString::fromStdString(window.windowName);
        // A window with no thumbnail yet gets an empty key here; a later list that brings one
        // gives the row its source.
        row.thumbnailKey = images_->acquire(QStringLiteral("thumb"), window.windowID, window.thumbnail);
        // Pictures arrive after the panel opens, each a new list of the same
        // windows: the icon a card shows already is kept, not looked up again.
        const Row* shown = i < rows_.size() && rows_[i].windowID == window.windowID ? &rows_[i] : nullptr;
        // Acquiring the very image the old row holds returns the old key with one more user. The
        // match is by position, so a window that moved to another place has its icon asked from
        // the manager again.
        row.iconKey = shown ? images_->acquire(QStringLiteral("icon"), window.windowID, images_->find(shown->iconKey))
                            : images_->acquire(QStringLiteral("icon"), window.windowID, manager->getAppIcon(window));
        rows.push_back(std::move(row));
    }

    // The same windows in the same order keep their cards, so nothing that is
    // animating starts over; any other list builds the row anew.
    const bool sameCards = rows.size() == rows_.size()
        && std::equal(rows.begin(), rows.end(), rows_.begin(),
                      [](const Row& a, const Row& b) { return a.id == b.id; });
    std::vector<Row> old;
    if (sameCards) {
        // The rows are swapped before the signal because views call data() while handling it. The
        // old ones are kept aside with their keys still held.
        old = std::exchange(rows_, std::move(rows));
        // Two empty lists also count as the same cards, and then there is no first or last index
        // to name.
        if (!rows_.empty())
            Q_EMIT dataChanged(index(0), index(count() - 1));
    } else {
        // The swap must happen between these two calls, so that views drop their old indexes first
        // and read the new rows afterwards.
        beginResetModel();
        old = std::exchange(rows_, std::move(rows));
        endResetModel();
        // Sent on every rebuild, even when only the order changed and the count is the same.
        Q_EMIT countChanged();
    }
    // Only now, so that a picture shown before and after keeps its key.
    releaseKeys(old);
}

void SwitcherModel::releaseKeys(const std::vector<Row>& rows)
{
    // Each row holds one use of each of its keys, so this must run exactly once per row list; a
    // second run would take away another holder's use. Empty keys pass through harmlessly.
    for (const Row& row : rows) {
        images_->release(row.thumbnailKey);
        images_->release(row.iconKey);
    }
}
