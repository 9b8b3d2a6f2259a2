// TFullScreen: the main window in full screen, its bars out of the way until the pointer asks.
#pragma once

#include <QObject>
#include <QRect>

#include <map>
#include <vector>

class QMainWindow;
class QWidget;

// In full screen the bars are hidden; they come back while the pointer is at the screen's bottom
// (or top) edge, and go again once it is back over the pages. Their owners may show or hide them
// meanwhile (a title opened or left): that is what they return to.
class TFullScreen : public QObject {
    Q_OBJECT
public:
    // pages: the area whose pointer conceals the bars again.
    TFullScreen(QMainWindow& window, QWidget& pages, std::vector<QWidget*> bars);
    ~TFullScreen() override;

    bool Active() const { return FActive; }
    void SetActive(bool active);
    bool Concealed() const { return FConcealed; }

signals:
    void ActiveChanged(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetConcealed(bool concealed);
    void PointerMoved();
    void BarShownOrHidden(QWidget* bar, bool shown);

    QMainWindow& FWindow;
    QWidget& FPages;
    // Each bar and whether its owner wants it shown.
    std::map<QWidget*, bool> FBars;
    bool FActive = false;
    bool FConcealed = false;
    // The bars are being hidden or shown here, not by their owners.
    bool FSwitching = false;
    bool FWasMaximized = false;
    QRect FNormalGeometry;
};
