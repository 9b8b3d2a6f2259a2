// Full screen with bars that come back at the screen's edge.
#include "app/FullScreen.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

namespace {
// How close to the edge the pointer must come, in pixels.
constexpr int kEdge = 3;
} // namespace

TFullScreen::TFullScreen(QMainWindow& window, QWidget& pages, std::vector<QWidget*> bars)
    : QObject(&window)
    , FWindow(window)
    , FPages(pages) {
    for (QWidget* bar : bars)
        FBars.push_back({bar, bar->minimumHeight(), bar->maximumHeight()});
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
        FWindow.showFullScreen();
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        if (FWasMaximized)
            FWindow.showMaximized();
        else
            FWindow.showNormal();
    }
    SetConcealed(active);
    emit ActiveChanged(active);
}

void TFullScreen::SetConcealed(bool concealed) {
    FConcealed = concealed;
    for (const TBar& bar : FBars) {
        bar.Widget->setMinimumHeight(concealed ? 0 : bar.MinimumHeight);
        bar.Widget->setMaximumHeight(concealed ? 0 : bar.MaximumHeight);
    }
}

bool TFullScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove)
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
