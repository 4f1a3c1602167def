// get_tree JSON to window places.
#include "TreePlaces.h"

#include <QJsonArray>

#include <functional>

namespace waylandlist {

// Turns sway's get_tree answer into one place per window, in the order of sway's focus lists. A
// recursive walk hands the names of the enclosing output and workspace down to each leaf, while
// one rank counter runs through the whole walk. An empty tree gives an empty list.
std::vector<platform::wayland::WindowPlace> placesFromTree(const QJsonObject& tree)
{
    std::vector<platform::wayland::WindowPlace> out;
    int rank = 0;
    std::function<void(const QJsonObject&, const std::string&, const std::string&)> walk =
        [&](const QJsonObject& node, std::string output, std::string workspace) {
            const QString type = node.value("type").toString();
            // The names are the walk's own copies, so a change here reaches this node's children
            // but not its siblings.
            if (type == "output")
                output = node.value("name").toString().toStdString();
            if (type == "workspace")
                workspace = node.value("name").toString().toStdString();
            // Tiled and floating children are joined because the focus list holds ids of both.
            QJsonArray children = node.value("nodes").toArray();
            for (const QJsonValue& f : node.value("floating_nodes").toArray())
                children.append(f);
            // A con with children is a split that only arranges windows, so it is walked further
            // instead of listed.
            if ((type == "con" || type == "floating_con") && children.isEmpty()) {
                platform::wayland::WindowPlace p;
                p.appId = node.value("app_id").toString().toStdString();
                p.title = node.value("name").toString().toStdString();
                p.pid = node.value("pid").toInt();
                const QJsonObject r = node.value("rect").toObject();
                p.rect = {r.value("x").toDouble(), r.value("y").toDouble(), r.value("width").toDouble(),
                          r.value("height").toDouble()};
                p.workspace = workspace;
                p.output = output;
                p.visible = node.value("visible").toBool();
                p.focused = node.value("focused").toBool();
                p.focusRank = rank++;
                out.push_back(p);
                return;
            }
            // Children in the container's focus order, most recent first.
            std::vector<QJsonObject> ordered;
            // With children 5 and 6 and a focus list of 6, 5, child 6 is walked first; if both are
            // windows they get ranks 0 and 1.
            for (const QJsonValue& id : node.value("focus").toArray()) {
                for (const QJsonValue& c : children) {
                    if (c.toObject().value("id").toInteger() == id.toInteger())
                        ordered.push_back(c.toObject());
                }
            }
            // Children the focus list leaves out follow in tree order, so no window is lost.
            for (const QJsonValue& c : children) {
                if (!node.value("focus").toArray().contains(c.toObject().value("id")))
                    ordered.push_back(c.toObject());
            }
            for (const QJsonObject& c : ordered)
                walk(c, output, workspace);
        };
    walk(tree, {}, {});
    return out;
}

} // namespace waylandlist
