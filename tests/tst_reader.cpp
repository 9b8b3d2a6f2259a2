// The loading window, the page reader, two-page spreads and automatic page turning on real
// windows over a real page store: titles are written as stored rows, opened through the loading
// window and read with keys, clicks and ticks; the zone cursors built into the program; imports
// and password changes while a title is open.
#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "app/SettingsPage.h"
#include "app/Startup.h"
#include "app/Widgets.h"
#include "reader/LibraryView.h"
#include "reader/LoadingWindow.h"
#include "reader/PagePicture.h"
#include "reader/ReaderView.h"
#include "store/PageCache.h"
#include "store/PageStore.h"
#include "tests/support/GsFixtures.h"
#include "tests/support/ImportFixtures.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/PageRows.h"
#include "tests/support/StoreWait.h"
#include "tests/support/TempHome.h"
#include "tests/support/Watchdog.h"
#include "tests/support/WindowFixture.h"

#include "import/ImportDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace {

// A control of the settings page, found by its name.
template <typename T> T* settingsControl(const char* name) {
    // findChild searches every descendant of the settings page recursively and gives the first
    // child of type T with that object name, or a null pointer when none matches.
    return Form1->Settings->findChild<T*>(QLatin1String(name));
}

// Upper bound of the colour search in shownPage; it also keeps pageColour's value at or below 90 +
// 40 * 4 = 250, inside the 0 to 255 range of an HSV value.
constexpr int kMaxPages = 40;

// Every page of a fixture has a colour of its own, so the picture tells which page is shown.
QColor pageColour(int page) {
    // Both hue and value change with the page: page 1 gives hue 37 and value 94, page 3 gives hue
    // 111 and value 102, page 11 gives hue 47 (407 mod 360) and value 134.
    return QColor::fromHsv((page * 37) % 360, 220, 90 + page * 4);
}

// Builds pages 1 to count, each 60 x 80 in its own colour; a page listed in `marked` gets 1 in its
// second field. With five pages and {1}, the tests count the screens as (1), (2, 3), (4, 5).
std::vector<TFixturePage> colouredPages(int count, std::initializer_list<int> marked = {}) {
    std::vector<TFixturePage> pages;
    for (int page = 1; page <= count; ++page) {
        const bool single = std::find(marked.begin(), marked.end(), page) != marked.end();
        pages.push_back({makePage(60, 80, pageColour(page), page), single ? 1 : 0});
    }
    return pages;
}

// Page number whose colour the picture shows; 0 for a blank or unknown picture.
int shownPage(const TImage* image) {
    // A null picture has no pixel to read, so it counts as no page.
    if (image->Picture().isNull())
        return 0;
    // Only the top-left pixel is compared. A picture whose corner does not carry one of the first
    // kMaxPages colours reads as 0.
    const QRgb corner = image->Picture().pixel(0, 0);
    for (int page = 1; page <= kMaxPages; ++page)
        if (pageColour(page).rgb() == corner)
            return page;
    return 0;
}

// A null picture is 0 x 0, so neither loop runs and it counts as blank.
bool isBlank(const TImage* image) {
    const QImage& picture = image->Picture();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// A release reports no buttons held; a press or a move reports the given button. A move sent with
// Qt::LeftButton therefore reads as a drag, and one sent with Qt::NoButton as a plain hover.
// sendEvent delivers the event at once, without the window system.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A move to the place (which sets the zone cursor), then a press and a release there.
void clickAt(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    sendMouse(widget, QEvent::MouseMove, pos, Qt::NoButton);
    sendMouse(widget, QEvent::MouseButtonPress, pos, button);
    sendMouse(widget, QEvent::MouseButtonRelease, pos, button);
}

// The reader's widgets, found by their names.
template <typename T = QWidget> T* named(const char* name) {
    // Looked up again on each call rather than kept, so a lookup reaches whatever Form1 points to
    // at that moment.
    return Form1->findChild<T*>(QLatin1String(name));
}
TImage* image1() {
    return named<TImage>("Image1");
}
TImage* image2() {
    return named<TImage>("Image2");
}
TImage* image3() {
    return named<TImage>("Image3");
}
QSlider* trackBar() {
    return named<QSlider>("TrackBar1");
}
QWidget* spreadSheet() {
    return named("TabSheet3");
}
QWidget* sliderPanel() {
    return named("Panel2");
}

// How keysAndZonesTurnPages turns a page: a key sent to the slider, or a click near the left or
// right edge of the picture. TZone picks where doubleClickPressesTwice clicks.
enum class TInput { Key, LeftZone, RightZone };
enum class TZone { Left, Middle, Right };

} // namespace

// QTest::addColumn and QFETCH require a column's type to be registered with Qt's meta-type system.
Q_DECLARE_METATYPE(TInput)
Q_DECLARE_METATYPE(TZone)
Q_DECLARE_METATYPE(TPageState)

class TestReader : public TWindowFixture {
    Q_OBJECT
private slots:

    // --- loading window and opening ---
    void openingShowsTheFirstPageAtTheRightEnd_data();
    // Each _data slot fills the rows, and QtTest runs the slot of the same name once per row.
    void openingShowsTheFirstPageAtTheRightEnd();
    void keysOnTheListOpenTheSelectedTitle_data();
    void keysOnTheListOpenTheSelectedTitle();
    void loadingWindowIsCentredAndLabelled();
    void titleWithASingleQuoteOpens();
    void secondTitleReplacesTheFirstOnesRows();
    void escDuringTheFetchAbortsAndKeepsTheLibrary();
    void fetchErrorIsReportedAndTheTitleStaysClosed();

    // --- reading ---
    void keysAndZonesTurnPages_data();
    void keysAndZonesTurnPages();
    void onePageTitleStaysPut();
    void mirrorKeepsThePage();
    void escReturnsToTheLibraryAndBlanks();
    void damagedPageIsReportedAndThePreviousPictureStays();
    void rightButtonOpensHelp();
    void doubleClickInTheMiddleMaximisesAndRestores();
    void doubleClickPressesTwice_data();
    void doubleClickPressesTwice();
    void dragInTheMiddleMovesTheWindow();
    void zoneCursorsDoNotDependOnTheWorkingFolder();

    // --- spreads ---
    void spreadsFollowTheCurrentPage_data();
    void spreadsFollowTheCurrentPage();
    void coverScreenShowsAloneOnTheSinglePage();
    void reverseSwapsTheSidesOfASpread();
    void spreadZonesTurnScreens();
    void damagedPageOfASpreadKeepsWhatWasShownBeforeIt_data();
    void damagedPageOfASpreadKeepsWhatWasShownBeforeIt();
    void doubleWithoutAnOpenTitleOnlyChecks();
    void readAheadFollowsTheReadingDirection_data();
    void readAheadFollowsTheReadingDirection();

    // --- automatic page turning ---
    void arrowsSetTheTimer_data();
    void arrowsSetTheTimer();
    void ticksWrapThenStep_data();
    void ticksWrapThenStep();
    void helpPageTicksDoNotAdvance();
    void ticksWithoutAnOpenTitleDoNothing();
    void middleClicksToggleTurningAndHints_data();
    void middleClicksToggleTurningAndHints();
    void toggleWithIntervalZeroNeverTicks();

    // --- the file stays free for writers ---
    void changesGoOnWithATitleOpen_data();
    void changesGoOnWithATitleOpen();

private:
    // The rows are written before the windows open. A QVERIFY failing here returns only from this
    // helper; the test is still marked failed, but the caller goes on.
    void start(const std::function<void(const QString&)>& fill) {
        fill(home->databasePath());
        openWindows();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }
    void startWith(int count, std::initializer_list<int> marked = {}) {
        start([&](const QString& db) {
            appendTitle(db, QStringLiteral("Book"), colouredPages(count, marked));
        });
    }
    // Gives false when the title is missing or listed twice, so the row selected is never
    // ambiguous. It also gives false when the open was aborted or failed, because the result is
    // read from the session after the double click.
    bool openTitle(const QString& title = QStringLiteral("Book")) {
        const int row = listed().indexOf(title);
        if (row < 0 || listed().count(title) != 1)
            return false;
        library().SelectTitle(row);
        Form1->ListBox1DblClick();
        return Form1->Reader().Session().IsOpen();
    }
    // Moves the slider to the page (or screen) with this index in reading order.
    void goToIndex(int index) {
        // With Action2 checked the slider runs reversed, so index i sits at maximum - i. For five
        // pages, index 0 is value 4, which matches the data row "pages, mirror on".
        const int maximum = trackBar()->maximum();
        trackBar()->setValue(Form1->Action2->isChecked() ? maximum - index : index);
    }
    int singlePage() const { return shownPage(image1()); }
    // Five pixels in from the left edge at mid-height; rightZone is five pixels in from the right
    // edge.
    QPoint leftZone(const QWidget* image) const { return {5, image->height() / 2}; }
    QPoint rightZone(const QWidget* image) const {
        return {image->width() - 5, image->height() / 2};
    }
    // The x coordinate comes from half of PageControl1's width, although the point is used in
    // Image1's coordinates; the y coordinate is Image1's mid-height.
    QPoint middleZone() const { return {Form1->PageControl1->width() / 2, image1()->height() / 2}; }
};

// --- loading window and opening ----------------------------------------------------------------

void TestReader::openingShowsTheFirstPageAtTheRightEnd_data() {
    // `position` is the slider value expected after opening, and `positions` is the total shown in
    // status field 1: five pages, or three screens. With the mirror on, the first page or screen
    // sits at the slider's maximum: 4 for pages, 2 for screens.
    QTest::addColumn<bool>("mirror");
    QTest::addColumn<bool>("spreads");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("positions");
    // Five pages with a cover: screens (1), (2, 3), (4, 5).
    QTest::newRow("pages, mirror off") << false << false << 0 << "5";
    QTest::newRow("pages, mirror on") << true << false << 4 << "5";
    QTest::newRow("screens, mirror off") << false << true << 0 << "3";
    QTest::newRow("screens, mirror on") << true << true << 2 << "3";
}

void TestReader::openingShowsTheFirstPageAtTheRightEnd() {
    QFETCH(bool, mirror);
    QFETCH(bool, spreads);
    QFETCH(int, position);
    QFETCH(QString, positions);
    startWith(5, {1});
    Form1->Action2->setChecked(mirror);
    // doubleScreen is disabled until a title is open, so the spreads row enables it by hand before
    // it can be triggered.
    QVERIFY(!Form1->doubleScreen->isEnabled());
    if (spreads) {
        // The check mark set before any title was opened holds for the first one.
        Form1->doubleScreen->setEnabled(true);
        Form1->doubleScreen->trigger();
    }
    QVERIFY(openTitle());
    QCOMPARE(Form3->result(), int(QDialog::Accepted));
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgSinglePage));
    QCOMPARE(singlePage(), 1);
    QCOMPARE(trackBar()->value(), position);
    QCOMPARE(Form1->StatusText(1), positions);
    QCOMPARE(Form1->StatusText(3), QStringLiteral("1"));
    // With spreads on, the opening screen is the lone cover, so the state is pgSemi rather than
    // pgDouble.
    QCOMPARE(Form1->Reader().Session().State(), spreads ? pgSemi : pgSingle);
    QVERIFY(sliderPanel()->isVisible());
    // Focus on the slider is what lets the key tests send their keys to trackBar().
    QCOMPARE(Form1->focusWidget(), trackBar());
    QVERIFY(Form1->Back->isEnabled() && Form1->doubleScreen->isEnabled());
    QVERIFY(Form1->ReversePage->isEnabled());
    QVERIFY(reports.isEmpty());
}

void TestReader::keysOnTheListOpenTheSelectedTitle_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("opens");
    // Return and keypad Enter both open the selected title; Space leaves the library page as it
    // was.
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << false;
}

void TestReader::keysOnTheListOpenTheSelectedTitle() {
    QFETCH(int, key);
    QFETCH(bool, opens);
    start([](const QString& db) {
        appendTitle(db, QStringLiteral("First"), colouredPages(2));
        appendTitle(db, QStringLiteral("Second"), colouredPages(3));
    });
    // Row 1 is "Second". Three pages in the session show that the selected title opened, not the
    // first one in the list.
    library().SelectTitle(1);
    titleList()->setFocus();
    QTest::keyClick(titleList(), Qt::Key(key));
    QCOMPARE(Form1->Reader().Session().IsOpen(), opens);
    if (opens) {
        QCOMPARE(int(Form1->Reader().Session().Pages().size()), 3);
        QCOMPARE(Form1->ActivePage(), int(TForm1::pgSinglePage));
        QCOMPARE(singlePage(), 1);
    } else {
        QCOMPARE(Form1->ActivePage(), int(TForm1::pgLibrary));
    }
    QVERIFY(reports.isEmpty());
}

void TestReader::loadingWindowIsCentredAndLabelled() {
    startWith(2);
    // Moving the main window away from the screen origin makes the centring check depend on the
    // window's real position.
    Form1->move(100, 50);
    QVERIFY(openTitle());
    QCOMPARE(Form3->size(), QSize(440, 300));
    QVERIFY(Form3->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(Form3->frameGeometry().topLeft(),
             centredOver(Form1->frameGeometry(), Form3->frameGeometry().size()));
    QCOMPARE(Form3->Label1->text(), QStringLiteral("Now"));
    QCOMPARE(Form3->Label2->text(), QStringLiteral("Fetching"));
    QVERIFY(!Form3->Image1->pixmap().isNull());
    QVERIFY(!Form3->isVisible());
}

void TestReader::titleWithASingleQuoteOpens() {
    start([](const QString& db) {
        // "Don" starts the name of the other title. Three pages and a total of 3 show that the
        // apostrophe reached the fetch as part of the title and that the one-page "Don" was not
        // fetched.
        appendTitle(db, QStringLiteral("Don"), colouredPages(1));
        appendTitle(db, QStringLiteral("Don't look"), colouredPages(3));
    });
    QVERIFY(openTitle(QStringLiteral("Don't look")));
    QCOMPARE(int(Form1->Reader().Session().Pages().size()), 3);
    QCOMPARE(Form1->StatusText(1), QStringLiteral("3"));
    QVERIFY(reports.isEmpty());
}

void TestReader::secondTitleReplacesTheFirstOnesRows() {
    start([](const QString& db) {
        appendTitle(db, QStringLiteral("First"), colouredPages(4));
        // Colours of its own: a page the first title left in the cache would show.
        appendTitle(
            db, QStringLiteral("Second"),
            {{makePage(60, 80, pageColour(11), 11), 0}, {makePage(60, 80, pageColour(12), 12), 0}});
    });
    QVERIFY(openTitle(QStringLiteral("First")));
    // Index 3 exists only in the four-page title; the second title's slider must fall back to
    // maximum 1 and value 0.
    goToIndex(3); // the slider keeps a position the second title does not have
    Form1->BackExecute();
    QVERIFY(openTitle(QStringLiteral("Second")));
    const std::vector<TPageRow>& rows = Form1->Reader().Session().Pages();
    QCOMPARE(rows.size(), size_t(2));
    for (const TPageRow& row : rows)
        QCOMPARE(row.TITLE, QStringLiteral("Second"));
    QCOMPARE(trackBar()->maximum(), 1);
    QCOMPARE(trackBar()->value(), 0);
    QCOMPARE(singlePage(), 11);
    QCOMPARE(Form1->StatusText(3), QStringLiteral("1"));
}

void TestReader::escDuringTheFetchAbortsAndKeepsTheLibrary() {
    // Enough rows that the fetch takes a while; Esc comes as soon as it has started.
    start([](const QString& db) {
        appendTitle(db, QStringLiteral("Big"), colouredPages(1));
        // 199 filler rows of 256 KiB each, about 50 MiB in all, written in one transaction.
        // reset() after each exec lets the same statement be bound and run again.
        SQLite::Database file(db.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction transaction(file);
        SQLite::Statement insert(file, "insert into pdfdatabase values (?, ?, ?, 1, 'Big', 0)");
        const QByteArray filler(256 * 1024, 'x');
        for (int page = 2; page <= 200; ++page) {
            insert.bind(1, page);
            insert.bind(2, page);
            insert.bind(3, filler.constData(), int(filler.size()));
            insert.exec();
            insert.reset();
        }
        transaction.commit();
    });
    // A zero-interval timer fires on each pass of the event loop that runs while the title opens.
    // It sends Esc only once the loading window shows "Fetching", and it stops first so that Esc
    // is sent only once.
    QTimer esc;
    esc.setInterval(0);
    connect(&esc, &QTimer::timeout, this, [&esc] {
        if (Form3->isVisible() && Form3->Label2->text() == QStringLiteral("Fetching")) {
            esc.stop();
            QTest::keyClick(Form3, Qt::Key_Escape);
        }
    });
    esc.start();
    QVERIFY(!openTitle(QStringLiteral("Big")));
    // An abort leaves the session closed and the library page in front, with no error report.
    QCOMPARE(Form3->result(), TForm3::mrAbort);
    QVERIFY(!Form1->Reader().Session().IsOpen());
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgLibrary));
    QVERIFY(!sliderPanel()->isVisible());
    QVERIFY(reports.isEmpty());
}

void TestReader::fetchErrorIsReportedAndTheTitleStaysClosed() {
    // Held for the whole test, before the windows open.
    const testsupport::TShortStoreWait wait;
    startWith(2);
    // Another program holds the file locked: the fetch fails.
    TOtherProgramLock locker(DataModule4->FileName(), TOtherProgramLock::TKind::Exclusive);
    QVERIFY(locker.Held());
    QVERIFY(!openTitle());
    locker.Release();
    // Exactly one report: the failed fetch is reported once and not again by a later step.
    QCOMPARE(reports.size(), 1);
    // The database's own words reach the report, not a wrapper's.
    QVERIFY2(reports.first().contains(QLatin1String("locked")), qPrintable(reports.first()));
    QCOMPARE(Form3->result(), TForm3::mrAbort);
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgLibrary));
    QVERIFY(!sliderPanel()->isVisible());
    // Once the file is free again the title opens.
    QVERIFY(openTitle());
}

// --- reading -----------------------------------------------------------------------------------

void TestReader::keysAndZonesTurnPages_data() {
    QTest::addColumn<bool>("mirror");
    QTest::addColumn<int>("from");
    QTest::addColumn<TInput>("input");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    // Key rows carry the key to press. Zone rows pass 0 as the key, which the test does not read
    // for them.
    const auto key = [](const char* name, bool mirror, int from, int key, int to) {
        QTest::newRow(name) << mirror << from << TInput::Key << key << to;
    };
    const auto zone = [](const char* name, bool mirror, int from, TInput input, int to) {
        QTest::newRow(name) << mirror << from << input << 0 << to;
    };
    // Five pages.
    key("Right moves on", false, 1, Qt::Key_Right, 2);
    key("Down moves on", false, 1, Qt::Key_Down, 2);
    key("Page Down moves on", false, 1, Qt::Key_PageDown, 2);
    key("Left on the first page", false, 1, Qt::Key_Left, 1);
    key("Up on the first page", false, 1, Qt::Key_Up, 1);
    key("Page Up moves back", false, 3, Qt::Key_PageUp, 2);
    key("End", false, 2, Qt::Key_End, 5);
    key("Home", false, 4, Qt::Key_Home, 1);
    key("Right on the last page", false, 5, Qt::Key_Right, 5);
    key("mirror: Left moves on", true, 1, Qt::Key_Left, 2);
    key("mirror: Right on the first page", true, 1, Qt::Key_Right, 1);
    key("mirror: Right moves back", true, 3, Qt::Key_Right, 2);
    // Home moves the slider to value 0, which under the mirror is index 4, so page 5 is shown.
    key("mirror: Home goes to the last page", true, 2, Qt::Key_Home, 5);
    key("other keys do nothing", false, 2, Qt::Key_A, 2);
    zone("right zone moves on", false, 1, TInput::RightZone, 2);
    zone("left zone moves back", false, 3, TInput::LeftZone, 2);
    zone("left zone on the first page", false, 1, TInput::LeftZone, 1);
    zone("right zone on the last page", false, 5, TInput::RightZone, 5);
    zone("mirror: left zone moves on", true, 1, TInput::LeftZone, 2);
    zone("mirror: right zone on the first page", true, 1, TInput::RightZone, 1);
    zone("mirror: left zone on the last page", true, 5, TInput::LeftZone, 5);
}

void TestReader::keysAndZonesTurnPages() {
    QFETCH(bool, mirror);
    QFETCH(int, from);
    QFETCH(TInput, input);
    QFETCH(int, key);
    QFETCH(int, to);
    startWith(5);
    Form1->Action2->setChecked(mirror);
    QVERIFY(openTitle());
    // Pages are numbered from 1, slider indexes from 0.
    goToIndex(from - 1);
    QCOMPARE(singlePage(), from);
    switch (input) {
    case TInput::Key:
        QTest::keyClick(trackBar(), Qt::Key(key));
        break;
    case TInput::LeftZone:
        clickAt(image1(), leftZone(image1()));
        break;
    case TInput::RightZone:
        clickAt(image1(), rightZone(image1()));
        break;
    }
    QCOMPARE(singlePage(), to);
    QCOMPARE(Form1->StatusText(3), QString::number(to));
    QCOMPARE(Form1->Reader().SliderIndex(), to - 1);
    QVERIFY(reports.isEmpty());
}

void TestReader::onePageTitleStaysPut() {
    startWith(1);
    QVERIFY(openTitle());
    QCOMPARE(trackBar()->maximum(), 0);
    QCOMPARE(Form1->StatusText(1), QStringLiteral("1"));
    // Every turning input is tried on a one-page title: keys, both zones, the spread toggle and a
    // tick. All of them must leave page 1 and slider value 0.
    for (int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown})
        QTest::keyClick(trackBar(), Qt::Key(key));
    clickAt(image1(), leftZone(image1()));
    clickAt(image1(), rightZone(image1()));
    Form1->doubleScreen->trigger();
    Form1->Reader().TurnPage();
    QCOMPARE(singlePage(), 1);
    QCOMPARE(trackBar()->value(), 0);
    QCOMPARE(Form1->StatusText(3), QStringLiteral("1"));
    QVERIFY(reports.isEmpty());
}

void TestReader::mirrorKeepsThePage() {
    startWith(5);
    QVERIFY(openTitle());
    // Five pages: index 2 is value 2 with the mirror off, and still value 2 (4 - 2) with it on.
    // Index 1 under the mirror is value 3. Switching the mirror off moves the value to 1 and keeps
    // page 2; switching it on again moves it back to 3.
    goToIndex(2);
    Form1->Action2->trigger();
    QCOMPARE(trackBar()->value(), 2);
    goToIndex(1);
    QCOMPARE(trackBar()->value(), 3);
    Form1->Action2->trigger();
    QCOMPARE(trackBar()->value(), 1);
    QCOMPARE(singlePage(), 2);
    Form1->Action2->trigger();
    QCOMPARE(trackBar()->value(), 3);
    QCOMPARE(singlePage(), 2);
}

void TestReader::escReturnsToTheLibraryAndBlanks() {
    startWith(5);
    Form1->doubleScreen->setEnabled(true);
    Form1->doubleScreen->trigger();
    QVERIFY(openTitle());
    goToIndex(1);
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgSpread));
    QTest::keyClick(trackBar(), Qt::Key_Escape);
    // The second pass triggers Back while the library is already shown. The same state must hold
    // after it.
    for (int pass = 0; pass < 2; ++pass) {
        // Back on the library page repeats the same steps without harm.
        if (pass == 1)
            Form1->Back->trigger();
        QCOMPARE(Form1->ActivePage(), int(TForm1::pgLibrary));
        QVERIFY(!sliderPanel()->isVisible());
        QVERIFY(!Form1->Reader().Session().IsOpen());
        QVERIFY(!Form1->ReversePage->isEnabled());
        QVERIFY(Form1->Back->isEnabled() && Form1->doubleScreen->isEnabled());
        // Closing a title keeps the spread choice checked.
        QVERIFY(Form1->doubleScreen->isChecked());
        for (const TImage* image : {image1(), image2(), image3()})
            QVERIFY(isBlank(image));
        // The closed title's page numbers go; the captions stay.
        QCOMPARE(Form1->StatusText(1), QString());
        QCOMPARE(Form1->StatusText(3), QString());
        QCOMPARE(Form1->StatusText(0), QStringLiteral("総ページ"));
        QCOMPARE(Form1->StatusText(2), QStringLiteral("現在ページ"));
    }
    QVERIFY(reports.isEmpty());
}

void TestReader::damagedPageIsReportedAndThePreviousPictureStays() {
    start([](const QString& db) {
        const int titleId = appendTitle(db, QStringLiteral("Book"), colouredPages(1));
        // Page 2 holds bytes that do not decode; page 3 is a good page added as a raw row under
        // the same title id.
        appendRawRow(db, {2, 2, QByteArray("not a page"), titleId, QStringLiteral("Book"), 0});
        appendRawRow(db, {3, 3, storedPageBytes(makePage(60, 80, pageColour(3))), titleId,
                          QStringLiteral("Book"), 0});
    });
    QVERIFY(openTitle());
    QTest::keyClick(trackBar(), Qt::Key_Right);
    QCOMPARE(reports.size(), 1);
    // The slider has moved to index 1 while the picture still shows page 1. The next Right goes on
    // to page 3 without a second report.
    QCOMPARE(singlePage(), 1);
    QCOMPARE(trackBar()->value(), 1);
    QTest::keyClick(trackBar(), Qt::Key_Right);
    QCOMPARE(singlePage(), 3);
    QCOMPARE(reports.size(), 1);
}

void TestReader::rightButtonOpensHelp() {
    startWith(3);
    QVERIFY(openTitle());
    goToIndex(1);
    // A middle click neither turns the page nor opens help; only the right click that follows
    // does.
    clickAt(image1(), middleZone(), Qt::MiddleButton);
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgSinglePage));
    clickAt(image1(), leftZone(image1()), Qt::RightButton);
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgHelp));
    QCOMPARE(singlePage(), 2);
}

void TestReader::doubleClickInTheMiddleMaximisesAndRestores() {
    startWith(3);
    QVERIFY(openTitle());
    // Press, release, double click, release: a double click arrives as a sequence in this order.
    const auto doubleClick = [](QPoint pos) {
        clickAt(image1(), pos);
        sendMouse(image1(), QEvent::MouseButtonDblClick, pos, Qt::LeftButton);
        sendMouse(image1(), QEvent::MouseButtonRelease, pos, Qt::LeftButton);
    };
    // A double click in a side zone does not maximise; one in the middle zone toggles between
    // maximised and restored.
    doubleClick(leftZone(image1()));
    QVERIFY(!Form1->isMaximized());
    doubleClick(middleZone());
    QVERIFY(Form1->isMaximized());
    doubleClick(middleZone());
    QVERIFY(!Form1->isMaximized());
}

void TestReader::doubleClickPressesTwice_data() {
    QTest::addColumn<bool>("spreads");
    QTest::addColumn<TZone>("zone");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("maximised");
    // Ten portrait pages, read from index 2: a page, or the screen (5, 6).
    const QString help = QStringLiteral("右クリック::Help");
    const QString paused = QStringLiteral("一時停止");
    QTest::newRow("page, left zone: two pages back") << false << TZone::Left << 0 << help << false;
    QTest::newRow("page, right zone: two pages on") << false << TZone::Right << 4 << help << false;
    // Turning switched on and off again; the double click maximises.
    QTest::newRow("page, middle zone: toggled twice")
        << false << TZone::Middle << 2 << paused << true;
    QTest::newRow("spread, left zone: two screens back")
        << true << TZone::Left << 0 << help << false;
    QTest::newRow("spread, right zone: two screens on")
        << true << TZone::Right << 4 << help << false;
    QTest::newRow("spread, middle zone: toggled twice")
        << true << TZone::Middle << 2 << paused << true;
}

void TestReader::doubleClickPressesTwice() {
    QFETCH(bool, spreads);
    QFETCH(TZone, zone);
    QFETCH(int, index);
    QFETCH(QString, hint);
    QFETCH(bool, maximised);
    startWith(10);
    QVERIFY(openTitle());
    if (spreads)
        Form1->doubleScreen->trigger();
    goToIndex(2);
    // Turning can only be switched on with this box checked; the "not on top" row of
    // middleClicksToggleTurningAndHints never runs the timer.
    settingsControl<QCheckBox>("CheckBox1")->setChecked(true);
    // The spread page's sides are the page itself, its middle is a picture.
    QWidget* page = spreads ? spreadSheet() : image1();
    const int y = page->height() / 2;
    QPoint pos;
    switch (zone) {
    case TZone::Left:
        pos = QPoint(5, y);
        break;
    case TZone::Middle:
        pos = QPoint(spreads ? page->width() / 2 : middleZone().x(), y);
        break;
    case TZone::Right:
        pos = QPoint(page->width() - 5, y);
        break;
    }
    // The clicks go through the window in Form1's coordinates, so Qt builds the double-click
    // sequence itself, unlike sendMouse.
    pos = page->mapTo(Form1, pos);
    QWindow* window = Form1->windowHandle();
    QTest::mouseMove(window, pos);
    QTest::mouseDClick(window, Qt::LeftButton, {}, pos);
    QCOMPARE(Form1->Reader().SliderIndex(), index);
    QCOMPARE(image1()->toolTip(), hint);
    QVERIFY(!Form1->Reader().Timer()->isActive());
    QCOMPARE(Form1->isMaximized(), maximised);
    // The double click must not leave the window in the middle of a drag.
    QVERIFY(!Form1->Reader().Dragging());
    QVERIFY(reports.isEmpty());
}

void TestReader::dragInTheMiddleMovesTheWindow() {
    startWith(3);
    QVERIFY(openTitle());
    const QPoint grab = middleZone();
    const QPoint before = Form1->pos();
    // A press in the middle zone starts a drag. A move with the button held shifts the window by
    // the same (10, 20); after the release, moves leave the window where it is.
    sendMouse(image1(), QEvent::MouseMove, grab, Qt::NoButton);
    sendMouse(image1(), QEvent::MouseButtonPress, grab, Qt::LeftButton);
    QVERIFY(Form1->Reader().Dragging());
    sendMouse(image1(), QEvent::MouseMove, grab + QPoint(10, 20), Qt::LeftButton);
    QCOMPARE(Form1->pos(), before + QPoint(10, 20));
    sendMouse(image1(), QEvent::MouseButtonRelease, grab, Qt::LeftButton);
    QVERIFY(!Form1->Reader().Dragging());
    sendMouse(image1(), QEvent::MouseMove, grab + QPoint(30, 30), Qt::NoButton);
    QCOMPARE(Form1->pos(), before + QPoint(10, 20));
}

// An installed Kivaro is started from any folder: the cursors come with the executable.
void TestReader::zoneCursorsDoNotDependOnTheWorkingFolder() {
    const QString before = QDir::currentPath();
    // The scope guard puts the working folder back even when a QVERIFY returns early.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
    QVERIFY(QDir::setCurrent(home->path()));
    // The windows are opened again from inside the home folder, so the cursors are loaded after
    // the change of folder.
    openWindows();
    const struct {
        TCursorNumber Number;
        QPoint HotSpot;
    } zones[] = {{TCursorNumber::Left, {2, 16}}, {TCursorNumber::Right, {29, 16}}};
    for (const auto& zone : zones) {
        const QCursor cursor = TImage::ZoneCursor(zone.Number);
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        QCOMPARE(cursor.pixmap().size(), QSize(32, 32));
        QCOMPARE(cursor.hotSpot(), zone.HotSpot);
    }
}

// --- spreads -----------------------------------------------------------------------------------

void TestReader::spreadsFollowTheCurrentPage_data() {
    QTest::addColumn<bool>("mirror");
    QTest::newRow("mirror off") << false;
    QTest::newRow("mirror on") << true;
}

void TestReader::spreadsFollowTheCurrentPage() {
    QFETCH(bool, mirror);
    startWith(5, {1}); // screens (1), (2, 3), (4, 5)
    Form1->Action2->setChecked(mirror);
    QVERIFY(openTitle());
    // Index 2 shows page 3.
    goToIndex(2);
    QCOMPARE(singlePage(), 3);

    // Page 3 belongs to the screen (2, 3), which is index 1 of three screens. Switching back keeps
    // page 3 at index 2 of five pages.
    Form1->doubleScreen->trigger();
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgSpread));
    QCOMPARE(Form1->Reader().Session().State(), pgDouble);
    QCOMPARE(trackBar()->maximum(), 2);
    QCOMPARE(Form1->Reader().SliderIndex(), 1);
    QCOMPARE(shownPage(image2()), 2);
    QCOMPARE(shownPage(image3()), 3);
    QCOMPARE(Form1->StatusText(1), QStringLiteral("3"));
    QCOMPARE(Form1->StatusText(3), QStringLiteral("2 , 3"));

    Form1->doubleScreen->trigger();
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgSinglePage));
    QCOMPARE(Form1->Reader().Session().State(), pgSingle);
    QCOMPARE(trackBar()->maximum(), 4);
    QCOMPARE(singlePage(), 3);
    QCOMPARE(Form1->Reader().SliderIndex(), 2);
    QCOMPARE(Form1->StatusText(1), QStringLiteral("5"));
    QVERIFY(reports.isEmpty());
}

void TestReader::coverScreenShowsAloneOnTheSinglePage() {
    startWith(5, {1});
    QVERIFY(openTitle());
    Form1->doubleScreen->trigger();
    // Turning spreads on at the cover gives the semi state, which shows the cover on the single
    // page. End reaches the spread (4, 5), and Home returns to the lone cover.
    QCOMPARE(Form1->Reader().Session().State(), pgSemi);
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgSinglePage));
    QCOMPARE(singlePage(), 1);
    QTest::keyClick(trackBar(), Qt::Key_End);
    QCOMPARE(Form1->StatusText(3), QStringLiteral("4 , 5"));
    QTest::keyClick(trackBar(), Qt::Key_Home);
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgSinglePage));
    QCOMPARE(Form1->StatusText(3), QStringLiteral("1"));
}

void TestReader::reverseSwapsTheSidesOfASpread() {
    startWith(4); // screens (1, 2), (3, 4)
    QVERIFY(openTitle());
    Form1->doubleScreen->trigger();
    const int middle = spreadSheet()->width() / 2;
    const int height = spreadSheet()->height();
    // Pages of 60 x 80 pixels stand as high as the page, in their own proportions (halves
    // round to even).
    const int width = int(std::nearbyint(height * 0.75));
    QCOMPARE(image2()->geometry(), QRect(middle - width, 0, width, height));
    QCOMPARE(image3()->geometry(), QRect(middle, 0, width, height));
    // Reversing swaps the two pictures' places but not their contents: Image2 still shows page 1.
    Form1->ReversePage->trigger();
    QVERIFY(Form1->Reader().Session().RightToLeft());
    QCOMPARE(image3()->geometry(), QRect(middle - width, 0, width, height));
    QCOMPARE(image2()->geometry(), QRect(middle, 0, width, height));
    QCOMPARE(shownPage(image2()), 1);
    QCOMPARE(Form1->StatusText(3), QStringLiteral("1 , 2"));
    Form1->ReversePage->trigger();
    QCOMPARE(image2()->geometry(), QRect(middle - width, 0, width, height));
}

void TestReader::spreadZonesTurnScreens() {
    startWith(6); // screens (1, 2), (3, 4), (5, 6)
    QVERIFY(openTitle());
    Form1->doubleScreen->trigger();
    // The right zone of the right picture goes on and the left zone of the left picture goes back.
    // A click near the spread sheet's own right edge, outside both pictures, also goes on.
    clickAt(image3(), rightZone(image3()));
    QCOMPARE(Form1->StatusText(3), QStringLiteral("3 , 4"));
    clickAt(image2(), leftZone(image2()));
    QCOMPARE(Form1->StatusText(3), QStringLiteral("1 , 2"));
    clickAt(spreadSheet(), QPoint(spreadSheet()->width() - 2, 5));
    QCOMPARE(Form1->StatusText(3), QStringLiteral("3 , 4"));
    // A right click opens help even at the very left edge of the right picture, and returning from
    // help shows the spread again.
    clickAt(image3(), QPoint(1, 5), Qt::RightButton);
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgHelp));
    Form1->ReturnFromHelp();
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgSpread));
    QVERIFY(reports.isEmpty());
}

void TestReader::damagedPageOfASpreadKeepsWhatWasShownBeforeIt_data() {
    QTest::addColumn<int>("damaged");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("current");
    // Screens (1, 2), (3, 4), (5, 6); from the first screen to the second.
    QTest::newRow("right page") << 4 << 3 << 2 << 4;
    QTest::newRow("left page") << 3 << 1 << 2 << 3;
}

// The left page is shown before the next row becomes current and the right page is shown: a page
// that cannot be decoded is reported, and what was loaded before it stays.
void TestReader::damagedPageOfASpreadKeepsWhatWasShownBeforeIt() {
    QFETCH(int, damaged);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, current);
    start([damaged](const QString& db) {
        // The pages before the damaged one come from appendTitle, the damaged row holds
        // undecodable bytes, and the pages after it are raw rows up to page 6. For damaged 3 these
        // are pages 1 and 2, row 3, then rows 4 to 6.
        const int titleId = appendTitle(db, QStringLiteral("Book"), colouredPages(damaged - 1));
        appendRawRow(
            db, {damaged, damaged, QByteArray("not a page"), titleId, QStringLiteral("Book"), 0});
        for (int page = damaged + 1; page <= 6; ++page)
            appendRawRow(db, {page, page, storedPageBytes(makePage(60, 80, pageColour(page))),
                              titleId, QStringLiteral("Book"), 0});
    });
    QVERIFY(openTitle());
    Form1->doubleScreen->trigger();
    QCOMPARE(Form1->StatusText(3), QStringLiteral("1 , 2"));
    goToIndex(1);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgSpread));
    QCOMPARE(shownPage(image2()), left);
    QCOMPARE(shownPage(image3()), right);
    QCOMPARE(Form1->Reader().Session().CurrentPageId(), current);
    // The next screen shows whole again.
    goToIndex(2);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(shownPage(image2()), 5);
    QCOMPARE(shownPage(image3()), 6);
    QCOMPARE(Form1->StatusText(3), QStringLiteral("5 , 6"));
}

void TestReader::doubleWithoutAnOpenTitleOnlyChecks() {
    startWith(3);
    QVERIFY(openTitle());
    Form1->BackExecute();
    // With no title open, the spread action only sets its check mark and stays on the library
    // page; on the settings page it unchecks and leaves the state single.
    Form1->doubleScreen->trigger();
    QVERIFY(Form1->doubleScreen->isChecked());
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgLibrary));
    Form1->SetActivePage(TForm1::pgSettings);
    Form1->doubleScreen->trigger();
    QVERIFY(!Form1->doubleScreen->isChecked());
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgSettings));
    QCOMPARE(Form1->Reader().Session().State(), pgSingle);
    QVERIFY(reports.isEmpty());
}

// --- automatic page turning --------------------------------------------------------------------

void TestReader::arrowsSetTheTimer_data() {
    QTest::addColumn<bool>("stayOnTop");
    QTest::addColumn<int>("ups");
    QTest::addColumn<int>("downs");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("interval");
    // Each up click adds 5 s: 3 clicks give 15000 ms, and 14 clicks stop at 60000 ms rather than
    // 70000. One up and one down give 0 and a stopped timer. Without the box the interval is still
    // set, but the timer does not run.
    QTest::newRow("not on top") << false << 1 << 0 << false << 5000;
    QTest::newRow("on top, 5 s") << true << 1 << 0 << true << 5000;
    QTest::newRow("on top, 15 s") << true << 3 << 0 << true << 15000;
    QTest::newRow("on top, back to 0") << true << 1 << 1 << false << 0;
    QTest::newRow("on top, beyond 60") << true << 14 << 0 << true << 60000;
}

void TestReader::arrowsSetTheTimer() {
    QFETCH(bool, stayOnTop);
    QFETCH(int, ups);
    QFETCH(int, downs);
    QFETCH(bool, running);
    QFETCH(int, interval);
    startWith(1);
    settingsControl<QCheckBox>("CheckBox1")->setChecked(stayOnTop);
    for (int i = 0; i < ups; ++i)
        settingsControl<TUpDown>("UpDown1")->UpButton()->click();
    for (int i = 0; i < downs; ++i)
        settingsControl<TUpDown>("UpDown1")->DownButton()->click();
    QCOMPARE(Form1->Reader().Turning(), running);
    QCOMPARE(Form1->Reader().Timer()->isActive(), running);
    QCOMPARE(Form1->Reader().Timer()->interval(), interval);
}

void TestReader::ticksWrapThenStep_data() {
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<bool>("mirror");
    QTest::addColumn<bool>("spreads");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Five pages; with spreads screens (1, 2), (3, 4), (5): from and to are indexes then.
    QTest::newRow("forward") << false << false << false << 3 << 4;
    QTest::newRow("forward at the end: first, then second") << false << false << false << 5 << 2;
    QTest::newRow("reverse") << true << false << false << 3 << 2;
    QTest::newRow("reverse at the start: last, then last but one")
        << true << false << false << 1 << 4;
    // The slider moves up, so with the mirror the pages go backwards.
    QTest::newRow("mirror, forward") << false << true << false << 3 << 2;
    QTest::newRow("mirror and reverse") << true << true << false << 3 << 4;
    QTest::newRow("screens at the end") << false << false << true << 3 << 2;
}

void TestReader::ticksWrapThenStep() {
    QFETCH(bool, reverse);
    QFETCH(bool, mirror);
    QFETCH(bool, spreads);
    QFETCH(int, from);
    QFETCH(int, to);
    startWith(5);
    Form1->Action2->setChecked(mirror);
    QVERIFY(openTitle());
    if (reverse)
        Form1->ReversePage->trigger();
    if (spreads)
        Form1->doubleScreen->trigger();
    goToIndex(from - 1);
    Form1->Reader().TurnPage();
    // Indexes are compared for every row; the shown page only without spreads, where an index
    // stands for one page.
    QCOMPARE(Form1->Reader().SliderIndex(), to - 1);
    if (!spreads)
        QCOMPARE(singlePage(), to);
    QVERIFY(reports.isEmpty());
}

void TestReader::helpPageTicksDoNotAdvance() {
    startWith(5);
    QVERIFY(openTitle());
    goToIndex(1);
    // A right click in the middle zone opens help. A tick while help is shown keeps page 2, and
    // the tick after returning from help reaches page 3.
    clickAt(image1(), middleZone(), Qt::RightButton);
    Form1->Reader().TurnPage();
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgHelp));
    QCOMPARE(singlePage(), 2);
    Form1->ReturnFromHelp();
    Form1->Reader().TurnPage();
    QCOMPARE(singlePage(), 3);
}

void TestReader::ticksWithoutAnOpenTitleDoNothing() {
    startWith(5);
    QVERIFY(openTitle());
    goToIndex(4);
    Form1->BackExecute();
    // After Back, ticks leave the slider at 4 and the library page in front.
    Form1->Reader().TurnPage();
    Form1->Reader().TurnPage();
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgLibrary));
    QCOMPARE(trackBar()->value(), 4);
    QVERIFY(reports.isEmpty());
}

void TestReader::middleClicksToggleTurningAndHints_data() {
    QTest::addColumn<bool>("stayOnTop");
    QTest::addColumn<bool>("spreadPage");
    QTest::addColumn<QStringList>("hints");
    QTest::addColumn<QList<bool>>("running");
    const QString turning = QStringLiteral("ページめくり");
    const QString paused = QStringLiteral("一時停止");
    // Three middle clicks in turn: with the box checked, turning goes on, off and on again.
    // Without it, the hint stays paused and the timer never runs. The spread page toggles in the
    // same way.
    QTest::newRow("on top") << true << false << QStringList{turning, paused, turning}
                            << QList<bool>{true, false, true};
    QTest::newRow("not on top") << false << false << QStringList{paused, paused, paused}
                                << QList<bool>{false, false, false};
    QTest::newRow("on top, spread page")
        << true << true << QStringList{turning, paused, turning} << QList<bool>{true, false, true};
}

void TestReader::middleClicksToggleTurningAndHints() {
    QFETCH(bool, stayOnTop);
    QFETCH(bool, spreadPage);
    QFETCH(QStringList, hints);
    QFETCH(QList<bool>, running);
    startWith(4);
    QVERIFY(openTitle());
    if (spreadPage)
        Form1->doubleScreen->trigger();
    settingsControl<QCheckBox>("CheckBox1")->setChecked(stayOnTop);
    QCOMPARE(image1()->toolTip(), QStringLiteral("右クリック::Help"));
    for (int i = 0; i < hints.size(); ++i) {
        if (spreadPage)
            clickAt(spreadSheet(), QPoint(spreadSheet()->width() / 2, 2));
        else
            clickAt(image1(), middleZone());
        // Image1 and the spread sheet both carry the same hint after each click.
        QCOMPARE(image1()->toolTip(), hints[i]);
        QCOMPARE(spreadSheet()->toolTip(), hints[i]);
        QCOMPARE(Form1->Reader().Timer()->isActive(), running[i]);
    }
    // No arrow was clicked: the timer runs at its first interval of one second.
    QCOMPARE(Form1->Reader().Timer()->interval(), 1000);
    // The clicks are sent without waiting, so the running timer cannot have fired and the page is
    // still at index 0.
    QCOMPARE(Form1->Reader().SliderIndex(), 0);
}

void TestReader::toggleWithIntervalZeroNeverTicks() {
    startWith(4);
    QVERIFY(openTitle());
    settingsControl<QCheckBox>("CheckBox1")->setChecked(true);
    // One up and one down leave an interval of 0. Turning then switches on and shows its hint, but
    // the timer is never started, so the 20 ms wait cannot turn a page.
    settingsControl<TUpDown>("UpDown1")->UpButton()->click();
    settingsControl<TUpDown>("UpDown1")->DownButton()->click();
    clickAt(image1(), middleZone());
    QVERIFY(Form1->Reader().Turning());
    QCOMPARE(image1()->toolTip(), QStringLiteral("ページめくり"));
    QVERIFY(!Form1->Reader().Timer()->isActive());
    QTest::qWait(20);
    QCOMPARE(singlePage(), 1);
}

void TestReader::readAheadFollowsTheReadingDirection_data() {
    QTest::addColumn<bool>("mirror");
    QTest::addColumn<bool>("spreads");
    QTest::addColumn<QList<int>>("forward");
    QTest::addColumn<QList<int>>("backward");
    // Eight pages; positions count from 0. Going from index 3 to 4 reads on, then back to 3.
    QTest::newRow("pages, left to right")
        << false << false << QList<int>{5, 6, 3} << QList<int>{2, 1, 4};
    QTest::newRow("pages, right to left")
        << true << false << QList<int>{5, 6, 3} << QList<int>{2, 1, 4};
    // Screens (1, 2), (3, 4), (5, 6), (7, 8): from screen 1 to 2, then back to 1.
    QTest::newRow("spreads, right to left")
        << true << true << QList<int>{6, 7, 2, 3} << QList<int>{0, 1, 4, 5};
}

void TestReader::readAheadFollowsTheReadingDirection() {
    QFETCH(bool, mirror);
    QFETCH(bool, spreads);
    QFETCH(QList<int>, forward);
    QFETCH(QList<int>, backward);
    startWith(8);
    Form1->Action2->setChecked(mirror);
    QVERIFY(openTitle());
    if (spreads)
        Form1->doubleScreen->trigger();
    // For spreads, index 1 is the screen (3, 4); for single pages, index 3 is page 4.
    const int from = spreads ? 1 : 3;
    const auto planned = [] {
        const std::vector<int> positions = Form1->Reader().Session().PageCache().Planned();
        return QList<int>(positions.begin(), positions.end());
    };
    goToIndex(from);
    goToIndex(from + 1);
    QCOMPARE(planned(), forward);
    goToIndex(from);
    QCOMPARE(planned(), backward);
    // Waiting until the cache is idle lets the planned reads finish before Cached() is checked.
    Form1->Reader().Session().PageCache().WaitIdle();
    const std::vector<int> cached = Form1->Reader().Session().PageCache().Cached();
    for (int position : backward)
        QVERIFY(std::ranges::find(cached, position) != cached.end());
    QVERIFY(reports.isEmpty());
}

// --- the file stays free for writers ------------------------------------------------------------

void TestReader::changesGoOnWithATitleOpen_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("spreads");
    QTest::newRow("PDF import beside a page") << "pdf" << false;
    QTest::newRow("ZIP import beside a spread") << "zip" << true;
    QTest::newRow("password change beside a page") << "password" << false;
}

// The open title reads its pages through connections of its own; none of them may keep the file
// locked, or an import ends with "in use" and a password change with "locked".
void TestReader::changesGoOnWithATitleOpen() {
    QFETCH(QString, change);
    QFETCH(bool, spreads);
    startWith(6);
    QVERIFY(openTitle());
    if (spreads)
        Form1->doubleScreen->trigger();
    goToIndex(1);
    // The reader has loaded pages through its own connections, and finished, before the change
    // starts.
    Form1->Reader().Session().PageCache().WaitIdle();
    const int rowsBefore = int(storedRows(home->databasePath()).size());
    const auto importFile = [](const QString& file) {
        // The single shot runs once an event loop turns, which happens inside the import started
        // by Open; it fills the dialog there and confirms it.
        QTimer::singleShot(0, [file] {
            OKRightDlg->SetFileName(file);
            OKRightDlg->Edit1->setText(QStringLiteral("New"));
            OKRightDlg->OKBtn->click();
        });
        Form1->Open->trigger();
        waitForImportEnd();
    };
    // Owner of the message-box handler, which lives only as long as this test.
    QObject driver;
    QString message;
    int added = 0;
    {
        // A lock kept by the reader fails each write only after the busy wait.
        const testsupport::TWatchdog watchdog(std::chrono::seconds(60), "a change beside a title");
        if (change == QLatin1String("pdf")) {
            importFile(gsfixtures::MakePdf(home->path(), QStringLiteral("doc"),
                                           QList<QSize>(3, QSize(72, 96))));
            // One stored row per PDF page.
            added = 3;
        } else if (change == QLatin1String("zip")) {
            const QString archive = path(QStringLiteral("book.zip"));
            writeZip(archive, pictureEntries({{QStringLiteral("p1.png"), {40, 60}},
                                              {QStringLiteral("p2.png"), {40, 60}}}));
            importFile(archive);
            added = 2;
        } else {
            // Keeps the confirmation box's text for the check below and accepts the box so the
            // change can finish.
            whenModal<QMessageBox>(&driver, [&message](QMessageBox* box) {
                message = box->text();
                box->accept();
            });
            Form1->Action1->trigger();
            settingsControl<QLineEdit>("Edit1")->clear();
            settingsControl<QLineEdit>("Edit2")->setText(QStringLiteral("new"));
            settingsControl<QPushButton>("Button1")->click();
        }
    }
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
    // A password change adds no rows, so the count stays at rowsBefore.
    QCOMPARE(int(storedRows(home->databasePath()).size()), rowsBefore + added);
    if (change == QLatin1String("password")) {
        QCOMPARE(message, QStringLiteral("パスワードを変更いたしました。"));
        // A fresh TDataModule4 reads the password back from the file rather than from the open
        // window.
        QCOMPARE(TDataModule4().ReadPassword(), QStringLiteral("new"));
    } else {
        QCOMPARE(listed(), QStringList({QStringLiteral("Book"), QStringLiteral("New")}));
    }
    // The title stays open for reading on.
    QVERIFY(Form1->Reader().Session().IsOpen());
}

// QTEST_MAIN builds a full QApplication, which these widget tests need.
QTEST_MAIN(TestReader)
#include "tst_reader.moc"
