// The reader's view: the single page, the spread page and the page slider over the reading
// session, with the mouse zones, the window drag and the automatic page turn.
#pragma once

#include "app/Sheets.h"
#include "reader/PageViewport.h"
#include "reader/ReaderRules.h"
#include "reader/ReadingSession.h"
#include "reader/ReadingStateKeeper.h"
#include "store/PageCache.h"

#include <QObject>
#include <QPoint>

#include <map>

class QKeyEvent;
class QMouseEvent;
class QSlider;
class QTabWidget;
class QTimer;
class QWheelEvent;
class TImage;

class TReaderView : public QObject {
    Q_OBJECT
public:
    // pageControl: the shell's page control, whose width sets the zones and whose current page
    // tells what shows; the view's sheets are added to it by the shell.
    TReaderView(QString databasePath, qint64 cacheBytes, QTabWidget& pageControl,
                QObject* parent = nullptr);
    ~TReaderView() override;

    QWidget* SinglePage() const { return FSinglePage; }
    QWidget* SpreadPage() const { return FSpreadPage; }
    // The bar with the page slider, under the pages while a title is open.
    QWidget* SliderPanel() const { return FSliderPanel; }
    TReadingSession& Session() { return FSession; }
    const TReadingSession& Session() const { return FSession; }

    // Reads the title's page list from its first screen, or from the remembered one when
    // resume is set; a remembered spread shift holds either way.
    void Open(std::vector<TPageRow> pages, bool resume = false);
    // Keeps the open title's reading place in the database file.
    TReadingStateKeeper& StateKeeper() { return FStateKeeper; }
    // "Shift spread by one page": only while a spread screen is shown.
    void ShiftSpread();
    // Blanks the pictures and lets the title go.
    void Close();
    // The reading page that matches the current screen: the single page or the spread page.
    TSheets::TPage ReadingPage() const;

    // The check marks of "&Double", "&Reverse" and "&Return"; they outlive the title.
    void SetSpreadsChecked(bool checked);
    void SetReverse(bool reverse);
    void SetMirror(bool mirror) { FMirror = mirror; }
    // "&Double" chosen: the slider runs over the screens of the new view, on the same page.
    void ShowSpreadsChoice();
    // "&Return" chosen: the slider is mirrored, the page stays.
    void MirrorSlider();

    // Slider index: the position read in reading order, mirrored while "&Return" is checked.
    int SliderIndex() const;
    // A key for the reader; true when it used it.
    bool KeyPress(QKeyEvent* event);

    // Fit, zoom and pan of the pages shown; they stay from screen to screen.
    const TPageViewport& Viewport() const { return FViewport; }
    void SetFit(TFitMode fit);
    // One zoom step in or out around the middle of the reading area; Ctrl+0 goes back to fit page.
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();
    // Moves a page larger than the view by delta, as far as its edges allow; false when it stays.
    bool Pan(QPointF delta);
    // The wheel over the pages: scrolls a page larger than the view and turns at its end; with
    // Ctrl, zooms around the pointer.
    void Wheel(QWheelEvent* event);

    // Automatic page turning: allowed while "StayOnTop" is checked, every interval seconds.
    void SetTurnAllowed(bool allowed) { FTurnAllowed = allowed; }
    void SetTurnInterval(int seconds);
    bool Turning() const { return FTurning; }
    void TurnPage();
    QTimer* Timer() const { return FTimer; }
    // A press in the middle zone started a window drag that has not ended yet.
    bool Dragging() const { return FDragging; }

signals:
    // The shell switches its page control; connected directly, so the page shows at once.
    void SheetWanted(TSheets::TPage page);
    void StatusText(int panel, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateWidgets();
    void WireInput();
    bool SpreadPageEvent(QEvent* event);
    void WireSharpness();
    void RequestSharp(TImage* image, QSize deviceSize);
    TScaleTarget ReadAheadTarget() const;

    // Sets the slider up for the current layout and shows the current screen.
    void SetUpSlider();
    void SliderChanged();
    void Display();
    void ShowSinglePage();
    void ShowSpreadScreen();
    void LayOutSpread(bool fitWidths);
    void LayOutZoomedSpread();
    bool SpreadShowing() const;
    // The screen's pages at their own pixels and the area they are shown in.
    QSizeF Content() const;
    QSizeF ViewArea() const;
    // The spread shows as designed: each page as high as the page area, meeting in the middle.
    bool DesignedSpread() const;
    void Relayout();
    // Scrolls by dy (down when positive); at the end of the page turns by one screen instead.
    void ScrollOrTurn(double dy);
    // One screen on in reading order (step 1) or back (-1); back lands on the end of the screen.
    void TurnBy(int step);
    bool Overflowing() const;
    TCursorNumber ZoneAt(const QWidget* widget, QPoint pos) const;

    bool PagePressInMiddle(QMouseEvent* event, TCursorNumber zone);
    void SinglePress(QMouseEvent* event);
    void SingleMove(QMouseEvent* event);
    void SpreadMove(TImage* sender, QMouseEvent* event);
    void SpreadPress(QObject* sender, QMouseEvent* event);
    void SpreadPageMove(const QPoint& pos);
    void Release();
    void PanMove(QMouseEvent* event);
    void DoubleClick();
    void TogglePageTurn();
    void SetTurning(bool turning);

    TReadingSession FSession;
    // After the session: it writes the open title's place when it goes.
    TReadingStateKeeper FStateKeeper;
    QTabWidget& FPageControl;
    QWidget* FSinglePage = nullptr;
    QWidget* FSpreadPage = nullptr;
    TImage* FImage1 = nullptr;
    TImage* FImage2 = nullptr;
    TImage* FImage3 = nullptr;
    QWidget* FSliderPanel = nullptr;
    QSlider* FTrackBar = nullptr;
    QTimer* FTimer = nullptr;
    TPageViewport FViewport;
    // The page each picture shows, by position in the page list (-1: none).
    std::map<const TImage*, int> FShown;
    // The next screen shown starts at its end (reached by scrolling back).
    bool FEnterAtEnd = false;
    // Wheel turns wait for a whole notch, which touchpads deliver in parts.
    int FWheelRest = 0;
    // A press in the middle zone of a page larger than the view pans it; a press that does not
    // move toggles the page turn.
    bool FPanning = false;
    bool FPanMoved = false;
    QPoint FPanFrom;

    bool FMirror = false;
    // The window drag started by a press in the middle zone, and its grab point.
    bool FDragging = false;
    QPoint FGrab;
    // The picture pressed last: a double click acts on its zone.
    TImage* FPressed = nullptr;
    // Zone cursor last given to the spread page, which has no cursor number of its own.
    TCursorNumber FSpreadPageZone = TCursorNumber::Default;
    bool FTurnAllowed = false;
    // A timer switched on with interval 0 would fire without pause: it is only marked on.
    bool FTurning = false;
};
