// Walking sway's tree: outputs hold workspaces, workspaces hold tiled and
// floating containers, leaves are windows; each container lists its children
// most recently focused first.
#include "platform/wayland/sway/TreePlaces.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace platform::wayland::sway {

namespace {

// sway nests a handful of levels; a deeper tree is not sway's.
constexpr int maxDepth = 64;
// The scratchpad lives on an output of its own that no monitor shows.
const QString scratchOutput = QStringLiteral("__i3");

std::string text(const QJsonObject& node, const char* key)
{
    return node.value(QLatin1String(key)).toString().toStdString();
}

bool isWindow(const QJsonObject& node)
{
    const QString type = node.value(QLatin1String("type")).toString();
    if (type != QLatin1String("con") && type != QLatin1String("floating_con"))
        return false;
    if (!node.value(QLatin1String("nodes")).toArray().isEmpty()
        || !node.value(QLatin1String("floating_nodes")).toArray().isEmpty())
        return false;
    // Views carry their client's details; a split container never does.
    return node.contains(QLatin1String("pid")) || node.contains(QLatin1String("app_id"))
        || node.contains(QLatin1String("shell"));
}

Rect rectOf(const QJsonValue& value)
{
    const QJsonObject r = value.toObject();
    return {r.value(QLatin1String("x")).toDouble(), r.value(QLatin1String("y")).toDouble(),
            r.value(QLatin1String("width")).toDouble(), r.value(QLatin1String("height")).toDouble()};
}

// The client's own surface: window_rect is relative to the container's rect,
// which also holds the border (the title bar sits above it).
Rect contentRect(const QJsonObject& node)
{
    const Rect outer = rectOf(node.value(QLatin1String("rect")));
    const Rect inner = rectOf(node.value(QLatin1String("window_rect")));
    if (inner.width <= 0 || inner.height <= 0)
        return outer;
    return {outer.x + inner.x, outer.y + inner.y, inner.width, inner.height};
}

std::int32_t pidOf(const QJsonObject& node)
{
    const double pid = node.value(QLatin1String("pid")).toDouble(0);
    if (!(pid > 0) || pid > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(pid);
}

// Children in the container's focus order, then any it does not list.
std::vector<QJsonObject> childrenByFocus(const QJsonObject& node)
{
    std::vector<QJsonObject> all;
    for (const char* key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(key)).toArray()) {
            if (child.isObject())
                all.push_back(child.toObject());
        }
    }
    std::vector<QJsonObject> ordered;
    std::vector<bool> taken(all.size(), false);
    for (const QJsonValue& id : node.value(QLatin1String("focus")).toArray()) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (!taken[i] && all[i].value(QLatin1String("id")) == id) {
                taken[i] = true;
                ordered.push_back(all[i]);
                break;
            }
        }
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!taken[i])
            ordered.push_back(all[i]);
    }
    return ordered;
}

struct Where {
    std::string workspace;
    std::string output;
};

void walk(const QJsonObject& node, Where where, int depth, std::vector<WindowPlace>& out)
{
    if (depth > maxDepth)
        return;
    const QString type = node.value(QLatin1String("type")).toString();
    if (type == QLatin1String("output")) {
        const QString name = node.value(QLatin1String("name")).toString();
        where.output = name == scratchOutput ? std::string() : name.toStdString();
    } else if (type == QLatin1String("workspace")) {
        where.workspace = text(node, "name");
    }
    if (isWindow(node)) {
        WindowPlace place;
        place.appId = text(node, "app_id");
        // An X client under Xwayland has no app_id; its class stands in,
        // as it does in the window list.
        if (place.appId.empty())
            place.appId = node.value(QLatin1String("window_properties")).toObject().value(QLatin1String("class")).toString().toStdString();
        place.title = text(node, "name");
        place.pid = pidOf(node);
        place.rect = contentRect(node);
        place.workspace = where.workspace;
        place.output = where.output;
        place.visible = node.value(QLatin1String("visible")).toBool(false);
        place.focused = node.value(QLatin1String("focused")).toBool(false);
        place.focusRank = static_cast<int>(out.size());
        out.push_back(std::move(place));
        return;
    }
    for (const QJsonObject& child : childrenByFocus(node))
        walk(child, where, depth + 1, out);
}

} // namespace

std::vector<WindowPlace> placesFromTree(const QByteArray& json)
{
    std::vector<WindowPlace> out;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (doc.isObject())
        walk(doc.object(), {}, 0, out);
    return out;
}

} // namespace platform::wayland::sway
