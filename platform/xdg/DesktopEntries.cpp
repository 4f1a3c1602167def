// The index read on a thread of its own, handed over by a queued call, read
// again (debounced) when a watched folder changes.
#include "platform/xdg/DesktopEntries.h"

#include "platform/xdg/IdleFileWork.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <mutex>
#include <thread>

namespace platform::xdg {

namespace {

// Package managers change several files in a row: one read after they settle.
constexpr int kSettleMs = 500;

} // namespace

struct DesktopEntries::Reader {
    // How a finished read reaches the main thread, if the index still lives.
    struct Mailbox {
        std::mutex mutex;
        QObject* receiver = nullptr;
    };

    QObject context;
    QFileSystemWatcher watcher;
    QTimer settle;
    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
    bool reading = false;
    bool readAgain = false;
};

DesktopEntries::DesktopEntries(std::vector<std::string> dataDirs, std::vector<std::string> locales)
    : dataDirs_(std::move(dataDirs)), locales_(std::move(locales)), reader_(std::make_unique<Reader>())
{
    reader_->mailbox->receiver = &reader_->context;
    reader_->settle.setSingleShot(true);
    reader_->settle.setInterval(kSettleMs);
    QObject::connect(&reader_->settle, &QTimer::timeout, &reader_->context, [this] { startRead(); });
    QObject::connect(&reader_->watcher, &QFileSystemWatcher::directoryChanged, &reader_->context,
                     [this] { reader_->settle.start(); });
    startRead();
}

DesktopEntries::DesktopEntries()
    : DesktopEntries(DesktopEntryIndex::environmentDataDirs(), DesktopEntryIndex::environmentLocales())
{
}

DesktopEntries::~DesktopEntries()
{
    // A read still running finds no one to hand its index to.
    std::lock_guard lock(reader_->mailbox->mutex);
    reader_->mailbox->receiver = nullptr;
}

void DesktopEntries::startRead()
{
    if (reader_->reading) {
        reader_->readAgain = true;
        return;
    }
    reader_->reading = true;
    // Detached: a folder that hangs holds only this thread, and the main
    // thread never waits for it, not even at exit.
    std::thread([this, mailbox = reader_->mailbox, dataDirs = dataDirs_, locales = locales_] {
        auto index = std::make_shared<DesktopEntryIndex>(DesktopEntryIndex::read(dataDirs, locales));
        std::lock_guard lock(mailbox->mutex);
        if (mailbox->receiver)
            QMetaObject::invokeMethod(mailbox->receiver, [this, index] { received(std::move(*index)); },
                                      Qt::QueuedConnection);
    }).detach();
}

void DesktopEntries::received(DesktopEntryIndex index)
{
    index_ = std::move(index);
    found_.clear();
    ++generation_;
    reader_->reading = false;
    watch(index_.folders());
    if (reader_->readAgain) {
        reader_->readAgain = false;
        startRead();
    }
}

void DesktopEntries::watch(const std::vector<std::string>& folders)
{
    runWhenIdle(&reader_->context, [this, folders] {
        QStringList paths;
        for (const std::string& folder : folders)
            paths << QString::fromStdString(folder);
        // A data folder without an applications folder yet: its making is seen.
        for (const std::string& dir : dataDirs_) {
            const QString applications = QString::fromStdString(dir + "/applications");
            if (!paths.contains(applications) && QFileInfo(QString::fromStdString(dir)).isDir())
                paths << QString::fromStdString(dir);
        }
        QFileSystemWatcher& watcher = reader_->watcher;
        if (const QStringList old = watcher.directories(); !old.isEmpty())
            watcher.removePaths(old);
        if (!paths.isEmpty())
            watcher.addPaths(paths);
    });
}

std::optional<DesktopEntry> DesktopEntries::find(const AppIdentity& window)
{
    if (window.appId.empty() && window.instance.empty() && window.wmClass.empty())
        return std::nullopt;
    const std::string key = window.appId + '\n' + window.instance + '\n' + window.wmClass;
    if (auto cached = found_.find(key); cached != found_.end())
        return cached->second;
    // Names come from other programs: the cache must not grow without end.
    if (found_.size() >= 4096)
        found_.clear();
    auto result = index_.find(window);
    found_.emplace(key, result);
    return result;
}

} // namespace platform::xdg
