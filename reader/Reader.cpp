// The page reader of the main window: opening a title, the display routine, keys and mouse.
#include "app/MainWindow.h"

#include "reader/LibraryView.h"
#include "reader/LoadingWindow.h"
#include "reader/ReaderRules.h"
#include "store/PageCache.h"
#include "store/PageStore.h"

#include <QAction>
#include <QKeyEvent>
#include <QSlider>

void TForm1::ListBox1DblClick() {
    const QString title = LibraryView->SelectedTitleText();
    if (title.isEmpty())
        return;
    // Dropped before opening, so that TitlePages builds the cache anew from the newly loaded file
    // and rows.
    PageCache.reset();
    // mrAbort, whether from Esc, a failed fetch or an empty title, leaves the library page
    // showing.
    if (Form3->Open(title) != QDialog::Accepted)
        return;
    SetActivePage(pgSinglePage);
    Back->setEnabled(true);
    doubleScreen->setEnabled(true);
    ReversePage->setEnabled(true);
    Panel2->show();
    TrackBar1->setFocus();
    // The loaded table stands on its first row: this sets the slider up and shows page 1 (or
    // the first screen) once, with the knob at whichever end "&Return" makes the start.
    doubleScreenExecute();
}

// The slider position is turned into a zero-based screen index, with Action2's check state passed
// to sliderIndex.
int TForm1::SliderIndex() const {
    return sliderIndex(TrackBar1->value(), TrackBar1->maximum(), Action2->isChecked());
}

void TForm1::TrackBar1Change() {
    // Ticks and slider changes while no title is open have nothing to show.
    if (!DataModule4->FDMemTable1.Active() || DataModule4->FDMemTable1.IsEmpty())
        return;
    if (double_ != pgSingle) {
        ShowSpreadScreen();
    } else {
        // Single-page mode: the table is moved to the slider index plus one before the page is
        // shown.
        DataModule4->FDMemTable1.Locate(SliderIndex() + 1);
        TabSheet3Resize(TrackBar1);
        ShowSinglePage();
    }
    // Runs after the screen is shown, so the current screen's pages are requested first.
    ReadAhead(SliderIndex());
}

void TForm1::ShowSinglePage() {
    const TPageMemTable& pages = DataModule4->FDMemTable1;
    SetActivePage(pgSinglePage);
    Image1->SetPicture(TitlePages().Pages({pages.RecNo()}).front());
    SetStatusText(3, QString::number(pages.Current().PAGE_ID));
}

// Built lazily, because ListBox1DblClick and BackExecute both reset it; the first use after a load
// picks up that title's file and rows.
TPageCache& TForm1::TitlePages() {
    if (!PageCache)
        PageCache =
            std::make_unique<TPageCache>(DataModule4->FileName(), DataModule4->FDMemTable1.Rows());
    return *PageCache;
}

std::vector<int> TForm1::ScreenPositions(int screen) const {
    const TPageMemTable& pages = DataModule4->FDMemTable1;
    // In single mode the screen index plus one serves as the page id. In spread mode it is the
    // screen's Left and Right, where a Right of 0 is skipped and ids that IndexOf does not find
    // (-1) are dropped.
    std::vector<qint32> pageIds{screen + 1};
    if (double_ != pgSingle) {
        if (screen < 0 || screen >= int(pageList.size()))
            return {};
        pageIds = {pageList[size_t(screen)].Left, pageList[size_t(screen)].Right};
    }
    std::vector<int> positions;
    for (qint32 pageId : pageIds)
        if (const int position = pageId > 0 ? pages.IndexOf(pageId) : -1; position >= 0)
            positions.push_back(position);
    return positions;
}

void TForm1::ReadAhead(int screen) {
    // Showing the same screen again keeps the last direction: from 4 to 5 gives 1, and 5 again
    // stays 1.
    if (screen != LastScreen)
        ReadDirection = screen > LastScreen ? 1 : -1;
    LastScreen = screen;
    // The screen count is the record count in single mode and the spread list's length otherwise.
    const int screens =
        double_ == pgSingle ? DataModule4->FDMemTable1.RecordCount() : int(pageList.size());
    std::vector<int> positions;
    for (int ahead : readAheadScreens(screen, screens, ReadDirection, 2))
        for (int position : ScreenPositions(ahead))
            positions.push_back(position);
    TitlePages().ReadAhead(positions);
}

void TForm1::Action2Execute() {
    // Mirrors the knob: value 2 of a maximum of 9 becomes 7.
    if (DataModule4->FDMemTable1.Active())
        TrackBar1->setValue(TrackBar1->maximum() - TrackBar1->value());
}

void TForm1::BackExecute() {
    // Expanded to at least 1x1 so that a control of zero size still gets a picture that is not
    // null and gets painted white.
    QImage blank(Image1->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    blank.fill(Qt::white);
    for (TImage* image : {Image1, Image2, Image3})
        image->SetPicture(blank);
    SetActivePage(pgLibrary);
    Panel2->hide();
    // The page count and the current page belonged to the closed title.
    SetStatusText(1, QString());
    SetStatusText(3, QString());
    ReversePage->setEnabled(false);
    // With the table closed, TrackBar1Change and Timer1Timer find it inactive and do nothing.
    PageCache.reset();
    DataModule4->FDMemTable1.Close();
}

bool TForm1::FormKeyDown(QKeyEvent* event) {
    // Esc returns to the library whichever widget has focus.
    if (event->key() == Qt::Key_Escape) {
        BackExecute();
        return true;
    }
    // The slider's own keys move it the other way for Up, Down, Page Up and Page Down.
    if (focusWidget() != TrackBar1)
        return false;
    const std::optional<int> target =
        sliderKeyTarget(event->key(), TrackBar1->value(), TrackBar1->maximum());
    // Keys that sliderKeyTarget does not map return false and get their normal handling.
    if (!target)
        return false;
    TrackBar1->setValue(*target);
    return true;
}

// True only for a left press in the middle zone. A right press opens the help page, and a left
// press in a side zone steps the slider by one.
bool TForm1::PagePressInMiddle(QMouseEvent* event, TCursorNumber zone) {
    if (event->button() == Qt::RightButton) {
        SetActivePage(pgHelp);
        return false;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    switch (zone) {
    case TCursorNumber::Left:
        TrackBar1->setValue(TrackBar1->value() - 1);
        return false;
    case TCursorNumber::Right:
        TrackBar1->setValue(TrackBar1->value() + 1);
        return false;
    case TCursorNumber::Default:
        return true;
    }
    return false;
}

void TForm1::Image1MoueDown(QMouseEvent* event) {
    // Recorded before the zone test, so that Image1DblClick checks the zone of the image that was
    // pressed.
    PressedImage = Image1;
    if (!PagePressInMiddle(event, Image1->CursorNumber()))
        return;
    togglePageTurn();
    // dp is the press point that the drag in Image1MouseMove measures from.
    dp = event->position().toPoint();
    dm = true;
}

void TForm1::Image1MouseMove(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const TCursorNumber zone = pageZone(pos.x(), PageControl1->width());
    Image1->SetCursorNumber(zone);
    // The window is dragged only from the middle zone, while the button is held, and when the
    // window is not maximized.
    if (zone != TCursorNumber::Default || !dm || isMaximized())
        return;
    move(x(), y() + pos.y() - dp.y());
    move(x() + pos.x() - dp.x(), y());
}

void TForm1::Image1MouseUp(QMouseEvent*) {
    dm = false;
}

void TForm1::Image1DblClick(QMouseEvent*) {
    // Only a double click in the middle zone toggles; a maximized, minimized or full-screen window
    // is restored, any other one is maximized.
    if (!PressedImage || PressedImage->CursorNumber() != TCursorNumber::Default)
        return;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        showNormal();
    else
        showMaximized();
}
