// The reader's view over the reading session: display, spread layout, zones, keys, page turn.
#include "reader/ReaderView.h"

#include "app/ErrorReport.h"
#include "reader/PagePicture.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kImageHint = QStringLiteral("右クリック::Help");
const QString kTurning = QStringLiteral("ページめくり");
const QString kPaused = QStringLiteral("一時停止");
} // namespace

TReaderView::TReaderView(QString databasePath, qint64 cacheBytes, QTabWidget& pageControl,
                         QObject* parent)
    : QObject(parent)
    , FSession(databasePath, cacheBytes)
    , FStateKeeper(FSession, databasePath)
    , FPageControl(pageControl) {
    CreateWidgets();
    WireInput();
    connect(&FSession, &TReadingSession::ScreenChanged, this,
            [this] { Guarded([this] { Display(); }); });
}

TReaderView::~TReaderView() = default;

void TReaderView::CreateWidgets() {
    FSinglePage = new QWidget;
    FSinglePage->setObjectName(QStringLiteral("TabSheet2"));
    auto* singleLayout = new QVBoxLayout(FSinglePage);
    singleLayout->setContentsMargins(0, 0, 0, 0);
    FImage1 = new TImage(TImage::TFit::Proportional, FSinglePage);
    FImage1->setObjectName(QStringLiteral("Image1"));
    FImage1->setToolTip(kImageHint);
    singleLayout->addWidget(FImage1);

    // The spread page places its two pictures itself.
    FSpreadPage = new QWidget;
    FSpreadPage->setObjectName(QStringLiteral("TabSheet3"));
    FSpreadPage->setToolTip(kImageHint);
    FImage2 = new TImage(TImage::TFit::Stretch, FSpreadPage);
    FImage2->setObjectName(QStringLiteral("Image2"));
    FImage3 = new TImage(TImage::TFit::Stretch, FSpreadPage);
    FImage3->setObjectName(QStringLiteral("Image3"));

    FSliderPanel = new QWidget;
    FSliderPanel->setObjectName(QStringLiteral("Panel2"));
    FSliderPanel->setFixedHeight(41);
    auto* sliderLayout = new QHBoxLayout(FSliderPanel);
    sliderLayout->setContentsMargins(0, 0, 0, 0);
    FTrackBar = new QSlider(Qt::Horizontal, FSliderPanel);
    FTrackBar->setObjectName(QStringLiteral("TrackBar1"));
    FTrackBar->setRange(0, 0);
    FTrackBar->setSingleStep(1);
    FTrackBar->setPageStep(1);
    FTrackBar->setTickPosition(QSlider::TicksBelow);
    sliderLayout->addWidget(FTrackBar);
    connect(FTrackBar, &QSlider::valueChanged, this,
            [this] { Guarded([this] { SliderChanged(); }); });
    FSliderPanel->hide();

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("Timer1"));
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, [this] { Guarded([this] { TurnPage(); }); });
}

void TReaderView::WireInput() {
    const auto guarded = [](auto handler) {
        return [handler](QMouseEvent* e) { Guarded([&] { handler(e); }); };
    };
    FImage1->OnMouseDown = guarded([this](QMouseEvent* e) { SinglePress(e); });
    FImage1->OnMouseMove = guarded([this](QMouseEvent* e) { SingleMove(e); });
    FImage1->OnMouseUp = guarded([this](QMouseEvent*) { Release(); });
    FImage1->OnDblClick = guarded([this](QMouseEvent*) { DoubleClick(); });
    for (TImage* image : {FImage2, FImage3}) {
        image->OnMouseDown = guarded([this, image](QMouseEvent* e) { SpreadPress(image, e); });
        image->OnMouseMove = guarded([this, image](QMouseEvent* e) { SpreadMove(image, e); });
        image->OnMouseUp = guarded([this](QMouseEvent*) { Release(); });
        image->OnDblClick = guarded([this](QMouseEvent*) { DoubleClick(); });
    }
    FSpreadPage->setMouseTracking(true);
    FSpreadPage->installEventFilter(this);
    FTrackBar->installEventFilter(this);
    FPageControl.installEventFilter(this);
}

bool TReaderView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FSpreadPage)
        return SpreadPageEvent(event);
    if (watched == FTrackBar && event->type() == QEvent::KeyPress)
        return Guarded([&] { return KeyPress(static_cast<QKeyEvent*>(event)); });
    // Moves over the bare parts of the page control set the spread page's zone cursor too.
    if (watched == &FPageControl && event->type() == QEvent::MouseMove)
        Guarded([&] { SpreadPageMove(static_cast<QMouseEvent*>(event)->pos()); });
    return false;
}

bool TReaderView::SpreadPageEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        Guarded([&] { LayOutSpread(true); });
        break;
    case QEvent::MouseMove:
        Guarded([&] { SpreadPageMove(static_cast<QMouseEvent*>(event)->pos()); });
        break;
    // The second press of a double click arrives as a double click.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        Guarded([&] { SpreadPress(FSpreadPage, static_cast<QMouseEvent*>(event)); });
        break;
    case QEvent::MouseButtonRelease:
        Release();
        break;
    default:
        break;
    }
    return false;
}

// --- opening, closing, the view's choices ------------------------------------------------------

void TReaderView::Open(std::vector<TPageRow> pages, bool resume) {
    // The title read so far keeps its own place, before the new one's is read.
    FSession.Close();
    const TReadingState remembered = FStateKeeper.Begin(pages);
    FSession.Open(std::move(pages), resume ? remembered.PAGE_ID : 0, remembered.SHIFT_PAGE_ID);
    emit SheetWanted(TSheets::pgSinglePage);
    FSliderPanel->show();
    FTrackBar->setFocus();
    // The session stands on page 1: this sets the slider up and shows page 1 (or the first
    // screen) once, with the knob at whichever end "&Return" makes the start.
    SetUpSlider();
}

void TReaderView::Close() {
    QImage blank(FImage1->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    blank.fill(Qt::white);
    for (TImage* image : {FImage1, FImage2, FImage3})
        image->SetPicture(blank);
    FSliderPanel->hide();
    // The page count and the current page belonged to the closed title.
    emit StatusText(1, QString());
    emit StatusText(3, QString());
    FSession.Close();
}

TSheets::TPage TReaderView::ReadingPage() const {
    // The help page's way back: the spread page whenever spreads are on.
    return FSession.State() == pgSingle ? TSheets::pgSinglePage : TSheets::pgSpread;
}

void TReaderView::SetSpreadsChecked(bool checked) {
    // The page stays put until the view is set up; the layout follows then.
    if (checked != FSession.Spreads())
        FSession.SetSpreads(checked);
}

void TReaderView::ShowSpreadsChoice() {
    // Without an open title there is no page to keep; only the check mark changes.
    if (FPageControl.currentIndex() == TSheets::pgLibrary || !FSession.IsOpen() ||
        FSession.Pages().empty())
        return;
    SetUpSlider();
}

void TReaderView::ShiftSpread() {
    if (FSession.IsOpen() && FSession.Spreads() &&
        (SpreadShowing() || FPageControl.currentWidget() == FSinglePage)) {
        FSession.ShiftSpread();
        SetUpSlider();
    }
}

void TReaderView::SetReverse(bool reverse) {
    FSession.SetRightToLeft(reverse);
    LayOutSpread(false);
}

void TReaderView::MirrorSlider() {
    if (FSession.IsOpen())
        FTrackBar->setValue(FTrackBar->maximum() - FTrackBar->value());
}

int TReaderView::SliderIndex() const {
    return sliderIndex(FTrackBar->value(), FTrackBar->maximum(), FMirror);
}

// --- the display routine -----------------------------------------------------------------------

void TReaderView::SetUpSlider() {
    const int maximum = FSession.ScreenCount() - 1;
    const int target = FSession.Current();
    emit StatusText(1, QString::number(maximum + 1));
    const int position = FMirror ? maximum - target : target;
    {
        // A shrinking range would otherwise show an unrelated page on the way.
        const QSignalBlocker quiet(FTrackBar);
        FTrackBar->setMaximum(maximum);
    }
    if (FTrackBar->value() == position)
        SliderChanged();
    else
        FTrackBar->setValue(position);
}

void TReaderView::SliderChanged() {
    // Ticks and slider changes while no title is open have nothing to show.
    if (!FSession.IsOpen() || FSession.Pages().empty())
        return;
    FSession.Show(SliderIndex());
}

void TReaderView::Display() {
    if (FSession.State() == pgDouble) {
        ShowSpreadScreen();
    } else {
        LayOutSpread(false);
        ShowSinglePage();
    }
    FSession.ReadAhead();
}

void TReaderView::ShowSinglePage() {
    emit SheetWanted(TSheets::pgSinglePage);
    FImage1->SetPicture(FSession.Picture(0));
    emit StatusText(3, QString::number(FSession.CurrentPageId()));
}

void TReaderView::ShowSpreadScreen() {
    const TPageLayout screen = FSession.Screens()[size_t(FSession.Current())];
    emit SheetWanted(TSheets::pgSpread);
    // Both pages decode side by side. When one fails, they are shown one after the other, so
    // that a left page that decoded shows and the session stands on the page whose error is
    // reported.
    std::vector<QImage> pictures;
    try {
        pictures = FSession.Pictures();
    } catch (const std::exception&) {
        FImage2->SetPicture(FSession.Picture(0));
        pictures = {FImage2->Picture(), FSession.Picture(1)};
    }
    FImage2->SetPicture(pictures.front());
    FImage3->SetPicture(pictures.back());
    // Laid out once the spread page shows, with widths that fit the pages now shown.
    LayOutSpread(true);
    emit StatusText(3, QString::asprintf("%d , %d", screen.Left, screen.Right));
}

bool TReaderView::SpreadShowing() const {
    return FPageControl.currentWidget() == FSpreadPage;
}

// Widths follow the pictures only when the spread page itself is resized (or a screen is shown).
void TReaderView::LayOutSpread(bool fitWidths) {
    if (!SpreadShowing())
        return;
    TImage* left = FSession.RightToLeft() ? FImage3 : FImage2;
    TImage* right = FSession.RightToLeft() ? FImage2 : FImage3;
    const TSpreadGeometry geometry =
        spreadGeometry(FSpreadPage->size(), left->Picture().size(), right->Picture().size(),
                       left->width(), right->width(), fitWidths);
    left->setGeometry(geometry.Left);
    right->setGeometry(geometry.Right);
}

// --- keys and mouse ----------------------------------------------------------------------------

bool TReaderView::KeyPress(QKeyEvent* event) {
    // The slider's own keys move it the other way for Up, Down, Page Up and Page Down.
    if (FTrackBar->window()->focusWidget() != FTrackBar)
        return false;
    const std::optional<int> target =
        sliderKeyTarget(event->key(), FTrackBar->value(), FTrackBar->maximum());
    if (!target)
        return false;
    FTrackBar->setValue(*target);
    return true;
}

bool TReaderView::PagePressInMiddle(QMouseEvent* event, TCursorNumber zone) {
    if (event->button() == Qt::RightButton) {
        emit SheetWanted(TSheets::pgHelp);
        return false;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    switch (zone) {
    case TCursorNumber::Left:
        FTrackBar->setValue(FTrackBar->value() - 1);
        return false;
    case TCursorNumber::Right:
        FTrackBar->setValue(FTrackBar->value() + 1);
        return false;
    case TCursorNumber::Default:
        return true;
    }
    return false;
}

void TReaderView::SinglePress(QMouseEvent* event) {
    FPressed = FImage1;
    if (!PagePressInMiddle(event, FImage1->CursorNumber()))
        return;
    TogglePageTurn();
    FGrab = event->position().toPoint();
    FDragging = true;
}

void TReaderView::SingleMove(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const TCursorNumber zone = pageZone(pos.x(), FPageControl.width());
    FImage1->SetCursorNumber(zone);
    QWidget* window = FPageControl.window();
    if (zone != TCursorNumber::Default || !FDragging || window->isMaximized())
        return;
    window->move(window->x(), window->y() + pos.y() - FGrab.y());
    window->move(window->x() + pos.x() - FGrab.x(), window->y());
}

void TReaderView::SpreadPageMove(const QPoint& pos) {
    FSpreadPageZone = pageZone(pos.x(), FPageControl.width());
    FSpreadPage->setCursor(TImage::ZoneCursor(FSpreadPageZone));
}

void TReaderView::SpreadMove(TImage* sender, QMouseEvent* event) {
    const TImage* left = FSession.RightToLeft() ? FImage3 : FImage2;
    const TCursorNumber zone = spreadPictureZone(int(event->position().x()), sender->width(),
                                                 FPageControl.width(), sender == left);
    sender->SetCursorNumber(zone);
    FSpreadPageZone = zone;
    FSpreadPage->setCursor(TImage::ZoneCursor(zone));
    if (!FDragging || zone != TCursorNumber::Default)
        return;
    QWidget* window = FPageControl.window();
    const QPoint pointer = event->globalPosition().toPoint();
    window->move(pointer.x() - FGrab.x(), window->y());
    window->move(window->x(), pointer.y() - FGrab.y());
}

void TReaderView::SpreadPress(QObject* sender, QMouseEvent* event) {
    auto* image = qobject_cast<TImage*>(sender);
    FPressed = image;
    if (!PagePressInMiddle(event, image ? image->CursorNumber() : FSpreadPageZone))
        return;
    TogglePageTurn();
    FDragging = true;
    const QWidget* window = FPageControl.window();
    const QPoint pointer = event->globalPosition().toPoint();
    FGrab = QPoint(pointer.x() - window->x(), pointer.y() - window->y());
}

void TReaderView::DoubleClick() {
    if (!FPressed || FPressed->CursorNumber() != TCursorNumber::Default)
        return;
    QWidget* window = FPageControl.window();
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        window->showNormal();
    else
        window->showMaximized();
}

// --- automatic page turning --------------------------------------------------------------------

void TReaderView::SetTurning(bool turning) {
    FTurning = turning;
    if (turning && FTimer->interval() > 0)
        FTimer->start();
    else
        FTimer->stop();
}

void TReaderView::SetTurnInterval(int seconds) {
    FTimer->setInterval(seconds * 1000);
    SetTurning(FTurnAllowed && seconds != 0);
}

void TReaderView::TogglePageTurn() {
    if (FTurnAllowed)
        SetTurning(!FTurning);
    FImage1->setToolTip(FTurning ? kTurning : kPaused);
    FSpreadPage->setToolTip(FImage1->toolTip());
}

void TReaderView::TurnPage() {
    // The reader may have been left while the timer runs on: nothing to turn then.
    if (!FSession.IsOpen())
        return;
    // A page that failed to decode is being reported: further ticks would stack more reports.
    if (ErrorReportShowing())
        return;
    const int maximum = FTrackBar->maximum();
    if (FSession.RightToLeft() && FTrackBar->value() == 0)
        FTrackBar->setValue(maximum);
    else if (!FSession.RightToLeft() && FTrackBar->value() == maximum)
        FTrackBar->setValue(0);
    const int page = FPageControl.currentIndex();
    if (page != TSheets::pgSinglePage && page != TSheets::pgSpread)
        return;
    FTrackBar->setValue(FTrackBar->value() + (FSession.RightToLeft() ? -1 : 1));
}
