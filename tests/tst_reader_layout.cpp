// The reader's decisions that need no window: screens of the spread view, slider keys, page
// zones under the pointer, where the spread pictures stand and where the loading window opens.
// The mirrored slider index is read through the windows in tst_reader. The reading session's
// moves between layouts, without decoding a page. Fit, zoom and pan of the reading area.
#include "reader/PageLayout.h"
#include "reader/PageViewport.h"
#include "reader/ReaderRules.h"
#include "reader/ReadingSession.h"

#include <QtTest>

using Screens = std::vector<TPageLayout>;
// QTest::addColumn and QFETCH accept only types known to the meta-type system, so each non-Qt type
// a column carries is declared here; the alias gives the screen list one name for the columns and
// comparisons below.
Q_DECLARE_METATYPE(Screens)
Q_DECLARE_METATYPE(TPageState)
Q_DECLARE_METATYPE(TCursorNumber)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(TFitMode)

namespace {

// Pages 1..n; the listed page numbers are marked to stand alone.
std::vector<TPageMark> pages(int count, std::initializer_list<int> marked = {}) {
    std::vector<TPageMark> marks;
    // Marks come out in page order, one per page, so a count of 0 gives the empty list the "no
    // pages" row uses; marked numbers outside 1..count match no page and are ignored.
    for (int page = 1; page <= count; ++page)
        marks.push_back({page, std::find(marked.begin(), marked.end(), page) != marked.end()});
    return marks;
}

// A page list of the given marks, as a loaded title hands it to the session.
std::vector<TPageRow> pageRows(const std::vector<TPageMark>& marks) {
    std::vector<TPageRow> rows;
    // The page id fills both of the first two fields and the mark's single flag goes last; every
    // other field is the same on each row, so only the ids and flags tell the rows apart.
    for (const TPageMark& mark : marks)
        rows.push_back({mark.PageId, mark.PageId, {}, 1, QStringLiteral("Book"), mark.Single});
    return rows;
}

} // namespace

// Each private slot is a test; a slot ending in _data fills the rows that QTest feeds, one at a
// time, to the slot of the same name without the suffix, where QFETCH reads them by column name.
class TestReaderLayout : public QObject {
    Q_OBJECT
private slots:
    // A screen {a, 0} holds page a alone; {a, b} is a pair. With the cover set, page 1 stands
    // alone and pairing runs (2, 3), (4, 5); with it clear, pairing starts at page 1 and the odd
    // last page 5 is left as {5, 0}.
    void screenList_data() {
        QTest::addColumn<std::vector<TPageMark>>("marks");
        QTest::addColumn<Screens>("screens");
        QTest::newRow("cover set, 5 portrait pages")
            << pages(5, {1}) << Screens{{1, 0}, {2, 3}, {4, 5}};
        QTest::newRow("cover clear, 5 portrait pages")
            << pages(5) << Screens{{1, 2}, {3, 4}, {5, 0}};
        // Marked page 3 breaks the pairing: (1, 2) is already full, 3 stands alone, pairing
        // restarts at (4, 5) and page 6 is left over.
        QTest::newRow("landscape page 3 of 6")
            << pages(6, {3}) << Screens{{1, 2}, {3, 0}, {4, 5}, {6, 0}};
        // Page 1 has no partner before marked page 2, so it is left alone too; a waiting page
        // never pairs across a marked one.
        QTest::newRow("pages 2 and 3 marked")
            << pages(5, {2, 3}) << Screens{{1, 0}, {2, 0}, {3, 0}, {4, 5}};
        // As above, page 4 is left waiting when marked page 5 arrives, so it gets a screen of its
        // own.
        QTest::newRow("8 pages, 1 and 5 marked")
            << pages(8, {1, 5}) << Screens{{1, 0}, {2, 3}, {4, 0}, {5, 0}, {6, 7}, {8, 0}};
        QTest::newRow("one page") << pages(1) << Screens{{1, 0}};
        QTest::newRow("one marked page") << pages(1, {1}) << Screens{{1, 0}};
        QTest::newRow("last page marked after a pair") << pages(3, {3}) << Screens{{1, 2}, {3, 0}};
        QTest::newRow("no pages") << pages(0) << Screens{};
    }
    void screenList() {
        QFETCH(std::vector<TPageMark>, marks);
        QFETCH(Screens, screens);
        // Called with the marks only, so no shift applies; the whole vectors are compared, which
        // needs equality on TPageLayout.
        QCOMPARE(buildPageList(marks), screens);
    }

    // A shift page stands alone, so the pairings after it come one page later; marked pages keep
    // standing alone and pairing starts again after them.
    void shiftedScreenList_data() {
        QTest::addColumn<std::vector<TPageMark>>("marks");
        QTest::addColumn<int>("shiftPage");
        QTest::addColumn<Screens>("screens");
        QTest::newRow("no shift") << pages(6) << 0 << Screens{{1, 2}, {3, 4}, {5, 6}};
        // Shift page 1 puts page 1 alone, then pairs (2, 3), (4, 5), and the last page 6 loses its
        // partner.
        QTest::newRow("from the first pair: the cover alone")
            << pages(6) << 1 << Screens{{1, 0}, {2, 3}, {4, 5}, {6, 0}};
        QTest::newRow("from an insert in the middle")
            << pages(8) << 3 << Screens{{1, 2}, {3, 0}, {4, 5}, {6, 7}, {8, 0}};
        QTest::newRow("after a marked cover")
            << pages(6, {1}) << 2 << Screens{{1, 0}, {2, 0}, {3, 4}, {5, 6}};
        // Page 1 is left alone before shift page 2, which also stands alone; (3, 4) pair, 5 is
        // left waiting when marked page 6 comes, and pairing restarts at (7, 8).
        QTest::newRow("until a wide page, which still pairs nothing")
            << pages(8, {6}) << 2 << Screens{{1, 0}, {2, 0}, {3, 4}, {5, 0}, {6, 0}, {7, 8}};
        // Nothing pairs with page 1 before shift page 2, so it stands alone; the first two screens
        // match the row with a marked cover.
        QTest::newRow("a page left waiting before the shift page")
            << pages(5) << 2 << Screens{{1, 0}, {2, 0}, {3, 4}, {5, 0}};
        // Page 3 already stands alone as a marked page, so shifting there gives the same list as
        // no shift.
        QTest::newRow("shift page on a marked page changes nothing")
            << pages(5, {3}) << 3 << Screens{{1, 2}, {3, 0}, {4, 5}};
        QTest::newRow("shift page past the last page") << pages(4) << 9 << Screens{{1, 2}, {3, 4}};
    }
    void shiftedScreenList() {
        QFETCH(std::vector<TPageMark>, marks);
        QFETCH(int, shiftPage);
        QFETCH(Screens, screens);
        // A shift page of 0 means no shift, as the "no shift" row shows.
        QCOMPARE(buildPageList(marks, shiftPage), screens);
    }

    // What "Shift spread by one page" does on a screen: starts the shift at the first pair from
    // the screen on, takes it back on the screen the shift made, and keeps it with no pair left.
    void shiftToggle_data() {
        QTest::addColumn<Screens>("screens");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("shiftPage");
        QTest::addColumn<int>("toggled");
        // Three fixtures: plain pairs from page 1, the same pages shifted at page 3, and a list
        // with the cover alone. The expected value is the new shift page, not a screen index.
        const Screens plain{{1, 2}, {3, 4}, {5, 6}};
        const Screens shifted{{1, 2}, {3, 0}, {4, 5}, {6, 0}};
        const Screens cover{{1, 0}, {2, 3}, {4, 5}};
        // Screen 1 of plain is (3, 4), so the shift starts at its first page, 3.
        QTest::newRow("on a pair: its first page") << plain << 1 << 0 << 3;
        QTest::newRow("on the first pair") << plain << 0 << 0 << 1;
        // Screen 0 is the cover {1, 0}; the first pair from there on is (2, 3), so the shift
        // starts at 2.
        QTest::newRow("on a single screen: the next pair") << cover << 0 << 0 << 2;
        // Screen 1 of shifted is {3, 0}, made by shift page 3, so toggling removes the shift and
        // returns 0.
        QTest::newRow("on the screen the shift made: back") << shifted << 1 << 3 << 0;
        // Screen 2 of shifted is (4, 5), a pair, so the shift moves to page 4.
        QTest::newRow("on a later pair: moves there") << shifted << 2 << 3 << 4;
        QTest::newRow("on an earlier pair: moves there") << shifted << 0 << 3 << 1;
        // Screen 3 is {6, 0} and no pair follows, so the current shift 3 is kept.
        QTest::newRow("no pair left: stays") << shifted << 3 << 3 << 3;
        QTest::newRow("no pair left, none set") << Screens{{1, 0}, {2, 0}} << 1 << 0 << 0;
        // An empty list with current 0 does not fail and gives 0.
        QTest::newRow("no screens") << Screens{} << 0 << 0 << 0;
    }
    void shiftToggle() {
        QFETCH(Screens, screens);
        QFETCH(int, current);
        QFETCH(int, shiftPage);
        QFETCH(int, toggled);
        QCOMPARE(toggledShift(screens, current, shiftPage), toggled);
    }

    // The session keeps the screen's first page in sight through a shift and its undoing, and a
    // title opens on its remembered page with its remembered shift.
    void sessionShiftsFromTheCurrentScreen() {
        TReadingSession session(QStringLiteral("unused.sdb"));
        session.SetSpreads(true);
        session.Open(pageRows(pages(8)));
        // With no shift, 8 pages give (1, 2), (3, 4), (5, 6), (7, 8).
        session.Show(1); // (3, 4)
        // The shift lands on page 3, the first page of the current pair; the list grows to five
        // screens and index 1 becomes {3, 0}, so page 3 stays on screen.
        session.ShiftSpread();
        QCOMPARE(session.ShiftPage(), 3);
        QCOMPARE(session.Screens(), (Screens{{1, 2}, {3, 0}, {4, 5}, {6, 7}, {8, 0}}));
        QCOMPARE(session.Current(), 1);
        // On the screen the shift made, a second call undoes it: back to four screens, with index
        // 1 again (3, 4).
        session.ShiftSpread();
        QCOMPARE(session.ShiftPage(), 0);
        QCOMPARE(session.Current(), 1);
        QCOMPARE(session.ScreenCount(), 4);

        session.SetSpreads(false);
        session.ShiftSpread();
        QCOMPARE(session.ShiftPage(), 0); // only in the spread view

        session.SetSpreads(true);
        // With shift 3 the list is (1, 2), (3), (4, 5), (6, 7), (8), so remembered page 6 lands on
        // index 3, paired with 7.
        session.Open(pageRows(pages(8)), 6, 3);
        QCOMPARE(session.Screens()[size_t(session.Current())], (TPageLayout{6, 7}));
        // An unknown page opens on screen 0, matching findLayout's result for a page no screen
        // holds.
        session.Open(pageRows(pages(8)), 42, 0); // a page the title no longer has
        QCOMPARE(session.Current(), 0);
    }

    void findScreenOfPage_data() {
        QTest::addColumn<Screens>("screens");
        QTest::addColumn<int>("pageId");
        QTest::addColumn<int>("index");
        QTest::addColumn<TPageState>("state");
        // The list 8 pages give with pages 1 and 5 marked.
        const Screens example{{1, 0}, {2, 3}, {4, 0}, {5, 0}, {6, 7}, {8, 0}};
        // A page alone in the spread list reports pgSemi, a pair reports pgDouble; pgSingle is the
        // state these rows start from.
        QTest::newRow("cover alone") << example << 1 << 0 << pgSemi;
        QTest::newRow("left page of a pair") << example << 2 << 1 << pgDouble;
        QTest::newRow("right page of a pair") << example << 3 << 1 << pgDouble;
        // Page 4 is alone only because marked page 5 follows, and still reports pgSemi like the
        // cover.
        QTest::newRow("page alone before a marked page") << example << 4 << 2 << pgSemi;
        QTest::newRow("last page alone") << example << 8 << 5 << pgSemi;
        // No screen holds the page: index 0 and the state as it was.
        QTest::newRow("unknown page") << example << 9 << 0 << pgSingle;
        QTest::newRow("empty list") << Screens{} << 1 << 0 << pgSingle;
    }
    void findScreenOfPage() {
        QFETCH(Screens, screens);
        QFETCH(int, pageId);
        QFETCH(int, index);
        QFETCH(TPageState, state);
        // Preset to pgSingle, so the unknown and empty rows show that findLayout leaves the state
        // untouched when no screen matches.
        TPageState found = pgSingle;
        QCOMPARE(findLayout(screens, pageId, found), index);
        QCOMPARE(found, state);
    }

    void sliderKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("position");
        QTest::addColumn<std::optional<int>>("target");
        // Maximum 9 throughout.
        QTest::newRow("Left") << int(Qt::Key_Left) << 4 << std::optional(3);
        // Up, like Left, steps back one; Right and Down step forward one.
        QTest::newRow("Up") << int(Qt::Key_Up) << 4 << std::optional(3);
        QTest::newRow("Right") << int(Qt::Key_Right) << 4 << std::optional(5);
        QTest::newRow("Down") << int(Qt::Key_Down) << 4 << std::optional(5);
        // Here Page Up and Page Down also move by one.
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 4 << std::optional(3);
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 4 << std::optional(5);
        // Home and End jump to 0 and to the maximum passed in, 9.
        QTest::newRow("Home") << int(Qt::Key_Home) << 4 << std::optional(0);
        QTest::newRow("End") << int(Qt::Key_End) << 4 << std::optional(9);
        // An empty optional means the key gives no slider target.
        QTest::newRow("other key") << int(Qt::Key_A) << 4 << std::optional<int>();
    }
    void sliderKeys() {
        QFETCH(int, key);
        QFETCH(int, position);
        QFETCH(std::optional<int>, target);
        QCOMPARE(sliderKeyTarget(key, position, 9), target);
    }

    void pageZones_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<TCursorNumber>("zone");
        // Width 900: thirds end at 300 and 600.
        QTest::newRow("left edge") << 0 << TCursorNumber::Left;
        // The left third ends before 300, so 299 is its last point.
        QTest::newRow("last of left third") << 299 << TCursorNumber::Left;
        QTest::newRow("first of middle") << 300 << TCursorNumber::Default;
        // 600 is still in the middle; the right zone starts only above it.
        QTest::newRow("last of middle") << 600 << TCursorNumber::Default;
        QTest::newRow("first of right third") << 601 << TCursorNumber::Right;
    }
    void pageZones() {
        QFETCH(int, x);
        QFETCH(TCursorNumber, zone);
        QCOMPARE(pageZone(x, 900), zone);
    }

    void spreadPictureZones_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("pictureWidth");
        QTest::addColumn<bool>("leftPicture");
        QTest::addColumn<TCursorNumber>("zone");
        // Width 900: third 300, sixth 150, middle 450.
        QTest::newRow("left picture, outer part") << 10 << 400 << true << TCursorNumber::Left;
        // The rows agree with x counted from the picture's own left edge, a left picture ending at
        // the middle 450 and a right one starting there: x 10 in a 400-wide left picture sits at
        // 60, inside the left third; x 300 sits at 350, in the middle third.
        QTest::newRow("left picture, next to the middle")
            << 300 << 400 << true << TCursorNumber::Default;
        // A 140-wide left picture begins at 310, already past the left third, so even its edge is
        // the middle zone.
        QTest::newRow("narrow left picture starts in the middle third")
            << 0 << 140 << true << TCursorNumber::Default;
        // 450 + 200 = 650, beyond 600, in the right third; 149 gives 599, still middle.
        QTest::newRow("right picture, outer part") << 200 << 400 << false << TCursorNumber::Right;
        QTest::newRow("right picture, next to the middle")
            << 149 << 400 << false << TCursorNumber::Default;
        // A 140-wide right picture ends at 590, so none of it reaches the right third.
        QTest::newRow("narrow right picture") << 100 << 140 << false << TCursorNumber::Default;
    }
    void spreadPictureZones() {
        QFETCH(int, x);
        QFETCH(int, pictureWidth);
        QFETCH(bool, leftPicture);
        QFETCH(TCursorNumber, zone);
        QCOMPARE(spreadPictureZone(x, pictureWidth, 900, leftPicture), zone);
    }

    void spreadPlaces_data() {
        QTest::addColumn<QSize>("leftPicture");
        QTest::addColumn<bool>("fitWidths");
        QTest::addColumn<QRect>("left");
        QTest::addColumn<QRect>("right");
        // Page 801 x 500; current widths 100 and 120; right picture 300 x 500.
        QTest::newRow("widths kept")
            << QSize(400, 500) << false << QRect(300, 0, 100, 500) << QRect(400, 0, 120, 500);
        // The middle is at 400 of the 801 width. Fitting scales each picture to the page height
        // 500: the 400 x 500 left picture keeps width 400 and starts at 0, the right one takes
        // 300; with widths kept, left 100 ends at 400, starting at 300.
        QTest::newRow("widths fitted")
            << QSize(400, 500) << true << QRect(0, 0, 400, 500) << QRect(400, 0, 300, 500);
        // 500 / 200 * 81 = 202.5, rounded to the even neighbour.
        QTest::newRow("half rounds to even")
            << QSize(81, 200) << true << QRect(198, 0, 202, 500) << QRect(400, 0, 300, 500);
        // A null left size keeps the current width 100 even when fitting, while the right picture
        // is still fitted to 300.
        QTest::newRow("empty picture keeps its width")
            << QSize() << true << QRect(300, 0, 100, 500) << QRect(400, 0, 300, 500);
    }
    void spreadPlaces() {
        QFETCH(QSize, leftPicture);
        QFETCH(bool, fitWidths);
        QFETCH(QRect, left);
        QFETCH(QRect, right);
        // Arguments in order: page size, left picture size, right picture size, the current left
        // and right widths, and whether to fit widths.
        const TSpreadGeometry geometry =
            spreadGeometry(QSize(801, 500), leftPicture, QSize(300, 500), 100, 120, fitWidths);
        QCOMPARE(geometry.Left, left);
        QCOMPARE(geometry.Right, right);
    }

    void readAheadGoesTheWayOfReading_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QList<int>>("screens");
        // Two screens go ahead in the reading direction first, then one behind: forward from 4
        // gives 5, 6, then 3.
        QTest::newRow("forward in the middle") << 4 << 10 << 1 << QList<int>{5, 6, 3};
        QTest::newRow("backward in the middle") << 4 << 10 << -1 << QList<int>{3, 2, 5};
        // Screen 0 has nothing behind it, so only the two ahead remain.
        QTest::newRow("first screen has nothing behind") << 0 << 10 << 1 << QList<int>{1, 2};
        // Of 10 screens the last index is 9, so only one fits ahead of 8 before 7 behind.
        QTest::newRow("near the end") << 8 << 10 << 1 << QList<int>{9, 7};
        // Reading backward from 0 leaves nothing ahead; only screen 1, behind the reading
        // direction, is planned.
        QTest::newRow("backward from the start") << 0 << 10 << -1 << QList<int>{1};
        // A single screen leaves nothing to plan.
        QTest::newRow("one screen") << 0 << 1 << 1 << QList<int>{};
    }
    void readAheadGoesTheWayOfReading() {
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(int, direction);
        QFETCH(QList<int>, screens);
        const std::vector<int> planned = readAheadScreens(current, count, direction, 2);
        // The plan comes back as a std::vector and is copied into a QList to compare with the
        // column.
        QCOMPARE(QList<int>(planned.begin(), planned.end()), screens);
    }

    // Switching the layout keeps the page the session stands on (a screen's first page until a
    // view draws its second one; that case is read through the windows in tst_reader).
    void sessionKeepsThePageAcrossLayouts_data() {
        QTest::addColumn<bool>("spreadsFirst");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("screenAfter");
        QTest::addColumn<TPageState>("stateAfter");
        // Cover marked, 5 pages: screens (1), (2, 3), (4, 5).
        QTest::newRow("pair shown, spreads off: its first page") << true << 1 << 1 << pgSingle;
        // Spreads on: index 2 is (4, 5); spreads off gives one screen per page, so page 4 is index
        // 3 in the single state.
        QTest::newRow("last pair shown, spreads off") << true << 2 << 3 << pgSingle;
        QTest::newRow("cover shown, spreads off") << true << 0 << 0 << pgSingle;
        // Spreads off: index 2 is page 3, which sits in the pair (2, 3) at index 1.
        QTest::newRow("page 3 shown, spreads on: its pair") << false << 2 << 1 << pgDouble;
        // Index 4 is page 5, the right page of (4, 5) at index 2.
        QTest::newRow("page 5 shown, spreads on: the last pair") << false << 4 << 2 << pgDouble;
        // The marked cover stays alone in the spread list, so the state is pgSemi.
        QTest::newRow("cover shown, spreads on: alone") << false << 0 << 0 << pgSemi;
    }
    void sessionKeepsThePageAcrossLayouts() {
        QFETCH(bool, spreadsFirst);
        QFETCH(int, shown);
        QFETCH(int, screenAfter);
        QFETCH(TPageState, stateAfter);
        TReadingSession session(QStringLiteral("unused.sdb"));
        session.SetSpreads(spreadsFirst);
        session.Open(pageRows(pages(5, {1})));
        // Opening with no remembered page starts at screen 0.
        QCOMPARE(session.Current(), 0);
        QSignalSpy changed(&session, &TReadingSession::ScreenChanged);
        session.Show(shown);
        // Show emits ScreenChanged once, so the count after the layout switch can show that no
        // further signal came.
        QCOMPARE(changed.count(), 1);
        session.SetSpreads(!spreadsFirst);
        // Laid out anew, not shown: the view shows it when it sets its slider up.
        QCOMPARE(changed.count(), 1);
        // The current screen is the one holding the page kept from the old layout.
        QCOMPARE(session.Current(), screenAfter);
        QCOMPARE(session.State(), stateAfter);
    }

    // A page of 1000 x 2000 in a view of 500 x 500 (and a wide one of 2000 x 1000).
    void viewportPlacesTheContent_data() {
        QTest::addColumn<TFitMode>("fit");
        QTest::addColumn<QSizeF>("content");
        QTest::addColumn<bool>("toEnd");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QRectF>("place");
        const QSizeF tall(1000, 2000);
        const QSizeF wide(2000, 1000);
        QTest::newRow("fit page: whole page, centred across")
            << TFitMode::Page << tall << false << false << QRectF(125, 0, 250, 500);
        QTest::newRow("fit page, wide page: centred down")
            << TFitMode::Page << wide << false << false << QRectF(0, 125, 500, 250);
        // Fit width scales by 0.5 to 500 x 1000; from the start the top edge sits at 0, and at the
        // end at 500 - 1000 = -500, so the bottom shows.
        QTest::newRow("fit width: the top shows first")
            << TFitMode::Width << tall << false << false << QRectF(0, 0, 500, 1000);
        QTest::newRow("fit width, at the end: the bottom")
            << TFitMode::Width << tall << true << false << QRectF(0, -500, 500, 1000);
        QTest::newRow("fit height, wide page: the left part first")
            << TFitMode::Height << wide << false << false << QRectF(0, 0, 1000, 500);
        // Fit height scales the wide page by 0.5 to 1000 x 500; right to left, the start shows the
        // right part at x -500 and the end the left part at 0.
        QTest::newRow("fit height, wide page, right to left: the right part first")
            << TFitMode::Height << wide << false << true << QRectF(-500, 0, 1000, 500);
        QTest::newRow("fit height, wide page, right to left, at the end: the left part")
            << TFitMode::Height << wide << true << true << QRectF(0, 0, 1000, 500);
    }
    void viewportPlacesTheContent() {
        QFETCH(TFitMode, fit);
        QFETCH(QSizeF, content);
        QFETCH(bool, toEnd);
        QFETCH(bool, rightToLeft);
        QFETCH(QRectF, place);
        TPageViewport viewport;
        viewport.SetFit(fit);
        // The start or end position is set before placing; the right-to-left flag decides which
        // horizontal side counts as the start.
        if (toEnd)
            viewport.ToEnd(rightToLeft);
        else
            viewport.ToStart(rightToLeft);
        const QSizeF view(500, 500);
        QCOMPARE(viewport.Place(content, view), place);
        // Overflows agrees with the placed size exceeding the view on either axis: true for the
        // width and height fits here, false for fit page.
        QCOMPARE(viewport.Overflows(content, view), place.width() > 500 || place.height() > 500);
    }

    void viewportZoomsWithinBoundsAroundTheAnchor_data() {
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("scale");
        // Fit width shows the 1000 x 2000 page at 0.5 in a 500 x 500 view.
        QTest::newRow("one step in") << 1.25 << 1 << 0.625;
        // Fit width scales by 0.5, so one step gives 0.5 x 1.25 = 0.625 and 0.5 x 0.8 = 0.4; forty
        // steps stop at the bounds 8.0 and 0.25.
        QTest::newRow("one step out") << 0.8 << 1 << 0.4;
        QTest::newRow("in to the upper bound") << 1.25 << 40 << 8.0;
        QTest::newRow("out to the lower bound") << 0.8 << 40 << 0.25;
    }
    void viewportZoomsWithinBoundsAroundTheAnchor() {
        QFETCH(double, factor);
        QFETCH(int, steps);
        QFETCH(double, scale);
        const QSizeF content(1000, 2000);
        const QSizeF view(500, 500);
        const QPointF anchor(300, 100);
        TPageViewport viewport;
        viewport.SetFit(TFitMode::Width);
        // The page is first panned up by 200, so its top sits at -200 before zooming; the anchor
        // (300, 100) then sits at page point (300, 300) / 0.5 = (600, 600).
        viewport.PanBy(QPointF(0, -200), content, view);
        const QPointF before = (anchor - viewport.Place(content, view).topLeft()) / 0.5;
        for (int step = 0; step < steps; ++step)
            viewport.ZoomBy(factor, anchor, content, view);
        // Fuzzy comparison, since repeated multiplication by 1.25 or 0.8 rarely lands exactly on a
        // decimal.
        QVERIFY(qFuzzyCompare(viewport.Scale(content, view), scale));
        // Where the drawn page covers the view on both axes, the point under the anchor stays.
        const QRectF place = viewport.Place(content, view);
        // At 0.625 the page is 625 x 1250 and covers the view, so the anchor check runs; at 0.4 it
        // is 400 wide and the check is skipped. ZoomBy returns whether the scale moved: one more
        // step after a single step still moves it, while after 40 steps it sits at a bound and
        // returns false.
        if (place.width() >= 500 && place.height() >= 500 && steps == 1)
            QCOMPARE((anchor - place.topLeft()) / scale, before);
        // At a bound, a further step changes nothing.
        QCOMPARE(viewport.ZoomBy(factor, anchor, content, view), steps == 1);
        // Back to fit page.
        viewport.SetFit(TFitMode::Page);
        // Fit page gives 500 / 2000 = 0.25 whatever zoom came before, so setting a fit drops the
        // zoom.
        QCOMPARE(viewport.Scale(content, view), 0.25);
    }

    void viewportPansToItsEdgesOnly() {
        TPageViewport viewport;
        viewport.SetFit(TFitMode::Width);
        const QSizeF content(1000, 2000);
        const QSizeF view(500, 500);
        // At fit width the page is 500 x 1000 with its top at 0, so moving it down would leave a
        // gap and nothing moves.
        QVERIFY(!viewport.PanBy(QPointF(0, 100), content, view)); // the top already shows
        QVERIFY(viewport.PanBy(QPointF(0, -300), content, view));
        QCOMPARE(viewport.Place(content, view).top(), -300.0);
        // Across there is no room, since the width equals the view, so only the vertical part
        // moves, and it stops at 500 - 1000 = -500; the call still reports a move.
        QVERIFY(viewport.PanBy(QPointF(50, -300), content, view)); // across: nothing to move
        QCOMPARE(viewport.Place(content, view).topLeft(), QPointF(0, -500));
        // At the bottom edge a further step up changes nothing.
        QVERIFY(!viewport.PanBy(QPointF(0, -1), content, view));
        // A page that fits is never moved.
        viewport.SetFit(TFitMode::Page);
        // At fit page the 250 x 500 picture fits the view, so no pan moves it.
        QVERIFY(!viewport.PanBy(QPointF(40, 40), content, view));
    }

    void loadingWindowCentres_data() {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QPoint>("place");
        // The window is 440 x 300: (873 - 440) / 2 truncates to 216 and (588 - 300) / 2 gives 144,
        // both added to the owner's top left.
        QTest::newRow("main window at its design place")
            << QRect(381, 305, 873, 588) << QPoint(381 + 216, 305 + 144);
        // Differences of 1 halve to 0, so the window shares the owner's top left. For a smaller
        // owner, 301 - 440 = -139 and 161 - 300 = -139 both halve to -69.
        QTest::newRow("odd differences truncate") << QRect(0, 0, 441, 301) << QPoint(0, 0);
        // Negative halves truncate toward zero, not down.
        QTest::newRow("owner smaller than the window")
            << QRect(-100, 10, 301, 161) << QPoint(-100 - 69, 10 - 69);
    }
    void loadingWindowCentres() {
        QFETCH(QRect, owner);
        QFETCH(QPoint, place);
        QCOMPARE(centredOver(owner, QSize(440, 300)), place);
    }
};

// Builds main without creating an application object, so each test here runs with no windows.
QTEST_APPLESS_MAIN(TestReaderLayout)
#include "tst_reader_layout.moc"
