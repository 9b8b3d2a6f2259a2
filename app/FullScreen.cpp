// Full screen with bars that come back at the screen's edge.
#include "app/FullScreen.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {
// How close to the edge the pointer must come, in pixels.
constexpr int kEdge = 3;
} // namespace

TFullScreen::TFullScreen(QMainWindow& window, QWidget& pages, std::vector<QWidget*> bars)
    : QObject(&window)
    , FWindow(window)
    , FPages(pages) {
    for (QWidget* bar : bars) {
        FBars[bar] = !bar->isHidden();
        bar->installEventFilter(this);
    }
}

TFullScreen::~TFullScreen() {
    qApp->removeEventFilter(this);
}

void TFullScreen::SetActive(bool active) {
    if (active == FActive)
        return;
    FActive = active;
    if (active) {
        FWasMaximized = FWindow.isMaximized();
        FNormalGeometry = FWindow.geometry();
        FWindow.showFullScreen();
        // Without a window manager nothing else makes the window cover the screen. Through its
        // native window, so that the widget keeps its full-screen state.
        if (QWindow* native = FWindow.windowHandle(); native && native->screen())
            native->setGeometry(native->screen()->geometry());
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        if (FWasMaximized) {
            FWindow.showMaximized();
        } else {
            FWindow.showNormal();
            FWindow.setGeometry(FNormalGeometry);
        }
    }
    SetConcealed(active);
    emit ActiveChanged(active);
}

void TFullScreen::SetConcealed(bool concealed) {
    FConcealed = concealed;
    FSwitching = true;
    for (const auto& [bar, wanted] : FBars)
        bar->setVisible(wanted && !concealed);
    FSwitching = false;
}

void TFullScreen::BarShownOrHidden(QWidget* bar, bool shown) {
    FBars[bar] = shown;
    // Shown by its owner while concealed: hidden again once its owner is done.
    if (shown && FConcealed)
        QTimer::singleShot(0, this, [this, bar] {
            if (FConcealed) {
                FSwitching = true;
                bar->hide();
                FSwitching = false;
            }
        });
}

bool TFullScreen::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (auto* bar = qobject_cast<QWidget*>(watched);
        bar && FBars.contains(bar) && !FSwitching &&
        (type == QEvent::ShowToParent || type == QEvent::HideToParent))
        BarShownOrHidden(bar, type == QEvent::ShowToParent);
    if (type == QEvent::MouseMove && FActive)
        PointerMoved();
    return QObject::eventFilter(watched, event);
}

void TFullScreen::PointerMoved() {
    const QPoint pointer = QCursor::pos();
    const QRect screen = FWindow.geometry();
    const bool atEdge =
        pointer.y() >= screen.bottom() - kEdge || pointer.y() <= screen.top() + kEdge;
    if (atEdge) {
        if (FConcealed)
            SetConcealed(false);
        return;
    }
    if (FConcealed || QApplication::activePopupWidget())
        return;
    const QWidget* under = QApplication::widgetAt(pointer);
    if (under && (under == &FPages || FPages.isAncestorOf(under)))
        SetConcealed(true);
}
