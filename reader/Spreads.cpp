// Two-page spreads of the main window: setting the view up, layout and mouse zones.
#include "app/MainWindow.h"

#include "reader/ReaderRules.h"
#include "store/PageCache.h"
#include "store/PageStore.h"

#include <QAction>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace {

std::vector<TPageMark> pageMarks(const TPageMemTable& table) {
    std::vector<TPageMark> marks;
    marks.reserve(size_t(table.RecordCount()));
    for (const TPageRow& row : table.Rows())
        marks.push_back({row.PAGE_ID, row.SUBIMAGE == 1});
    return marks;
}

} // namespace

void TForm1::doubleScreenExecute() {
    TPageMemTable& pages = DataModule4->FDMemTable1;
    // Without an open title there is no page to keep; only the check mark changes.
    if (ActivePage() == pgLibrary || !pages.Active() || pages.IsEmpty())
        return;
    const qint32 pageId = pages.Current().PAGE_ID;
    int maximum = 0;
    int target = 0;
    if (!doubleScreen->isChecked()) {
        double_ = pgSingle;
        maximum = pages.RecordCount() - 1;
        target = pageId - 1;
    } else {
        pageList = buildPageList(pageMarks(pages));
        maximum = int(pageList.size()) - 1;
        target = findLayout(pageList, pageId, double_);
    }
    SetStatusText(1, QString::number(maximum + 1));
    LastScreen = target;
    const int position = Action2->isChecked() ? maximum - target : target;
    {
        // A shrinking range would otherwise show an unrelated page on the way.
        const QSignalBlocker quiet(TrackBar1);
        TrackBar1->setMaximum(maximum);
    }
    if (TrackBar1->value() == position)
        TrackBar1Change();
    else
        TrackBar1->setValue(position);
}

void TForm1::ShowSpreadScreen() {
    const int index = SliderIndex();
    if (index < 0 || index >= int(pageList.size()))
        return;
    const TPageLayout screen = pageList[size_t(index)];
    double_ = isSingleScreen(pageList, index) ? pgSemi : pgDouble;
    TPageMemTable& pages = DataModule4->FDMemTable1;
    pages.Locate(screen.Left);
    if (double_ == pgSemi) {
        TabSheet3Resize(TrackBar1);
        ShowSinglePage();
        return;
    }
    SetActivePage(pgSpread);
    const int left = pages.RecNo();
    const int right = std::min(left + 1, pages.RecordCount() - 1);
    // Both pages decode side by side when neither is cached, and are shown in reading order: a
    // right page that cannot be decoded is raised once the left one shows and its own row is
    // current, so that what was loaded before the failure stays.
    std::vector<QImage> pictures;
    try {
        pictures = TitlePages().Pages({left, right});
    } catch (...) {
        // The cache keeps a left page that did decode; one that did not raises its own error.
        Image2->SetPicture(TitlePages().Pages({left}).front());
        pages.Next();
        throw;
    }
    Image2->SetPicture(pictures.front());
    pages.Next();
    Image3->SetPicture(pictures.back());
    // Laid out once the spread page shows, with widths that fit the pages now shown.
    TabSheet3Resize(TabSheet3);
    SetStatusText(3, QString::asprintf("%d , %d", screen.Left, screen.Right));
}

void TForm1::ReversePageExecute() {
    reverse = ReversePage->isChecked();
    TabSheet3Resize(ReversePage);
}

void TForm1::TabSheet3Resize(QObject* sender) {
    if (ActivePage() != pgSpread)
        return;
    TImage* left = reverse ? Image3 : Image2;
    TImage* right = reverse ? Image2 : Image3;
    const TSpreadGeometry geometry =
        spreadGeometry(TabSheet3->size(), left->Picture().size(), right->Picture().size(),
                       left->width(), right->width(), sender == TabSheet3);
    left->setGeometry(geometry.Left);
    right->setGeometry(geometry.Right);
}

void TForm1::TabSheet3MouseMove(QObject*, const QPoint& pos) {
    TabSheet3Cursor = pageZone(pos.x(), PageControl1->width());
    TabSheet3->setCursor(TImage::ZoneCursor(TabSheet3Cursor));
}

void TForm1::Image2MouseMove(TImage* sender, QMouseEvent* event) {
    const TImage* left = reverse ? Image3 : Image2;
    const TCursorNumber zone = spreadPictureZone(int(event->position().x()), sender->width(),
                                                 PageControl1->width(), sender == left);
    sender->SetCursorNumber(zone);
    TabSheet3Cursor = zone;
    TabSheet3->setCursor(TImage::ZoneCursor(zone));
    if (!dm || zone != TCursorNumber::Default)
        return;
    const QPoint pointer = event->globalPosition().toPoint();
    move(pointer.x() - dp.x(), y());
    move(x(), pointer.y() - dp.y());
}

void TForm1::Image2MouseDown(QObject* sender, QMouseEvent* event) {
    auto* image = qobject_cast<TImage*>(sender);
    PressedImage = image;
    if (!PagePressInMiddle(event, image ? image->CursorNumber() : TabSheet3Cursor))
        return;
    togglePageTurn();
    dm = true;
    const QPoint pointer = event->globalPosition().toPoint();
    dp = QPoint(pointer.x() - x(), pointer.y() - y());
}
