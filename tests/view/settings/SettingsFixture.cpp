// The settings window fixture: build, find, scroll and click.
#include "tests/view/settings/SettingsFixture.h"

#include "Sources/QuorvexApp/SettingsWindow.h"

#include <QCoreApplication>
#include <QQmlProperty>
#include <QTest>

namespace {
// Walks the visual tree depth first and adds a parent before its children, so matches come out in
// tree order. childItems() follows visual parents, which also reaches items whose QObject parent
// is elsewhere. visibleOnly filters the matches, not the descent: isVisible() is already false for
// an item under a hidden parent.
void collect(QQuickItem* item, const QString& name, bool visibleOnly, std::vector<QQuickItem*>& out)
{
    if (item->objectName() == name && (!visibleOnly || item->isVisible()))
        out.push_back(item);
    for (QQuickItem* child : item->childItems())
        collect(child, name, visibleOnly, out);
}
} // namespace

void SettingsFixture::SetUp()
{
    ASSERT_TRUE(configHome.isValid());
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    // Whether the session runs autostart entries follows these: the tests
    // say which session they are in, whatever runs them.
    qunsetenv("SWAYSOCK");
    qunsetenv("XDG_CURRENT_DESKTOP");
}

void SettingsFixture::TearDown()
{
    // The window goes while the engine and the state it was built from still exist; those two are
    // destroyed later, with the fixture's members.
    window.reset();
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("SWAYSOCK");
}

void SettingsFixture::open()
{
    // When a test sets its own store, only that part of the simulated desktop is swapped; clock,
    // keyboard, permissions and the rest stay simulated.
    const platform::Desktop simulated = sim.desktop();
    appState = std::make_unique<AppState>(
        store ? platform::Desktop{simulated.mainQueue,  simulated.clock,        *store,
                                  simulated.keyboard,   simulated.windowServer, simulated.applications,
                                  simulated.accessibility, simulated.permissions}
              : simulated);
    engine = std::make_unique<QQmlEngine>();
    reopen();
}

void SettingsFixture::reopen()
{
    // State and engine are kept while the old window goes first, so item pointers taken before
    // this call must be looked up again.
    window.reset();
    window = createSettingsWindow(*appState, *engine, [this] { ++helpOpened; });
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();
}

QQuickItem* SettingsFixture::item(const QString& objectName, QQuickItem* under) const
{
    std::vector<QQuickItem*> found;
    collect(under ? under : window->contentItem(), objectName, false, found);
    // A missing or doubled name fails the test without stopping it: none gives null, several give
    // the first. Repeated names need `under` to narrow the search.
    EXPECT_EQ(found.size(), 1u) << "items named " << objectName.toStdString();
    return found.empty() ? nullptr : found.front();
}

std::vector<QQuickItem*> SettingsFixture::visibleItems(const QString& objectName, QQuickItem* under) const
{
    std::vector<QQuickItem*> found;
    collect(under ? under : window->contentItem(), objectName, true, found);
    return found;
}

QString SettingsFixture::text(const QString& objectName, QQuickItem* under) const
{
    QQuickItem* found = item(objectName, under);
    return found ? found->property("text").toString() : QString();
}

QString SettingsFixture::allTexts() const
{
    QStringList texts;
    std::vector<QQuickItem*> todo{window->contentItem()};
    while (!todo.empty()) {
        QQuickItem* current = todo.back();
        todo.pop_back();
        // A hidden item is dropped with its whole subtree.
        if (!current->isVisible())
            continue;
        const QVariant shown = current->property("text");
        if (shown.isValid() && !shown.toString().isEmpty())
            texts << shown.toString();
        for (QQuickItem* child : current->childItems())
            todo.push_back(child);
    }
    return texts.join(u'\n') + u'\n' + window->title();
}

void SettingsFixture::click(QQuickItem* target)
{
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->isVisible());
    // Bring it inside the scrolling body first, as a user would.
    QQuickItem* body = item(QStringLiteral("body"));
    // Measured against the visible part of the body, so a negative value lies above it. With a
    // body 500 high at contentY 0, a target at 700 scrolls to 660, 40 below the top edge, unless
    // maxY is smaller.
    const qreal top = body->mapFromItem(target, QPointF(0, 0)).y();
    const qreal contentY = body->property("contentY").toReal();
    if (top < 0 || top + target->height() > body->height()) {
        const qreal maxY = std::max<qreal>(0, body->property("contentHeight").toReal() - body->height());
        body->setProperty("contentY", std::clamp<qreal>(contentY + top - 40, 0, maxY));
        settle();
    }
    // Mapped only after the scroll, which moves the target in the scene.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    settle();
}

void SettingsFixture::settle()
{
    // The second pass handles what the first one's handlers posted. No simulated time passes here.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QImage SettingsFixture::grab()
{
    return window->grabWindow();
}
