// The reading session: screens of the open title, the current one, decoding and read-ahead.
#include "reader/ReadingSession.h"

#include "reader/ReaderRules.h"
#include "store/PageCache.h"

#include <algorithm>
#include <stdexcept>

// Each page becomes a screen of its own with Right left at 0; ScreenPositions skips page ids of 0
// or less, so such a screen yields exactly one position.
std::vector<TPageLayout> TSinglePageLayout::Screens(const std::vector<TPageMark>& pages) const {
    std::vector<TPageLayout> screens;
    screens.reserve(pages.size());
    for (const TPageMark& page : pages)
        screens.push_back({page.PageId, 0});
    return screens;
}

std::vector<TPageLayout> TSpreadLayout::Screens(const std::vector<TPageMark>& pages) const {
    return buildPageList(pages, FShiftPage);
}

// A cache budget of zero or less falls back to the page cache's default budget.
TReadingSession::TReadingSession(QString databasePath, qint64 cacheBytes, QObject* parent)
    : QObject(parent)
    , FPath(std::move(databasePath))
    , FCacheBytes(cacheBytes > 0 ? cacheBytes : TPageCache::DefaultBudget) {}

TReadingSession::~TReadingSession() = default;

void TReadingSession::Open(std::vector<TPageRow> pages, qint32 startPage, qint32 shiftPage) {
    // Closing first means Closing is emitted for the previous title while it is still open, and
    // that title's decoded pages are dropped before the new list is taken.
    Close();
    FPages = std::move(pages);
    FOpen = true;
    const bool known = std::any_of(FPages.begin(), FPages.end(),
                                   [&](const TPageRow& row) { return row.PAGE_ID == startPage; });
    // A startPage not in the list, such as the default 0, lands on the first page; an empty list
    // leaves the page id at 0.
    FPageId = known ? startPage : FPages.empty() ? 0 : FPages.front().PAGE_ID;
    FShiftPage = shiftPage;
    FDirection = 1;
    Layout();
}

void TReadingSession::Close() {
    if (FOpen)
        emit Closing();
    // The cache is only rebuilt lazily by PageCache, so it is always made from the current path
    // and page list.
    FCache.reset();
    FPages.clear();
    FPages.shrink_to_fit();
    FScreens.clear();
    FOpen = false;
    FCurrent = 0;
    FPageId = 0;
    FShiftPage = 0;
}

std::vector<TPageMark> TReadingSession::Marks() const {
    std::vector<TPageMark> marks;
    marks.reserve(FPages.size());
    for (const TPageRow& row : FPages)
        marks.push_back({row.PAGE_ID, row.SUBIMAGE == 1});
    return marks;
}

void TReadingSession::SetSpreads(bool spreads) {
    FSpreads = spreads;
    if (FOpen)
        Layout();
}

// The screens of the current layout, standing on the screen that holds the current page.
void TReadingSession::Layout() {
    if (FSpreads)
        FScreens = TSpreadLayout(FShiftPage).Screens(Marks());
    else
        FScreens = TSinglePageLayout().Screens(Marks());
    // The page's screen; the last one that holds it, as a page stands on one screen only.
    TPageState found = pgSemi;
    // The state that findLayout fills in is not used here; State() works it out again from the
    // current screen.
    FCurrent = findLayout(FScreens, FPageId, found);
}

void TReadingSession::Show(int screen) {
    if (!FOpen || screen < 0 || screen >= ScreenCount())
        return;
    // Showing the same screen again keeps the read-ahead direction and still emits ScreenChanged.
    if (screen != FCurrent)
        FDirection = screen > FCurrent ? 1 : -1;
    FCurrent = screen;
    // The session stands on the screen's first page until Pictures moves it to the last one.
    FPageId = FScreens[size_t(screen)].Left;
    emit ScreenChanged(screen);
}

void TReadingSession::ShiftSpread() {
    if (!FOpen || !FSpreads || FScreens.empty())
        return;
    // The new shift is worked out from the screens as they are now, before Layout rebuilds them
    // with it.
    FShiftPage = toggledShift(FScreens, FCurrent, FShiftPage);
    // The screen's first page stays in sight; its partner moves on to the next screen.
    FPageId = FScreens[size_t(FCurrent)].Left;
    Layout();
}

TPageState TReadingSession::State() const {
    // With spreads on but no screens, the state is pgSemi.
    if (!FSpreads || FScreens.empty())
        return FSpreads ? pgSemi : pgSingle;
    return isSingleScreen(FScreens, FCurrent) ? pgSemi : pgDouble;
}

TPageCache& TReadingSession::PageCache() {
    if (!FOpen)
        throw std::logic_error("TReadingSession: no title is open");
    if (!FCache)
        FCache = std::make_unique<TPageCache>(FPath, FPages, FCacheBytes);
    return *FCache;
}

std::vector<int> TReadingSession::ScreenPositions(int screen) const {
    std::vector<int> positions;
    if (screen < 0 || screen >= ScreenCount())
        return positions;
    const TPageLayout& layout = FScreens[size_t(screen)];
    // Left comes before Right. Each id is looked up linearly, and the first row that matches wins.
    for (const qint32 pageId : {layout.Left, layout.Right}) {
        if (pageId <= 0)
            continue;
        for (size_t i = 0; i < FPages.size(); ++i)
            if (FPages[i].PAGE_ID == pageId) {
                positions.push_back(int(i));
                break;
            }
    }
    return positions;
}

QImage TReadingSession::Picture(int index) {
    const std::vector<int> positions = ScreenPositions(FCurrent);
    if (index < 0 || index >= int(positions.size()))
        return {};
    const int position = positions[size_t(index)];
    // The page id is set before decoding, so a failed decode still leaves the session on that
    // page.
    FPageId = FPages[size_t(position)].PAGE_ID;
    return PageCache().Pages({position}).front();
}

std::vector<QImage> TReadingSession::Pictures() {
    const std::vector<int> positions = ScreenPositions(FCurrent);
    if (positions.empty())
        return {};
    std::vector<QImage> pictures = PageCache().Pages(positions);
    // The page id is set only after every page has decoded, so a failure leaves the session where
    // it was.
    FPageId = FPages[size_t(positions.back())].PAGE_ID;
    return pictures;
}

void TReadingSession::ReadAhead() {
    if (!FOpen)
        return;
    std::vector<int> positions;
    const std::vector<int> screens =
        readAheadScreens(FCurrent, ScreenCount(), FDirection, ReadAheadScreens);
    for (int screen : screens)
        for (int position : ScreenPositions(screen))
            positions.push_back(position);
    // Only the next screen is shrunk ahead: paging fast through the title would otherwise spend
    // the cores on pictures never shown.
    const int sharp = screens.empty() ? 0 : int(ScreenPositions(screens.front()).size());
    PageCache().ReadAhead(positions, sharp);
}
