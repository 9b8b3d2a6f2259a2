// TFullScreen: the main window in full screen, its bars out of the way until the pointer asks.
#pragma once

#include <QObject>

#include <vector>

class QMainWindow;
class QWidget;

// In full screen the bars take no room; they come back while the pointer is at the screen's
// bottom (or top) edge or over a bar, and go again once it is back over the pages. Their owners
// still show and hide them as before: concealing only takes their height away.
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
    struct TBar {
        QWidget* Widget;
        int MinimumHeight;
        int MaximumHeight;
    };
    void SetConcealed(bool concealed);
    void PointerMoved();

    QMainWindow& FWindow;
    QWidget& FPages;
    std::vector<TBar> FBars;
    bool FActive = false;
    bool FConcealed = false;
    bool FWasMaximized = false;
};
