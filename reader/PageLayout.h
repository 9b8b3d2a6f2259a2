// Screens of the two-page spread view: which pages share a screen, and which screen holds a page.
#pragma once

#include <QtGlobal>

#include <vector>

// One screen: Left is the lower PAGE_ID; Right the second page, or 0 when Left stands alone.
struct TPageLayout {
    qint32 Left = 0;
    qint32 Right = 0;
    friend bool operator==(const TPageLayout&, const TPageLayout&) = default;
};

// pgSingle: spreads off. pgSemi: spreads on, the current screen is one page. pgDouble: two pages.
enum TPageState { pgSingle = 0, pgSemi = 1, pgDouble = 2 };

// What the screen list needs of a page row.
struct TPageMark {
    qint32 PageId = 0;
    bool Single = false; // SUBIMAGE = 1: always on a screen of its own
};

// Pairs pages off in reading order; a marked page, and a page left without a partner before a
// marked page or at the end, stands alone. shiftPage (0: none) stands alone as well, so that every
// pairing after it comes one page later.
std::vector<TPageLayout> buildPageList(const std::vector<TPageMark>& pages, qint32 shiftPage = 0);

// The shift page after "Shift spread by one page" on the given screen: the first page of the first
// pair from that screen on, so that the pairings after the screen move by one page. On the screen
// that the shift made (its page alone) the shift is taken back; with no pair left, it stays.
qint32 toggledShift(const std::vector<TPageLayout>& pageList, int current, qint32 shiftPage);

bool isSingleScreen(const std::vector<TPageLayout>& pageList, int index);

// Index of the last screen holding the page (0 when none does); sets state to pgSemi or
// pgDouble for that screen, and leaves it alone when no screen matched.
int findLayout(const std::vector<TPageLayout>& pageList, qint32 pageId, TPageState& state);
