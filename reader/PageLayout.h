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
// marked page or at the end, stands alone.
std::vector<TPageLayout> buildPageList(const std::vector<TPageMark>& pages);

bool isSingleScreen(const std::vector<TPageLayout>& pageList, int index);

// Index of the last screen holding the page (0 when none does); sets state to pgSemi or
// pgDouble for that screen, and leaves it alone when no screen matched.
int findLayout(const std::vector<TPageLayout>& pageList, qint32 pageId, TPageState& state);
