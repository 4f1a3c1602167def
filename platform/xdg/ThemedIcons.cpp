// Theme lookups (QIcon::fromTheme walks the theme's folders and reads the
// image) done one name per idle turn, outside every session.
#include "platform/xdg/ThemedIcons.h"

#include "platform/xdg/IconName.h"
#include "platform/xdg/IdleFileWork.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

namespace platform::xdg {

namespace {

// Names come from other programs: the memory of them is bounded.
constexpr std::size_t kMaxNames = 1024;

} // namespace

ThemedIcons::ThemedIcons(int size) : size_(size) {}

ThemedIcons::Lookup ThemedIcons::lookup(const std::string& name)
{
    // Icon themes need the GUI application; without one there is no theme.
    if (!isIconName(name) || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    if (auto it = known_.find(name); it != known_.end())
        return it->second;
    if (known_.size() >= kMaxNames) {
        std::erase_if(known_, [](const auto& item) { return item.second.state != State::pending; });
        if (known_.size() >= kMaxNames)
            return {};
    }
    known_.emplace(name, Lookup{State::pending, {}});
    queue_.push_back(name);
    scheduleNext();
    return {State::pending, {}};
}

void ThemedIcons::scheduleNext()
{
    if (scheduled_ || queue_.empty())
        return;
    scheduled_ = true;
    runWhenIdle(&context_, [this] {
        scheduled_ = false;
        resolveNext();
        scheduleNext();
    });
}

void ThemedIcons::resolveNext()
{
    const std::string name = std::move(queue_.front());
    queue_.pop_front();
    Lookup result;
    const QIcon icon = QIcon::fromTheme(QString::fromStdString(name));
    if (!icon.isNull()) {
        QImage image = icon.pixmap(size_, size_).toImage();
        if (!image.isNull())
            result = {State::found, std::move(image)};
    }
    known_[name] = result;
    if (resolved_)
        resolved_(name);
}

} // namespace platform::xdg
