// Screens of the two-page spread view.
#include "reader/PageLayout.h"

// Pairs pages in order, keeping at most one page waiting for a partner in w. For example, five
// unmarked pages give {1,2},{3,4},{5,0}; with shiftPage 3 they give {1,2},{3,0},{4,5}.
std::vector<TPageLayout> buildPageList(const std::vector<TPageMark>& pages, qint32 shiftPage) {
    std::vector<TPageLayout> screens;
    bool waiting = false;
    TPageLayout w;
    for (const TPageMark& page : pages) {
        // Cleared on each page, so a lone screen pushed below never carries the Right of the pair
        // before it.
        w.Right = 0;
        const bool alone = page.Single || (shiftPage > 0 && page.PageId == shiftPage);
        if (!waiting) {
            w.Left = page.PageId;
            if (alone)
                screens.push_back(w);
            else
                waiting = true;
            continue;
        }
        waiting = false;
        // A lone page after a waiting one: the waiting page gets a screen of its own first. Page 1
        // followed by a marked page 2 gives {1,0},{2,0}.
        if (alone) {
            screens.push_back(w);
            w.Left = page.PageId;
            screens.push_back(w);
        } else {
            w.Right = page.PageId;
            screens.push_back(w);
        }
    }
    // An odd page left at the end stands alone.
    if (waiting)
        screens.push_back(w);
    return screens;
}

bool isSingleScreen(const std::vector<TPageLayout>& pageList, int index) {
    return pageList.at(size_t(index)).Right == 0;
}

int findLayout(const std::vector<TPageLayout>& pageList, qint32 pageId, TPageState& state) {
    int found = 0;
    for (int i = 0; i < int(pageList.size()); ++i) {
        const TPageLayout& screen = pageList[size_t(i)];
        if (screen.Left == pageId || screen.Right == pageId) {
            found = i;
            state = isSingleScreen(pageList, i) ? pgSemi : pgDouble;
        }
    }
    return found;
}

qint32 toggledShift(const std::vector<TPageLayout>& pageList, int current, qint32 shiftPage) {
    if (current < 0 || current >= int(pageList.size()))
        return shiftPage;
    // Only the screen the shift itself made, {shiftPage,0}, takes the shift back to 0.
    if (shiftPage > 0 && pageList[size_t(current)] == TPageLayout{shiftPage, 0})
        return 0;
    // With pages 1 to 5 and no shift, calling this on screen 1 ({3,4}) returns 3; rebuilding the
    // list then gives {1,2},{3,0},{4,5}.
    for (size_t i = size_t(current); i < pageList.size(); ++i) {
        if (!isSingleScreen(pageList, int(i)))
            return pageList[i].Left;
    }
    return shiftPage;
}
