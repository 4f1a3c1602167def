// One panel per showing: placed from the main screen, never focused, faded in, closed at once.
#include "Sources/SwitcherPanel/SwitcherPanelController.h"

#include "Sources/AppState/AppState.h"
#include "Sources/SwitcherPanel/PanelGeometry.h"
#include "Sources/SwitcherPanel/SwitcherImageProvider.h"
#include "Sources/SwitcherPanel/SwitcherModel.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSurfaceFormat>
#include <QtDebug>

// Generated with the QML module; calling it keeps the registrations linked in.
void qml_register_types_Quorvex_SwitcherPanel();

namespace {

const QUrl viewUrl(QStringLiteral("qrc:/Quorvex/SwitcherPanel/SwitcherView.qml"));

// Floating, frameless, never focused, and left alone by the window manager:
// a managed window would be listed among the clients, and the application the
// user is in must keep the keyboard.
constexpr Qt::WindowFlags panelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
    | Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint;

} // namespace

// Declared in order of construction; the view goes first on destruction,
// then its window, then the model it reads.
struct SwitcherPanelController::Shown {
    std::unique_ptr<SwitcherModel> model;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> view;

    ~Shown()
    {
        if (window)
            window->hide();
    }
};

SwitcherPanelController::SwitcherPanelController(platform::MainQueue& mainQueue,
                                                 platform::WindowServer& windowServer,
                                                 platform::PanelWindowHints& windowHints)
    : mainQueue_(mainQueue)
    , windowServer_(windowServer)
    , windowHints_(windowHints)
    , images_(std::make_shared<ImageStore>())
{
    static const bool registered = (qml_register_types_Quorvex_SwitcherPanel(), true);
    Q_UNUSED(registered);

    // The software scene graph brings a fresh window to its first frame
    // several times sooner than OpenGL through a software rasteriser, and the
    // panel is a new window at every showing. An explicit choice in the
    // environment still wins.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND") && !qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Qt waits 5 ms before it repaints a window that asked for it, to gather
    // more changes; the highlight that follows a Tab should be on the screen
    // within that time. Read by Qt once, at the first repaint request.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");

    engine_ = std::make_unique<QQmlEngine>();
    engine_->addImportPath(QStringLiteral("qrc:/"));
    engine_->addImageProvider(QLatin1String(SwitcherImageProvider::name), new SwitcherImageProvider(images_));
    component_ = std::make_unique<QQmlComponent>(engine_.get(), viewUrl, QQmlComponent::PreferSynchronous);
    if (component_->isError())
        qWarning().noquote() << component_->errorString();
}

SwitcherPanelController::~SwitcherPanelController()
{
    // Before the engine their views were made by.
    retired_.clear();
    shown_.reset();
}

void SwitcherPanelController::showPanel(AppState& appState)
{
    // The previous panel goes at once, without fading.
    shown_.reset();

    const std::optional<platform::Rect> mainScreen = windowServer_.mainScreen();
    if (!mainScreen)
        return;
    const platform::Rect content = panelgeometry::contentRect(*mainScreen);
    const std::vector<platform::Rect> screens = windowServer_.screens();
    QList<panelgeometry::QtScreen> qtScreens;
    for (const QScreen* screen : QGuiApplication::screens())
        qtScreens.append({screen->geometry(), screen->devicePixelRatio()});
    // Screens come in points; the desktop is scaled alike everywhere, as the
    // primary screen is.
    const QScreen* primaryScreen = QGuiApplication::primaryScreen();
    const double ratio = primaryScreen ? primaryScreen->devicePixelRatio() : 1.0;
    // Screen frames count from the primary monitor, which need not sit at the
    // root's origin; when Qt's screens do not tell where it is, assume it does.
    const QPoint origin = panelgeometry::primaryOrigin(screens, ratio, qtScreens).value_or(QPoint());
    const QRect geometry = panelgeometry::toGlobal(content, screens, *mainScreen, ratio, origin, qtScreens);

    const platform::WeakRef<AppState> weakState = appState.weakRef();
    platform::MainQueue& mainQueue = mainQueue_;
    // Never calls in while the click is still being handled: the selection
    // it set is in place before the session is confirmed.
    auto onConfirm = [weakState, &mainQueue] {
        mainQueue.async([weakState] {
            if (AppState* state = weakState.lock())
                state->confirmClick();
        });
    };
    auto windowManager = [weakState]() -> WindowManager* {
        AppState* state = weakState.lock();
        return state ? &state->windowManager() : nullptr;
    };

    auto shown = std::make_unique<Shown>();
    shown->model = std::make_unique<SwitcherModel>(windowManager, images_, onConfirm);

    shown->window = std::make_unique<QQuickWindow>();
    QQuickWindow& window = *shown->window;
    window.setFlags(panelFlags);
    window.setTitle(QStringLiteral("Quorvex"));
    QSurfaceFormat format = window.requestedFormat();
    format.setAlphaBufferSize(8);
    window.setFormat(format);
    window.setColor(Qt::transparent);
    window.setGeometry(geometry);

    QObject* created = component_->createWithInitialProperties(
        {{QStringLiteral("switcher"), QVariant::fromValue(shown->model.get())}}, engine_->rootContext());
    shown->view.reset(qobject_cast<QQuickItem*>(created));
    if (!shown->view) {
        delete created;
        qWarning().noquote() << component_->errorString();
        return;
    }
    QQuickItem* view = shown->view.get();
    view->setParentItem(window.contentItem());
    view->setSize(window.size());
    QObject::connect(window.contentItem(), &QQuickItem::widthChanged, view,
                     [view, &window] { view->setSize(window.size()); });
    QObject::connect(window.contentItem(), &QQuickItem::heightChanged, view,
                     [view, &window] { view->setSize(window.size()); });

    window.create();
    windowHints_.prepare(window, cornerRadius);
    // Wayland has no opacity for a whole window (Qt warns at every step of
    // the fade): there the strip itself fades, which looks the same on a
    // surface that is transparent around it.
    QObject* faded = QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
        ? static_cast<QObject*>(view)
        : static_cast<QObject*>(&window);
    faded->setProperty("opacity", 0.0);
    window.show();
    window.raise();

    auto* fade = new QPropertyAnimation(faded, "opacity", &window);
    fade->setDuration(fadeInMilliseconds);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The usual ease of a system animation that names no curve of its own.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    fade->setEasingCurve(curve);
    fade->start(QAbstractAnimation::DeleteWhenStopped);

    shown_ = std::move(shown);
}

void SwitcherPanelController::hidePanel()
{
    if (!shown_)
        return;
    // Off the screen at once; never shown again.
    shown_->window->hide();
    retired_.push_back(std::move(shown_));
    const auto self = liveness_.weak(this);
    // A moment later: meanwhile the window manager brings the chosen window
    // forward without sharing the processor with us.
    mainQueue_.asyncAfter(0.1, [self] {
        if (SwitcherPanelController* controller = self.lock())
            controller->retired_.clear();
    });
}

QQuickWindow* SwitcherPanelController::panel() const
{
    return shown_ ? shown_->window.get() : nullptr;
}

QQuickItem* SwitcherPanelController::view() const
{
    return shown_ ? shown_->view.get() : nullptr;
}
