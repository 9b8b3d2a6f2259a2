// The main window's library page against a real store: thumbnail geometry, list order and
// duplicates, the desk drawing, drag and drop, deletion, refused tab clicks, the help page's
// ways back, the scratch folder removed at start, a first page that cannot be decoded and the
// thumbnail files: private, gone with their title, never written behind a password.
#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "import/ScratchFolder.h"
#include "reader/DeskThumbnails.h"
#include "reader/LibraryView.h"
#include "reader/ReaderView.h"
#include "reader/Thumbnails.h"
#include "reader/TitleListModel.h"
#include "store/PageImage.h"
#include "store/PageStore.h"
#include "tests/support/Bytes.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/PageRows.h"
#include "tests/support/StoreWait.h"
#include "tests/support/TempHome.h"
#include "tests/support/WindowFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <SQLiteCpp/Database.h>

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include <csignal>

namespace {

// Returns the desk rectangle that the library model stores for the row; the width and height
// checks below read it.
TThumbRect rectAt(const TForm1& form, int row) {
    return form.LibraryView->Model().Entry(row).Rect;
}

// Puts a title's thumbnail at a known place on the desk.
void placeAt(int row, const TThumbRect& rect) {
    TTitleListModel& model = Form1->LibraryView->Model();
    // QVERIFY failing inside this helper returns from the helper only; the calling test goes on.
    QVERIFY(model.setData(model.index(row), QVariant::fromValue(rect), TTitleListModel::RectRole));
}

// Opens its own connection and reads the table directly, one title per stored row in id order.
// Rows that the list skips as duplicates, or keeps after a failed delete, show up here.
QStringList storedTitles(const QString& path) {
    SQLite::Database db(path.toStdString());
    SQLite::Statement query(db, "select title from pdfdatabase order by id");
    QStringList titles;
    while (query.executeStep())
        titles << QString::fromUtf8(query.getColumn(0).getText());
    return titles;
}

} // namespace

class TestTitleList : public TWindowFixture {
    Q_OBJECT
private slots:

    void thumbnailSizes_data();
    void thumbnailSizes();
    void thumbnailPlaceStaysOnTheDesk_data();
    void thumbnailPlaceStaysOnTheDesk();
    void firstFillFollowsImportOrderAndSkipsCaseDuplicates();
    void rebuildKeepsEveryRowAndPlacesAnew();
    void selectedThumbnailIsFramedInRedOnTop();
    void dragFirstBelowLast();
    void deleteRemovesOnlyTheSelectedTitle();
    void deleteWithNothingSelectedDoesNothing();
    void failedDeletionKeepsTheTitle_data();
    void failedDeletionKeepsTheTitle();
    void tabClicksAreRefused();
    void helpPageReturnsToTheMatchingView_data();
    void helpPageReturnsToTheMatchingView();
    void pointerEnteringThePageControlLeavesHelp_data();
    void pointerEnteringThePageControlLeavesHelp();
    void leftoverScratchFolderIsRemovedAtStart_data();
    void leftoverScratchFolderIsRemovedAtStart();
    void undecodableFirstPageIsReportedOnceAndFramedEmpty();
    void deskShowsTheStoredFirstPageWhateverTheCache_data();
    void deskShowsTheStoredFirstPageWhateverTheCache();
    void thumbnailFilesArePrivateAndGoWithTheirTitle_data();
    void thumbnailFilesArePrivateAndGoWithTheirTitle();

private:
    // Pixel grabs and pointer moves below need the window shown and mapped, not merely created.
    void open() {
        openWindows();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }
    // The desk as drawn, in desk-widget coordinates, which are the coordinates that placeAt uses.
    QImage desk() { return deskWidget()->grab().toImage(); }
    // Puts the pointer on the status bar. Qt drops a move to where the pointer already is (the
    // last test may have left it there): the second move always reaches the new window.
    void pointOutsideThePageControl() {
        for (const QPoint& place : {QPoint(5, 5), QPoint(6, 6)})
            QTest::mouseMove(Form1->windowHandle(), Form1->StatusBar1->mapTo(Form1, place));
    }
};

void TestTitleList::thumbnailSizes_data() {
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QSize>("thumbnail");
    QTest::newRow("landscape 2:1") << QSize(1000, 500) << QSize(120, 60);
    QTest::newRow("portrait 1:2") << QSize(500, 1000) << QSize(60, 120);
    QTest::newRow("3:2") << QSize(300, 200) << QSize(120, 80);
    QTest::newRow("square") << QSize(777, 777) << QSize(120, 120);
    QTest::newRow("86.5 rounds to even") << QSize(240, 173) << QSize(120, 86);
    QTest::newRow("86.5 rounds to even, portrait") << QSize(173, 240) << QSize(86, 120);
    QTest::newRow("0.5 rounds to even 0") << QSize(240, 1) << QSize(120, 0);
    QTest::newRow("1.5 rounds to even 2") << QSize(240, 3) << QSize(120, 2);
}

void TestTitleList::thumbnailSizes() {
    QFETCH(QSize, page);
    QFETCH(QSize, thumbnail);
    QCOMPARE(thumbnailSize(page.width(), page.height()), thumbnail);
}

void TestTitleList::thumbnailPlaceStaysOnTheDesk_data() {
    QTest::addColumn<QSize>("desk");
    QTest::newRow("large desk") << QSize(593, 470);
    QTest::newRow("desk as wide as the thumbnail") << QSize(120, 470);
    QTest::newRow("desk smaller than the thumbnail") << QSize(50, 30);
}

// The fixed seed makes the 500 draws repeatable. Each top-left corner must lie in [0, max(1, desk
// − thumbnail)) on each axis. On the 120-wide desk, 120 − 120 = 0 is raised to 1, so x can only be
// 0. On the 50×30 desk, both axes are pinned to 0 rather than pushing the thumbnail off the desk.
void TestTitleList::thumbnailPlaceStaysOnTheDesk() {
    QFETCH(QSize, desk);
    QRandomGenerator random(7);
    const QSize thumbnail(120, 86);
    for (int i = 0; i < 500; ++i) {
        const QPoint place = thumbnailPlace(thumbnail, desk, random);
        QVERIFY(place.x() >= 0 && place.y() >= 0);
        QVERIFY(place.x() < std::max(1, desk.width() - thumbnail.width()));
        QVERIFY(place.y() < std::max(1, desk.height() - thumbnail.height()));
    }
}

// "ZEBRA" is dropped as a case-only repeat of the earlier "Zebra". The survivors keep import order
// rather than sorting alphabetically. Mango's 300×200 page gives the 120×80 thumbnail from the
// size table.
void TestTitleList::firstFillFollowsImportOrderAndSkipsCaseDuplicates() {
    appendTitle(home->databasePath(), "Zebra", 2);
    appendTitle(home->databasePath(), "apple", 1);
    appendTitle(home->databasePath(), "ZEBRA", 3);
    appendTitle(home->databasePath(), "Mango", {{makePage(300, 200), 1}});
    open();
    QCOMPARE(listed(), QStringList({"Zebra", "apple", "Mango"}));
    const TThumbRect landscape = rectAt(*Form1, 2);
    QCOMPARE(landscape.Right - landscape.Left, 120);
    QCOMPARE(landscape.Bottom - landscape.Top, 80);
    const TThumbRect portrait = rectAt(*Form1, 0);
    QCOMPARE(portrait.Right - portrait.Left, 90);
    QCOMPARE(portrait.Bottom - portrait.Top, 120);
    QVERIFY(reports.isEmpty());
}

// "title 0" differs from "Title 0" only in case, so the first fill lists six titles. A rebuild
// lists all seven. Placement is random, so any one thumbnail could land where it was; the test
// asks only that at least one moved.
void TestTitleList::rebuildKeepsEveryRowAndPlacesAnew() {
    for (int i = 0; i < 6; ++i)
        appendTitle(home->databasePath(), QString("Title %1").arg(i), 1);
    appendTitle(home->databasePath(), "title 0", 1);
    open();
    QCOMPARE(listed().size(), 6);
    QList<TThumbRect> before;
    for (int i = 0; i < 6; ++i)
        before << rectAt(*Form1, i);
    library().rebuildTitleList();
    QCOMPARE(listed().size(), 7); // no duplicate test on a rebuild
    int moved = 0;
    for (int i = 0; i < 6; ++i)
        moved += rectAt(*Form1, i) == before[i] ? 0 : 1;
    QVERIFY(moved > 0);
}

// Both thumbnails share one rectangle, so the colour at its centre (160, 160) tells which was
// drawn last. The frame is probed along a row through the middle, around the left edge at x = 100:
// 96 and 99 fall in the frame's outer half, 93 lies beyond it, and 101 is inside the picture.
void TestTitleList::selectedThumbnailIsFramedInRedOnTop() {
    appendTitle(home->databasePath(), "Green", {{makePage(80, 80, Qt::green), 0}});
    appendTitle(home->databasePath(), "Blue", {{makePage(80, 80, Qt::blue), 0}});
    open();
    // Put both on the same place so that only drawing order decides what is seen.
    for (int i = 0; i < 2; ++i)
        placeAt(i, {100, 100, 220, 220});
    library().SelectTitle(0); // Green
    const QImage greenOnTop = desk();
    QCOMPARE(greenOnTop.pixelColor(160, 160), QColor(Qt::green));
    // The frame is centred on the edge; the picture covers its inner half.
    QCOMPARE(greenOnTop.pixelColor(99, 160), QColor(Qt::red));
    QCOMPARE(greenOnTop.pixelColor(96, 160), QColor(Qt::red));
    QVERIFY(greenOnTop.pixelColor(93, 160) != QColor(Qt::red));
    QCOMPARE(greenOnTop.pixelColor(101, 160), QColor(Qt::green));
    library().SelectTitle(1); // Blue
    QCOMPARE(desk().pixelColor(160, 160), QColor(Qt::blue));
    library().ClearTitleSelection();
    const QImage unselected = desk();
    // With nothing selected, no red frame is drawn at the edge.
    QVERIFY(unselected.pixelColor(97, 160) != QColor(Qt::red));
}

// A drop 40 pixels below the last item lands in the empty part of the list and moves the selected
// title to the end. Its desk rectangle travels with it, and the selection is cleared.
void TestTitleList::dragFirstBelowLast() {
    for (const char* title : {"One", "Two", "Three"})
        appendTitle(home->databasePath(), title, 1);
    open();
    const TThumbRect oneRect = rectAt(*Form1, 0);
    library().SelectTitle(0);
    QListView* list = titleList();
    const QRect last = list->visualRect(list->model()->index(2, 0));
    library().ListBox1DragDrop(QPoint(last.center().x(), last.bottom() + 40));
    QCOMPARE(listed(), QStringList({"Two", "Three", "One"}));
    QCOMPARE(rectAt(*Form1, 2), oneRect);
    QCOMPARE(library().SelectedTitle(), -1);

    // Dropped onto an item: the title takes that item's place.
    library().SelectTitle(2);
    // "One" is now row 2. Dropped on row 0, it takes that place and the other two shift down by
    // one.
    library().ListBox1DragDrop(list->visualRect(list->model()->index(0, 0)).center());
    QCOMPARE(listed(), QStringList({"One", "Two", "Three"}));
}

// The number passed to appendTitle is the count of stored rows under that title, as the stored
// list shows: two "Keep" rows. Deleting "Gone" removes all three of its rows. The lowercase "gone"
// row stays stored even though the list hid it.
void TestTitleList::deleteRemovesOnlyTheSelectedTitle() {
    appendTitle(home->databasePath(), "Keep", 2);
    appendTitle(home->databasePath(), "Gone", 3);
    appendTitle(home->databasePath(), "gone", 1);
    open();
    QCOMPARE(listed(), QStringList({"Keep", "Gone"}));
    library().SelectTitle(1);
    Form1->Delete->trigger();
    QCOMPARE(listed(), QStringList({"Keep"}));
    QCOMPARE(storedTitles(home->databasePath()), QStringList({"Keep", "Keep", "gone"}));
    QCOMPARE(library().SelectedTitle(), -1);
    QVERIFY(reports.isEmpty());
}

void TestTitleList::deleteWithNothingSelectedDoesNothing() {
    appendTitle(home->databasePath(), "One", 2);
    appendTitle(home->databasePath(), "Two", 1);
    open();
    // "One" has two stored rows; both go, which the final stored list confirms.
    library().SelectTitle(0);
    Form1->Delete->trigger();
    QCOMPARE(listed(), QStringList{"Two"});
    // The deletion leaves nothing selected: a second Delete must not take "Two".
    Form1->Delete->trigger();
    QCOMPARE(listed(), QStringList{"Two"});
    QCOMPARE(storedTitles(home->databasePath()), QStringList{"Two"});
    QVERIFY(reports.isEmpty());
}

void TestTitleList::failedDeletionKeepsTheTitle_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("reported");
    // The expected phrase is built from the same shortened wait, expressed in words, that the test
    // installs.
    QTest::newRow("another program holds the write lock")
        << false
        << QStringLiteral("another program has kept it locked for more than %1")
               .arg(testsupport::kShortStoreWaitInWords);
    QTest::newRow("read-only file") << true << "read-only";
}

void TestTitleList::failedDeletionKeepsTheTitle() {
    QFETCH(bool, readOnly);
    QFETCH(QString, reported);
    // Kept alive for the whole test, so the shortened wait applies while Delete runs.
    const testsupport::TShortStoreWait wait;
    appendTitle(home->databasePath(), "Keep", 2);
    appendTitle(home->databasePath(), "Wanted gone", 1);
    // The file is made read-only before the windows open, so the failure comes from the write, not
    // from opening.
    if (readOnly)
        QVERIFY(QFile::setPermissions(home->databasePath(), QFile::ReadOwner));
    open();
    std::optional<TOtherProgramLock> other;
    if (!readOnly) {
        // The exclusive lock is taken only after the windows are open, so loading succeeds and
        // only the deletion meets the lock.
        other.emplace(home->databasePath(), TOtherProgramLock::TKind::Exclusive);
        QVERIFY(other->Held());
    }
    library().SelectTitle(1);
    Form1->Delete->trigger();
    // Releases the lock before the stored rows are read back, since an exclusive SQLite lock also
    // blocks readers.
    other.reset();
    // One report per failed deletion. The title stays both in the list and in the store.
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].contains(reported), qPrintable(reports[0]));
    QCOMPARE(listed(), QStringList({"Keep", "Wanted gone"}));
    QCOMPARE(storedTitles(home->databasePath()), QStringList({"Keep", "Keep", "Wanted gone"}));
}

void TestTitleList::tabClicksAreRefused() {
    open();
    QTabBar* tabs = Form1->PageControl1->tabBar();
    // Tabs 1 to 4 are clicked one after another, and the library page must stay active after each;
    // the program alone changes pages.
    for (int tab = 1; tab < 5; ++tab) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        QCOMPARE(Form1->ActivePage(), int(TForm1::pgLibrary));
    }
}

void TestTitleList::helpPageReturnsToTheMatchingView_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("page");
    QTest::newRow("single") << int(pgSingle) << int(TForm1::pgSinglePage);
    QTest::newRow("spread, two pages") << int(pgDouble) << int(TForm1::pgSpread);
    QTest::newRow("spread, one page") << int(pgSemi) << int(TForm1::pgSpread);
}

// The session's spread setting decides which reader page the help page returns to. In single mode
// it returns to the single page; with spreads it returns to the spread page, whether page 1 stands
// alone or is paired. A left click in the help text keeps help open, and a right click leaves it.
void TestTitleList::helpPageReturnsToTheMatchingView() {
    QFETCH(int, state);
    QFETCH(int, page);
    open();
    // A title laid out in the view, without showing a screen: page 1 alone, or paired.
    const std::vector<TPageRow> pages{{1, 1, {}, 1, QStringLiteral("T"), state == pgSemi ? 1 : 0},
                                      {2, 2, {}, 1, QStringLiteral("T"), 0}};
    Form1->Reader().Session().SetSpreads(state != pgSingle);
    Form1->Reader().Session().Open(pages);
    Form1->SetActivePage(TForm1::pgHelp);
    QWidget* text = Form1->Memo1->viewport();
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgHelp));
    QTest::mouseClick(text, Qt::RightButton, {}, QPoint(20, 20));
    QCOMPARE(Form1->ActivePage(), page);

    Form1->SetActivePage(TForm1::pgHelp);
    // The pointer is placed outside first, so the move onto the tab below is a real entry into the
    // page control.
    pointOutsideThePageControl();
    QTabBar* tabs = Form1->PageControl1->tabBar();
    QTest::mouseMove(Form1->windowHandle(), tabs->mapTo(Form1, tabs->tabRect(0).center()));
    QCOMPARE(Form1->ActivePage(), page);
}

void TestTitleList::pointerEnteringThePageControlLeavesHelp_data() {
    QTest::addColumn<bool>("underPointer");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<bool>("leaves");
    // The pointer starts on the status bar, outside the page control; or the help page opens
    // under it, as after a right click on a page.
    QTest::newRow("onto the help text") << false << QStringList{"text"} << false;
    QTest::newRow("across the help text") << false << QStringList{"text", "text corner"} << false;
    QTest::newRow("onto the help text and out again")
        << false << QStringList{"text", "outside"} << false;
    QTest::newRow("onto the tab strip") << false << QStringList{"tab"} << true;
    QTest::newRow("onto the strip below the tabs") << false << QStringList{"below tabs"} << true;
    QTest::newRow("from the help text onto the tab strip")
        << false << QStringList{"text", "tab"} << true;
    QTest::newRow("from the help text onto the strip below the tabs")
        << false << QStringList{"text", "below tabs"} << true;
    QTest::newRow("opened under the pointer, across the help text")
        << true << QStringList{"text corner"} << false;
    QTest::newRow("opened under the pointer, onto the tab strip")
        << true << QStringList{"tab"} << true;
    QTest::newRow("opened under the pointer, onto the strip below the tabs")
        << true << QStringList{"below tabs"} << true;
}

void TestTitleList::pointerEnteringThePageControlLeavesHelp() {
    QFETCH(bool, underPointer);
    QFETCH(QStringList, path);
    QFETCH(bool, leaves);
    open();
    QTabWidget* control = Form1->PageControl1;
    QTabBar* tabs = control->tabBar();
    // The help text fills the page area; it is laid out only once the help page shows.
    QWidget* pages = Form1->TabSheet1->parentWidget();
    const QMap<QString, QPoint> places{
        {"outside", Form1->StatusBar1->mapTo(Form1, QPoint(20, 5))},
        {"text", pages->mapTo(Form1, QPoint(20, 20))},
        {"text corner", pages->mapTo(Form1, QPoint(pages->width() - 5, pages->height() - 5))},
        {"tab", tabs->mapTo(Form1, tabs->tabRect(0).center())},
        {"below tabs", control->mapTo(Form1, QPoint(tabs->geometry().center().x(),
                                                    tabs->geometry().bottom() + 20))},
    };
    // The strip below the tabs belongs to the page control itself.
    QCOMPARE(Form1->childAt(places["below tabs"]), control);
    // Starting outside the control makes the first step of each path an entry.
    pointOutsideThePageControl();
    // The pointer is placed on the page area before help opens, so help appears under it without
    // any entering move.
    if (underPointer)
        QTest::mouseMove(Form1->windowHandle(), places["text"]);
    Form1->SetActivePage(TForm1::pgHelp);
    // Waits until the help viewport is laid out and covers "text corner", so the moves below land
    // on the help text.
    QTRY_COMPARE(Form1->childAt(places["text corner"]), Form1->Memo1->viewport());
    // Only the last step may leave the help page.
    for (const QString& place : path) {
        // Help must still be open before each step, so a path can leave only on its last move.
        QCOMPARE(Form1->ActivePage(), int(TForm1::pgHelp));
        QTest::mouseMove(Form1->windowHandle(), places[place]);
    }
    QCOMPARE(Form1->ActivePage(), int(leaves ? TForm1::pgSinglePage : TForm1::pgHelp));
}

void TestTitleList::leftoverScratchFolderIsRemovedAtStart_data() {
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("kept");
    QTest::newRow("import folder of a running process") << "running" << true;
    QTest::newRow("import folder of an ended process") << "ended" << false;
    QTest::newRow("folder of no import") << "none" << false;
}

// A second Kivaro (of another library) starting up must not take the files of an import that
// runs in the first one.
void TestTitleList::leftoverScratchFolderIsRemovedAtStart() {
    QFETCH(QString, owner);
    QFETCH(bool, kept);
    // By default the folder is named after this test's own process, which is running, so it must
    // be kept.
    qint64 pid = QCoreApplication::applicationPid();
    if (owner == "ended") {
        QProcess ended;
        // A program that exits at once gives a process ID that is known to have ended. The kill
        // with signal 0 confirms that no process now holds that ID.
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForStarted());
        pid = ended.processId();
        QVERIFY(ended.waitForFinished());
        QVERIFY(::kill(pid_t(pid), 0) != 0);
    }
    const QString scratch = scratchFolderPath();
    // An import folder is named after its process ID followed by "-7"; "a" carries no process ID
    // at all.
    const QString folder =
        owner == "none" ? scratch + "/a" : scratch + QStringLiteral("/%1-7").arg(pid);
    // The file sits one folder deeper, so removal must be recursive to delete it.
    QVERIFY(QDir().mkpath(folder + "/b"));
    QFile leftover(folder + "/b/page.png");
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    open();
    QCOMPARE(QFileInfo::exists(leftover.fileName()), kept);
}

// The middle row's stored bytes are not a decodable page. Loading still lists all three titles and
// sends exactly one report that names the title.
void TestTitleList::undecodableFirstPageIsReportedOnceAndFramedEmpty() {
    appendTitle(home->databasePath(), "Fine", {{makePage(80, 80, Qt::green), 0}});
    appendRawRow(home->databasePath(), {50, 1, QByteArray("\x78\xDA broken"), 9, "Broken", 0});
    appendTitle(home->databasePath(), "Also fine", {{makePage(80, 80, Qt::blue), 0}});
    open();
    QCOMPARE(listed(), QStringList({"Fine", "Broken", "Also fine"}));
    QCOMPARE(reports.size(), 1);
    QVERIFY(reports[0].contains("Broken"));

    placeAt(0, {10, 10, 130, 130});
    placeAt(1, {200, 10, 320, 130});
    placeAt(2, {10, 200, 130, 320});
    library().SelectTitle(1);
    const QImage drawn = desk();
    QCOMPARE(drawn.pixelColor(70, 70), QColor(Qt::green));
    // Selected, the broken title still gets its red frame just left of x = 200, while its inside
    // shows the plain window background.
    QCOMPARE(drawn.pixelColor(198, 70), QColor(Qt::red));
    QCOMPARE(drawn.pixelColor(260, 70), deskWidget()->palette().color(QPalette::Window));
    // Lets pending paint and other events run; redrawing must not report the broken page a second
    // time.
    QTest::qWait(20);
    QCOMPARE(reports.size(), 1);
}

void TestTitleList::deskShowsTheStoredFirstPageWhateverTheCache_data() {
    QTest::addColumn<QString>("between");
    QTest::addColumn<QColor>("shown");
    QTest::newRow("second start, nothing changed") << "nothing" << QColor(Qt::green);
    // Deleted and imported again: same ID, same title, a page of the same size and stored length.
    QTest::newRow("title replaced under the same name") << "replace" << QColor(Qt::blue);
    // Stored without compression, both first pages have the very same stored length.
    QTest::newRow("title replaced by a first page of the same stored length")
        << "replace, same length" << QColor(Qt::blue);
    QTest::newRow("damaged cache files") << "damage" << QColor(Qt::green);
    QTest::newRow("cache files cut short") << "cut" << QColor(Qt::green);
    QTest::newRow("cache folder gone") << "remove" << QColor(Qt::green);
}

void TestTitleList::deskShowsTheStoredFirstPageWhateverTheCache() {
    QFETCH(QString, between);
    QFETCH(QColor, shown);
    const bool sameLength = between == "replace, same length";
    // The same-length variant writes the row directly, so the green and blue first pages are
    // stored at exactly the same length. Otherwise the title is appended normally.
    const auto appendBook = [this, sameLength](const QImage& page) {
        if (sameLength)
            appendRawRow(home->databasePath(),
                         {2, 1, zlibStored(pageToBmp(page)), 2, QStringLiteral("Book"), 0});
        else
            appendTitle(home->databasePath(), "Book", {{page, 0}});
    };
    appendTitle(home->databasePath(), "Kept", {{makePage(80, 80, Qt::red), 0}});
    appendBook(makePage(80, 80, Qt::green));
    open();
    // Closing the windows and the data module ends the first start. That start has left one cache
    // file per title.
    windows.reset();
    DataModule4.reset();
    const QString folder = TThumbnailCache::DefaultFolder();
    QVERIFY(folder.startsWith(home->path()));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);

    if (between.startsWith("replace")) {
        {
            // The scope closes this connection before appendBook writes the replacement.
            SQLite::Database db(home->databasePath().toStdString(), SQLite::OPEN_READWRITE);
            db.exec("delete from pdfdatabase where title = 'Book'");
        }
        appendBook(makePage(80, 80, Qt::blue));
    } else if (between == "damage") {
        for (QDirIterator files(folder, QDir::Files); files.hasNext();) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not a picture");
        }
    } else if (between == "cut") {
        for (QDirIterator files(folder, QDir::Files); files.hasNext();) {
            QFile file(files.next());
            QVERIFY(file.resize(file.size() / 2));
        }
    } else if (between == "remove") {
        QVERIFY(QDir(folder).removeRecursively());
    }
    open();
    QCOMPARE(listed(), QStringList({"Kept", "Book"}));
    placeAt(1, {10, 10, 130, 130});
    // Whatever happened to the cache between the two starts, the desk shows the stored first page:
    // green unless it was replaced with blue, and with no report.
    QCOMPARE(desk().pixelColor(70, 70), shown);
    QVERIFY(reports.isEmpty());
    // The cache holds what the desk showed, for the next start.
    QVERIFY(QDir(folder).entryList(QDir::Files).size() >= 2);
}

void TestTitleList::thumbnailFilesArePrivateAndGoWithTheirTitle_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("filesShown");
    QTest::newRow("no password") << "" << 2;
    // The pages stay in the database file alone: files of a start without it go as well.
    QTest::newRow("start-up password") << "secret" << 0;
}

void TestTitleList::thumbnailFilesArePrivateAndGoWithTheirTitle() {
    QFETCH(QString, password);
    QFETCH(int, filesShown);
    // With umask 022, group and others would get read access to new files by default. The
    // owner-only checks below therefore show that the permissions are set by the code itself. The
    // guard restores the umask afterwards.
    const mode_t umaskBefore = ::umask(022);
    const auto restoreUmask = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    appendTitle(home->databasePath(), "Keep", {{makePage(40, 40, Qt::red), 0}});
    appendTitle(home->databasePath(), "Gone", {{makePage(40, 40, Qt::green), 0}});
    open();
    library().WaitForDesk();
    const QString folder = TThumbnailCache::DefaultFolder();
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
    // Restarting with a start-up password must also remove the cache files written by the earlier
    // start without one, leaving none.
    if (!password.isEmpty()) {
        windows.reset();
        DataModule4.reset();
        TDataModule4().WritePassword(password);
        openWindows(password);
        library().WaitForDesk();
    }
    const QStringList files = QDir(folder).entryList(QDir::Files);
    QCOMPARE(files.size(), filesShown);
    // The folder is owner-only 0700 and each file 0600; Qt's User flags repeat the Owner flags for
    // the current user.
    QCOMPARE(QFileInfo(folder).permissions(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadUser |
                                                  QFile::WriteUser | QFile::ExeUser);
    for (const QString& file : files)
        QCOMPARE(QFileInfo(folder + '/' + file).permissions(),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // The thumbnail is still held in the model even when no file was written.
    QVERIFY(!library().Model().Entry(1).Thumbnail.isNull());

    library().SelectTitle(1);
    Form1->Delete->trigger();
    QCOMPARE(listed(), QStringList({"Keep"}));
    const QStringList left = QDir(folder).entryList(QDir::Files);
    // Without a password, one file remains after the deletion, and it is one of the files seen
    // before the deletion. With a password none was written, so none remains.
    QCOMPARE(left.size(), std::min(filesShown, 1));
    if (!left.isEmpty())
        QVERIFY(files.contains(left.first()));
    QVERIFY(reports.isEmpty());
}

QTEST_MAIN(TestTitleList)
#include "tst_titlelist.moc"
