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
#include <QWheelEvent>

#include <cmath>
#include <utility>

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
    WireSharpness();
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
    FImage1->Placer = [this](QSizeF picture, QSizeF control) {
        return FViewport.Place(picture, control);
    };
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
    for (TImage* image : {FImage1, FImage2, FImage3})
        image->OnWheel = [this](QWheelEvent* e) { Guarded([&] { Wheel(e); }); };
    FSpreadPage->setMouseTracking(true);
    FSpreadPage->installEventFilter(this);
    FImage1->installEventFilter(this);
    FTrackBar->installEventFilter(this);
    FPageControl.installEventFilter(this);
}

bool TReaderView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FSpreadPage)
        return SpreadPageEvent(event);
    // A new size of the reading area: read-ahead scales for it from now on.
    if (watched == FImage1 && event->type() == QEvent::Resize && FSession.IsOpen())
        Guarded([&] { FSession.PageCache().SetScaleTarget(ReadAheadTarget()); });
    if (watched == FTrackBar && event->type() == QEvent::KeyPress)
        return Guarded([&] { return KeyPress(static_cast<QKeyEvent*>(event)); });
    // Moves over the bare parts of the page control set the spread page's zone cursor too.
    if (watched == &FPageControl && event->type() == QEvent::MouseMove)
        Guarded([&] { SpreadPageMove(static_cast<QMouseEvent*>(event)->pos()); });
    return false;
}

void TReaderView::WireSharpness() {
    for (TImage* image : {FImage1, FImage2, FImage3}) {
        image->FindSharp = [this, image](QSize size) {
            const auto shown = FShown.find(image);
            if (!FSession.IsOpen() || shown == FShown.end())
                return QImage();
            return FSession.PageCache().Scaled(shown->second, size);
        };
        connect(image, &TImage::SharpWanted, this,
                [this, image](QSize size) { RequestSharp(image, size); });
    }
}

// The sharp picture is made on a worker; it replaces the one drawn at paint time if the picture
// still shows the same page by then.
void TReaderView::RequestSharp(TImage* image, QSize deviceSize) {
    const auto shown = FShown.find(image);
    if (!FSession.IsOpen() || shown == FShown.end())
        return;
    const qint64 key = image->Picture().cacheKey();
    FSession.PageCache().RequestScaled(shown->second, deviceSize, [image, key](QImage scaled) {
        QMetaObject::invokeMethod(
            image,
            [image, key, scaled = std::move(scaled)] {
                if (image->Picture().cacheKey() == key)
                    image->SetSharp(scaled);
            },
            Qt::QueuedConnection);
    });
}

// The size read-ahead scales each page to: the size the page would be shown at on a screen of
// its own kind (a spread partner of the same height).
TScaleTarget TReaderView::ReadAheadTarget() const {
    const qreal ratio = FImage1->devicePixelRatioF();
    const TPageViewport viewport = FViewport;
    const bool spread = FSession.State() != pgSingle;
    const bool designed = DesignedSpread();
    const QSizeF view = spread ? QSizeF(FSpreadPage->size()) : QSizeF(FImage1->size());
    return [=](QSize page) {
        if (page.isEmpty() || view.isEmpty())
            return QSize();
        QSizeF drawn;
        if (spread && designed) {
            drawn =
                QSizeF(std::nearbyint(view.height() / page.height() * page.width()), view.height());
        } else {
            const QSizeF content = spread ? QSizeF(2.0 * page.width(), page.height()) : page;
            drawn = QSizeF(page) * viewport.Scale(content, view);
        }
        return QSize(qRound(drawn.width() * ratio), qRound(drawn.height() * ratio));
    };
}

bool TReaderView::SpreadPageEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        Guarded([&] { LayOutSpread(true); });
        break;
    case QEvent::MouseMove:
        Guarded([&] {
            SpreadPageMove(static_cast<QMouseEvent*>(event)->pos());
            if (FPanning)
                PanMove(static_cast<QMouseEvent*>(event));
        });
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
    FShown.clear();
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
    if (std::exchange(FEnterAtEnd, false))
        FViewport.ToEnd(FSession.RightToLeft());
    else
        FViewport.ToStart(FSession.RightToLeft());
    if (FSession.State() == pgDouble) {
        ShowSpreadScreen();
    } else {
        LayOutSpread(false);
        ShowSinglePage();
    }
    FSession.PageCache().SetScaleTarget(ReadAheadTarget());
    FSession.ReadAhead();
}

void TReaderView::ShowSinglePage() {
    emit SheetWanted(TSheets::pgSinglePage);
    const std::vector<int> positions = FSession.ScreenPositions(FSession.Current());
    FShown.erase(FImage1);
    FImage1->SetPicture(FSession.Picture(0));
    if (!positions.empty())
        FShown[FImage1] = positions.front();
    emit StatusText(3, QString::number(FSession.CurrentPageId()));
}

void TReaderView::ShowSpreadScreen() {
    const TPageLayout screen = FSession.Screens()[size_t(FSession.Current())];
    emit SheetWanted(TSheets::pgSpread);
    // Both pages decode side by side. When one fails, they are shown one after the other, so
    // that a left page that decoded shows and the session stands on the page whose error is
    // reported.
    const std::vector<int> positions = FSession.ScreenPositions(FSession.Current());
    FShown.erase(FImage2);
    FShown.erase(FImage3);
    std::vector<QImage> pictures;
    try {
        pictures = FSession.Pictures();
    } catch (const std::exception&) {
        FImage2->SetPicture(FSession.Picture(0));
        FShown[FImage2] = positions.front();
        pictures = {FImage2->Picture(), FSession.Picture(1)};
    }
    FImage2->SetPicture(pictures.front());
    FImage3->SetPicture(pictures.back());
    FShown[FImage2] = positions.front();
    FShown[FImage3] = positions.back();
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
    if (!DesignedSpread()) {
        LayOutZoomedSpread();
        return;
    }
    TImage* left = FSession.RightToLeft() ? FImage3 : FImage2;
    TImage* right = FSession.RightToLeft() ? FImage2 : FImage3;
    const TSpreadGeometry geometry =
        spreadGeometry(FSpreadPage->size(), left->Picture().size(), right->Picture().size(),
                       left->width(), right->width(), fitWidths);
    left->setGeometry(geometry.Left);
    right->setGeometry(geometry.Right);
}

bool TReaderView::DesignedSpread() const {
    return FViewport.Fit() == TFitMode::Page && !FViewport.Zoom();
}

namespace {
// A page's width at the given height.
double widthAt(QSize picture, double height) {
    return picture.isEmpty() ? 0 : height / picture.height() * picture.width();
}
} // namespace

QSizeF TReaderView::Content() const {
    if (!SpreadShowing())
        return FImage1->Picture().size();
    const QSize left = FImage2->Picture().size();
    const QSize right = FImage3->Picture().size();
    const double height = std::max(left.height(), right.height());
    return {widthAt(left, height) + widthAt(right, height), height};
}

QSizeF TReaderView::ViewArea() const {
    return SpreadShowing() ? QSizeF(FSpreadPage->size()) : QSizeF(FImage1->size());
}

// Fitted other than by design, or zoomed: the two pages side by side as one content, placed by
// the viewport, each as high as the content.
void TReaderView::LayOutZoomedSpread() {
    TImage* left = FSession.RightToLeft() ? FImage3 : FImage2;
    TImage* right = FSession.RightToLeft() ? FImage2 : FImage3;
    const QSizeF content = Content();
    const QRectF place = FViewport.Place(content, ViewArea());
    const double leftShare =
        content.isEmpty() ? 0.5
                          : widthAt(left->Picture().size(), content.height()) / content.width();
    const QRectF leftRect(place.topLeft(), QSizeF(place.width() * leftShare, place.height()));
    const QRectF rightRect(leftRect.topRight(),
                           QSizeF(place.width() - leftRect.width(), place.height()));
    left->setGeometry(leftRect.toRect());
    right->setGeometry(rightRect.toRect());
}

void TReaderView::Relayout() {
    if (SpreadShowing())
        LayOutSpread(true);
    else
        FImage1->update();
    if (FSession.IsOpen())
        FSession.PageCache().SetScaleTarget(ReadAheadTarget());
}

bool TReaderView::Overflowing() const {
    return FSession.IsOpen() && FViewport.Overflows(Content(), ViewArea());
}

void TReaderView::SetFit(TFitMode fit) {
    FViewport.SetFit(fit);
    FViewport.ToStart(FSession.RightToLeft());
    Relayout();
}

void TReaderView::ZoomIn() {
    const QSizeF view = ViewArea();
    if (FViewport.ZoomBy(TPageViewport::ZoomStep, QPointF(view.width() / 2, view.height() / 2),
                         Content(), view))
        Relayout();
}

void TReaderView::ZoomOut() {
    const QSizeF view = ViewArea();
    if (FViewport.ZoomBy(1 / TPageViewport::ZoomStep, QPointF(view.width() / 2, view.height() / 2),
                         Content(), view))
        Relayout();
}

void TReaderView::ZoomReset() {
    SetFit(TFitMode::Page);
}

void TReaderView::TurnBy(int step) {
    const int maximum = FTrackBar->maximum();
    const int index = SliderIndex() + step;
    if (index < 0 || index > maximum)
        return;
    FEnterAtEnd = step < 0;
    FTrackBar->setValue(FMirror ? maximum - index : index);
    FEnterAtEnd = false;
}

void TReaderView::ScrollOrTurn(double dy) {
    if (!Pan(QPointF(0, -dy)))
        TurnBy(dy > 0 ? 1 : -1);
}

void TReaderView::Wheel(QWheelEvent* event) {
    if (!FSession.IsOpen())
        return;
    event->accept();
    const int notches = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier) {
        const QWidget* area = SpreadShowing() ? FSpreadPage : FImage1;
        const QPointF anchor = area->mapFromGlobal(event->globalPosition().toPoint()).toPointF();
        if (FViewport.ZoomBy(std::pow(TPageViewport::ZoomStep, notches / 120.0), anchor, Content(),
                             ViewArea()))
            Relayout();
        return;
    }
    if (Overflowing() && Pan(QPointF(0, notches))) {
        FWheelRest = 0;
        return;
    }
    FWheelRest += notches;
    if (std::abs(FWheelRest) < 120)
        return;
    const int step = FWheelRest < 0 ? 1 : -1;
    FWheelRest = 0;
    TurnBy(step);
}

// --- keys and mouse ----------------------------------------------------------------------------

bool TReaderView::KeyPress(QKeyEvent* event) {
    // The slider's own keys move it the other way for Up, Down, Page Up and Page Down.
    if (FTrackBar->window()->focusWidget() != FTrackBar)
        return false;
    if (event->key() == Qt::Key_Space) {
        const bool back = event->modifiers() & Qt::ShiftModifier;
        const double page = ViewArea().height() * 0.9;
        if (Overflowing())
            ScrollOrTurn(back ? -page : page);
        else
            TurnBy(back ? -1 : 1);
        return true;
    }
    // A page larger than the view scrolls first; the key turns once its end is reached.
    if (Overflowing()) {
        const double line = ViewArea().height() / 10;
        const double page = ViewArea().height() * 0.9;
        switch (event->key()) {
        case Qt::Key_Down:
            ScrollOrTurn(line);
            return true;
        case Qt::Key_Up:
            ScrollOrTurn(-line);
            return true;
        case Qt::Key_PageDown:
            ScrollOrTurn(page);
            return true;
        case Qt::Key_PageUp:
            ScrollOrTurn(-page);
            return true;
        default:
            break;
        }
    }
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
    if (Overflowing()) {
        FPanning = true;
        FPanMoved = false;
        FPanFrom = event->globalPosition().toPoint();
        return;
    }
    TogglePageTurn();
    FGrab = event->position().toPoint();
    FDragging = true;
}

void TReaderView::SingleMove(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const TCursorNumber zone = pageZone(pos.x(), FPageControl.width());
    FImage1->SetCursorNumber(zone);
    if (FPanning) {
        PanMove(event);
        return;
    }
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
    // Zoomed or fitted otherwise, the pictures no longer meet in the middle: the zone is the
    // page control's third under the pointer.
    const TCursorNumber zone =
        DesignedSpread() ? spreadPictureZone(int(event->position().x()), sender->width(),
                                             FPageControl.width(), sender == left)
                         : pageZone(sender->mapTo(&FPageControl, event->position().toPoint()).x(),
                                    FPageControl.width());
    sender->SetCursorNumber(zone);
    FSpreadPageZone = zone;
    FSpreadPage->setCursor(TImage::ZoneCursor(zone));
    if (FPanning) {
        PanMove(event);
        return;
    }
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
    if (Overflowing()) {
        FPanning = true;
        FPanMoved = false;
        FPanFrom = event->globalPosition().toPoint();
        return;
    }
    TogglePageTurn();
    FDragging = true;
    const QWidget* window = FPageControl.window();
    const QPoint pointer = event->globalPosition().toPoint();
    FGrab = QPoint(pointer.x() - window->x(), pointer.y() - window->y());
}

void TReaderView::PanMove(QMouseEvent* event) {
    const QPoint pointer = event->globalPosition().toPoint();
    const QPoint delta = pointer - std::exchange(FPanFrom, pointer);
    if (delta.manhattanLength() == 0)
        return;
    FPanMoved = true;
    Pan(delta);
}

bool TReaderView::Pan(QPointF delta) {
    if (!FViewport.PanBy(delta, Content(), ViewArea()))
        return false;
    Relayout();
    return true;
}

void TReaderView::Release() {
    // A click that did not pan still toggles the page turn, as a click on a fitted page does.
    if (std::exchange(FPanning, false) && !FPanMoved)
        TogglePageTurn();
    FDragging = false;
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
