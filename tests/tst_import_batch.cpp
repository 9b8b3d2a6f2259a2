// Batch imports: titles from file names, duplicates set aside, the folder walk, and whole batches
// of generated archives and PDFs through the windows on a real store: damaged files among good
// ones, Cancel in the middle, the progress panel's count and the one summary at the end.
#include "app/MainWindow.h"
#include "import/ImportAction.h"
#include "import/ImportBatch.h"
#include "import/ImportController.h"
#include "import/ImportDialog.h"
#include "import/ScratchFolder.h"
#include "store/PageStore.h"
#include "tests/support/GsFixtures.h"
#include "tests/support/ImportFixtures.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/PageRows.h"
#include "tests/support/WindowFixture.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <map>

namespace {

// Titles and their page counts, read from the file with SQLite alone.
std::map<QString, int> storedTitles(const QString& databasePath) {
    // Each stored row is one page, so counting rows per title gives its page count; a title with
    // rows for pages 1 and 2 ends up as 2. An empty store gives an empty map.
    std::map<QString, int> titles;
    for (const TPageRow& row : storedRows(databasePath))
        ++titles[row.TITLE];
    return titles;
}

// An entry ending in '/' is made as a folder, since its QFileInfo path is the folder itself; any
// other entry becomes an empty file after its parent folders are made. Only a folder that cannot
// be made turns the result false, and the entries after it are then not made.
bool makeFolders(const QString& root, const QStringList& files) {
    for (const QString& file : files) {
        const QString path = root + u'/' + file;
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        if (!file.endsWith(u'/'))
            QFile(path).open(QIODevice::WriteOnly);
    }
    return true;
}

// Order is kept, so a comparison against an expected list checks the walk's order as well as its
// contents.
QStringList relativeTo(const QString& root, const QStringList& paths) {
    QStringList relative;
    for (const QString& path : paths)
        relative << QDir(root).relativeFilePath(path);
    return relative;
}

} // namespace

// Every test runs on the fixture's home folder and store, opens the windows itself where needed,
// and ends by checking that the window is back to its idle state.
class TestImportBatch : public TWindowFixture {
    Q_OBJECT
private slots:
    // A fresh driver object per test is the context handed to every whenModal call. It is
    // destroyed in cleanup before the fixture's own cleanup runs.
    void init() {
        TWindowFixture::init();
        driver = std::make_unique<QObject>();
    }
    void cleanup() {
        driver.reset();
        // The scratch folder is removed after every test, so files left by a failing test do not
        // reach the next one. verifyFinished checks separately that a finished batch left it
        // empty.
        QDir(scratchFolderPath()).removeRecursively();
        TWindowFixture::cleanup();
    }

    void titlesFromFileNames_data();
    void titlesFromFileNames();
    void duplicateTitlesAreSetAside_data();
    void duplicateTitlesAreSetAside();
    void folderWalkFindsEveryImportableFile();
    void folderOfArchivesAndPdfImportsAsOneBatch();
    void badFileInTheMiddleIsReported_data();
    void badFileInTheMiddleIsReported();
    void cancelKeepsFinishedTitlesAndDropsTheRest_data();
    void cancelKeepsFinishedTitlesAndDropsTheRest();
    void nextFileWaitsForTheOneBefore_data();
    void nextFileWaitsForTheOneBefore();
    void handedOrDroppedFilesImportAsOneBatch_data();
    void handedOrDroppedFilesImportAsOneBatch();
    void chooserTakesSeveralFiles();
    void folderWithoutBooksSaysSo();

private:
    // The dialog answered with OK and the cover flag once it shows the batch.
    void answerDialog(bool cover, QString* titleShown = nullptr) {
        // The title field is read before the cover box is set and OK is clicked, so the text
        // recorded is the one the dialog showed for the batch.
        whenModal<TOKRightDlg>(driver.get(), [cover, titleShown](TOKRightDlg* dialog) {
            if (titleShown)
                *titleShown = dialog->Edit1->text();
            dialog->CheckBox1->setChecked(cover);
            dialog->OKBtn->click();
        });
    }
    // A missing report widget gives no lines. An empty report still splits into one empty line.
    static QStringList summaryLines() {
        auto* report = Form1->findChild<QPlainTextEdit*>(QStringLiteral("BatchReport"));
        return report ? report->toPlainText().split(u'\n') : QStringList();
    }
    static QString summaryHeading() {
        auto* heading = Form1->findChild<QLabel*>(QStringLiteral("BatchHeading"));
        return heading ? heading->text() : QString();
    }
    // These checks describe the state after any batch end, whether it finished, failed or was
    // cancelled: no scratch files, progress panel hidden, no busy cursor, no batch left in the
    // dialog, the title field editable again, and both import actions enabled.
    void verifyFinished() {
        QVERIFY(QDir(scratchFolderPath()).isEmpty());
        QVERIFY(Form1->findChild<QWidget*>("Panel1")->isHidden());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(OKRightDlg->BatchFiles().isEmpty());
        QVERIFY(!OKRightDlg->Edit1->isReadOnly());
        QVERIFY(Form1->Open->isEnabled());
        QVERIFY(Form1->ImportFolder->isEnabled());
    }

    // Owned per test; see init and cleanup.
    std::unique_ptr<QObject> driver;
};

// Each row gives a file or folder name, whether it is a folder, and the title the batch should
// take from it.
void TestImportBatch::titlesFromFileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("title");
    QTest::newRow("archive") << "Vol 1.cbz" << false << "Vol 1";
    QTest::newRow("last extension only") << "a.b.PDF" << false << "a.b";
    QTest::newRow("folder keeps its whole name") << "Vol.2" << true << "Vol.2";
    // Sixty characters before the extension are cut to the first fifty.
    QTest::newRow("cut to 50") << QString(60, u'x') + ".zip" << false << QString(50, u'x');
    QTest::newRow("exactly 50") << QString(50, u'y') + ".zip" << false << QString(50, u'y');
    // U+1F4D6 is one character of two UTF-16 units, the 50th unit its first half.
    QTest::newRow("character not split")
        << QString(49, u'z') + QStringLiteral("\U0001F4D6.cbz") << false << QString(49, u'z');
    QTest::newRow("Japanese") << QStringLiteral("漫画 第1巻.cbz") << false
                              << QStringLiteral("漫画 第1巻");
}

void TestImportBatch::titlesFromFileNames() {
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(QString, title);
    // A folder row is passed with a trailing slash so that makeFolders makes a directory rather
    // than an empty file of that name.
    const QString file = path(name);
    QVERIFY(makeFolders(home->path(), {folder ? name + u'/' : name}));
    QCOMPARE(batchTitle(file), title);
}

// Each row gives the files of one batch, the titles expected to be imported in order, and the
// report line for every file set aside.
void TestImportBatch::duplicateTitlesAreSetAside_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("imported");
    QTest::addColumn<QStringList>("skipped");
    QTest::newRow("none listed") << QStringList{"/a/One.cbz", "/a/Two.pdf"}
                                 << QStringList{"One", "Two"} << QStringList{};
    // The store predicate below treats "listed" in any letter case as an existing title, so
    // "LISTED" is skipped.
    QTest::newRow("listed, other letter case")
        << QStringList{"/a/LISTED.zip", "/a/New.zip"} << QStringList{"New"}
        << QStringList{"LISTED.zip: skipped: the title \"LISTED\" exists already"};
    // The two files lie in different folders and their titles differ only in case. The first one
    // kept wins and the later one is reported.
    QTest::newRow("twice in the batch")
        << QStringList{"/a/Vol 1.cbz", "/b/vol 1.pdf"} << QStringList{"Vol 1"}
        << QStringList{"vol 1.pdf: skipped: another file of this batch has the title \"vol 1\""};
    // Both names have 51 characters before the extension. They differ only in the last one, so
    // cutting to 50 makes the two titles equal and the second file collides.
    QTest::newRow("the same once cut")
        << QStringList{"/a/" + QString(50, u'x') + "1.zip", "/a/" + QString(50, u'x') + "2.zip"}
        << QStringList{QString(50, u'x')}
        << QStringList{QString(50, u'x') +
                       "2.zip: skipped: another file of this batch has the "
                       "title \"" +
                       QString(50, u'x') + "\""};
    // A name that is only an extension leaves an empty title, which is reported rather than
    // imported.
    QTest::newRow("no name") << QStringList{"/a/.cbz"} << QStringList{}
                             << QStringList{".cbz: skipped: its name gives no title"};
}

void TestImportBatch::duplicateTitlesAreSetAside() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, imported);
    QFETCH(QStringList, skipped);
    // The predicate stands in for the store's title lookup and compares in lower case.
    const TBatchPlan plan = planBatch(
        files, [](const QString& title) { return title.toLower() == QLatin1String("listed"); });
    QStringList titles;
    for (const TBatchFile& file : plan.ToImport)
        titles << file.Title;
    QCOMPARE(titles, imported);
    QStringList lines;
    for (const TBatchReport& report : plan.Skipped)
        lines << batchReportLine(report);
    QCOMPARE(lines, skipped);
    // The plan keeps the whole input list unchanged and in its order, skipped files included.
    QCOMPARE(plan.Files, files);
}

// Natural order in each folder, sub-folders walked where they sort; hidden files, other files
// and a link back up the tree are left out.
void TestImportBatch::folderWalkFindsEveryImportableFile() {
    // Expected order: "b/2.cbz" comes before "b/10.cbz" by number, not by text, and "B2.zip" sorts
    // after the folder "b". "notes.txt", ".hidden/x.cbz" and the empty folder are left out.
    const QString root = path("library");
    QVERIFY(makeFolders(root, {"b/10.cbz", "b/2.cbz", "a.zip", "notes.txt", ".hidden/x.cbz",
                               "c/d/deep.PDF", "empty/", "B2.zip"}));
    // The link points back at the root, so a walk that followed links would never end.
    QVERIFY(QFile::link(root, root + "/c/loop"));
    QCOMPARE(relativeTo(root, importableFilesBelow(root)),
             QStringList({"a.zip", "b/2.cbz", "b/10.cbz", "B2.zip", "c/d/deep.PDF"}));
    // A drop names files and folders: each folder walked, a file named twice taken once.
    QCOMPARE(relativeTo(root, batchFiles({root + "/c", root + "/a.zip", root + "/notes.txt",
                                          root + "/c/d/deep.PDF"})),
             QStringList({"c/d/deep.PDF", "a.zip"}));
    // A folder with page images of its own is one title; a folder of volume folders is walked.
    QVERIFY(makeFolders(root, {"series/Vol 1/1.png", "series/Vol 2/1.jpg", "series/Vol 2/2.jpg",
                               "scans/p1.png", "scans/extra/p2.png"}));
    // "series" has no pages of its own, so each volume folder becomes a title. "scans" has p1.png
    // directly inside it, so it is one title even though it has a sub-folder.
    QCOMPARE(relativeTo(root, batchFiles({root + "/series", root + "/scans"})),
             QStringList({"series/Vol 1", "series/Vol 2", "scans"}));
}

// A folder chosen with "Import folder…": every archive and PDF below it becomes a title named
// after its file, with the dialog's cover flag; a listed title is skipped, never overwritten.
void TestImportBatch::folderOfArchivesAndPdfImportsAsOneBatch() {
    // Four archives and one PDF are found below the root. "old.cbz" clashes with the stored "OLD"
    // regardless of case.
    const QString root = path("comics");
    QVERIFY(QDir().mkpath(root + "/series"));
    writeZip(root + "/Alpha.cbz", pictureEntries({{"1.png", {8, 6}}, {"2.png", {6, 8}}}));
    writeZip(root + "/series/Beta 2.zip", pictureEntries({{"1.png", {6, 8}}}));
    writeZip(root + "/series/Beta 10.zip", pictureEntries({{"1.png", {6, 8}}, {"2.png", {6, 8}}}));
    writeZip(root + "/series/old.cbz", pictureEntries({{"1.png", {6, 8}}}));
    // MakePdf returns an empty path on failure. "Gamma" gets three pages.
    QVERIFY(!gsfixtures::MakePdf(root, "Gamma", {{72, 96}, {72, 96}, {72, 96}}).isEmpty());
    // This title is already in the store with 4 pages before the windows open.
    appendTitle(home->databasePath(), "OLD", 4);
    openWindows();
    QStringList counts;
    // The count label is captured each time a page is stored, so the strings checked below are
    // those shown while the batch ran.
    connect(&importController(), &TImportController::Stored, this,
            [&counts] { counts << Form1->findChild<QLabel*>("ImportCount")->text(); });

    QString titleShown;
    answerDialog(true, &titleShown);
    // The zero timer runs once the event loop turns inside the folder chooser's modal loop. It
    // selects the root and accepts, as a user would.
    QTimer::singleShot(0, [root] {
        auto* chooser = Form1->findChild<QFileDialog*>("FolderChooser");
        chooser->selectFile(root);
        static_cast<QDialog*>(chooser)->accept();
    });
    Form1->ImportFolder->trigger();
    waitForImportEnd();

    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
    // The dialog counts all five files found, the one to be skipped included. The progress label
    // below counts only the four actually imported.
    QCOMPARE(titleShown, QStringLiteral("5 files"));
    const std::map<QString, int> expected{
        {"OLD", 4}, {"Alpha", 2}, {"Gamma", 3}, {"Beta 2", 1}, {"Beta 10", 2}};
    QCOMPARE(storedTitles(home->databasePath()), expected);
    // The cover flag holds for the first page of every title.
    for (const TPageRow& row : storedRows(home->databasePath())) {
        // With the cover flag on, page 1 of every new title is marked and every other page is not.
        // The pre-existing title is left out of this check.
        if (row.TITLE != "OLD")
            QCOMPARE(row.SUBIMAGE, row.PAGE_ID == 1 ? 1 : 0);
    }
    // Five titles: the old one plus the four imported.
    QCOMPARE(listed().size(), 5);
    // File 1 is Alpha with 2 pages, file 3 is Beta 2 with 1 page, and file 4 is Beta 10 with 2
    // pages, matching the order in the summary.
    QVERIFY(counts.contains(QStringLiteral("file 1 of 4 — page 2 of 2")));
    QVERIFY(counts.contains(QStringLiteral("file 3 of 4 — page 1 of 1")));
    QVERIFY(counts.contains(QStringLiteral("file 4 of 4 — page 2 of 2")));
    QCOMPARE(summaryHeading(), QStringLiteral("4 of 5 file(s) imported, 1 not imported"));
    // Imported files come in walk order, with the skipped file listed after them.
    QCOMPARE(summaryLines(), QStringList({"Alpha.cbz: imported as \"Alpha\", 2 page(s)",
                                          "Gamma.pdf: imported as \"Gamma\", 3 page(s)",
                                          "Beta 2.zip: imported as \"Beta 2\", 1 page(s)",
                                          "Beta 10.zip: imported as \"Beta 10\", 2 page(s)",
                                          "old.cbz: skipped: the title \"old\" exists already"}));
    verifyFinished();
}

// Each row gives the middle file's name, its bytes, and the start of the summary line expected for
// it.
void TestImportBatch::badFileInTheMiddleIsReported_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");
    QTest::newRow("not an archive")
        << "b.cbz" << QByteArray("PK\3\4 this is no archive") << "b.cbz: failed: ";
    QTest::newRow("archive without pages")
        << "b.zip" << QByteArray() << "b.zip: skipped: it holds no page to import";
    QTest::newRow("damaged PDF") << "b.pdf" << QByteArray("%PDF-1.4\n1 0 obj garbage")
                                 << "b.pdf: failed: ";
}

// The files before and after a bad one are imported; the bad one writes nothing and is told in
// the summary, not by a message box of its own.
void TestImportBatch::badFileInTheMiddleIsReported() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    writeZip(path("a.cbz"), pictureEntries({{"1.png", {8, 6}}}));
    // The archive holds only a text entry, so it opens but yields no page.
    if (bytes.isEmpty())
        writeZip(path(name), {{"readme.txt", "no pictures here"}});
    else
        QVERIFY(gsfixtures::WriteFile(path(name), bytes));
    writeZip(path("c.cbz"), pictureEntries({{"1.png", {8, 6}}, {"2.png", {8, 6}}}));
    openWindows();

    answerDialog(false);
    // The bad file sits between two good ones, in this order.
    Form1->findChild<TImportAction*>()->OpenBatch({path("a.cbz"), path(name), path("c.cbz")});
    waitForImportEnd();

    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
    const std::map<QString, int> expected{{"a", 1}, {"c", 2}};
    QCOMPARE(storedTitles(home->databasePath()), expected);
    QCOMPARE(listed(), QStringList({"a", "c"}));
    const QStringList lines = summaryLines();
    // One line per file: a, the bad one, then c.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(1).startsWith(line), qPrintable(lines.at(1)));
    // A failure says why.
    if (line.endsWith(": "))
        QVERIFY2(lines.at(1).size() > line.size() + 5, qPrintable(lines.at(1)));
    QCOMPARE(lines.at(2), QStringLiteral("c.cbz: imported as \"c\", 2 page(s)"));
    verifyFinished();
}

// The same cancel is made either by clicking the button or by pressing Esc on it.
void TestImportBatch::cancelKeepsFinishedTitlesAndDropsTheRest_data() {
    QTest::addColumn<bool>("esc");
    QTest::newRow("Cancel clicked") << false;
    QTest::newRow("Esc pressed") << true;
}

// Cancel while the second of three files stores its pages: the first title stays, the second
// leaves nothing, the third never starts.
void TestImportBatch::cancelKeepsFinishedTitlesAndDropsTheRest() {
    QFETCH(bool, esc);
    writeZip(path("1 first.cbz"), pictureEntries({{"1.png", {8, 6}}, {"2.png", {8, 6}}}));
    // 300 pages of 400 by 600 keep the second file busy long enough for the watcher to catch it
    // mid-store. Names are zero-padded, 001 to 300.
    TPictureEntries many;
    for (int i = 1; i <= 300; ++i)
        many << TPictureEntry{QStringLiteral("%1.png").arg(i, 3, 10, QLatin1Char('0')), {400, 600}};
    writeZip(path("2 second.cbz"), pictureEntries(many));
    writeZip(path("3 third.cbz"), pictureEntries({{"1.png", {8, 6}}}));
    openWindows();
    // Esc is only delivered usefully to an active window, so the window is shown and waited on
    // first.
    Form1->show();
    QVERIFY(QTest::qWaitForWindowActive(Form1));

    int file = 0;
    // Records which file of the batch is running, numbered from 1.
    connect(&importController(), &TImportController::FileStarted, this,
            [&file](int number) { file = number; });
    QPushButton* cancel = Form1->findChild<QPushButton*>("CancelImport");
    bool cancelled = false;
    // Polls every 5 ms and acts only once file 2 has started and its progress bar shows at least
    // one page.
    QTimer watcher;
    watcher.setInterval(5);
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (file != 2 || Form1->findChild<QProgressBar*>("ProgressBar2")->value() < 1)
            return;
        // For Esc the button must be visible and the window active; otherwise the window is
        // activated and the check tries again on the next tick.
        if (esc && (!cancel->isVisible() || QApplication::activeWindow() != Form1)) {
            Form1->activateWindow();
            return;
        }
        if (esc)
            QTest::keyClick(cancel, Qt::Key_Escape);
        else
            cancel->click();
        // Proves the cancel happened before the batch ended. Stopping the timer keeps it from
        // cancelling twice.
        cancelled = true;
        watcher.stop();
    });
    watcher.start();
    answerDialog(false);
    // Handing over the home folder walks it, giving the three archives in name order.
    Form1->findChild<TImportAction*>()->OpenBatch({home->path()});
    waitForImportEnd();

    QVERIFY(cancelled);
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
    const std::map<QString, int> expected{{"1 first", 2}};
    QCOMPARE(storedTitles(home->databasePath()), expected);
    QCOMPARE(listed(), QStringList{"1 first"});
    QCOMPARE(summaryLines(), QStringList({"1 first.cbz: imported as \"1 first\", 2 page(s)",
                                          "2 second.cbz: cancelled: nothing of it was stored",
                                          "3 third.cbz: not imported: the batch was cancelled"}));
    verifyFinished();
}

// Each row says whether the batch is cancelled while the lock is held, the pages expected in the
// store as "title page", and the summary lines expected.
void TestImportBatch::nextFileWaitsForTheOneBefore_data() {
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("lock let go") << false << QStringList{"1 first 1",  "2 second 1", "2 second 2",
                                                         "2 second 3", "3 third 1",  "3 third 2"}
                                 << QStringList{"1 first.cbz: imported as \"1 first\", 1 page(s)",
                                                "2 second.cbz: imported as \"2 second\", 3 page(s)",
                                                "3 third.cbz: imported as \"3 third\", 2 page(s)"};
    // The first file had handed over its page before the cancel, so it may still be stored; the
    // files after it never are.
    QTest::newRow("cancelled meanwhile")
        << true << QStringList{"1 first 1"}
        << QStringList{"2 second.cbz: not imported: the batch was cancelled",
                       "3 third.cbz: not imported: the batch was cancelled"};
}

// Another program holds the write lock while the first file is to be stored: the titles are still
// written one after the other in the batch's order, and a cancel meanwhile leaves nothing of the
// files after the first.
void TestImportBatch::nextFileWaitsForTheOneBefore() {
    QFETCH(bool, cancel);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, lines);
    writeZip(path("1 first.cbz"), pictureEntries({{"1.png", {8, 6}}}));
    writeZip(path("2 second.cbz"),
             pictureEntries({{"1.png", {8, 6}}, {"2.png", {6, 8}}, {"3.png", {8, 6}}}));
    writeZip(path("3 third.cbz"), pictureEntries({{"1.png", {8, 6}}, {"2.png", {8, 6}}}));
    openWindows();
    // The other program holds the store's write lock from here until Release.
    TOtherProgramLock other(home->databasePath(), TOtherProgramLock::TKind::Immediate);
    QVERIFY(other.Held());
    // After 700 ms the cancel, when asked for, is clicked while the lock is still held; only then
    // is the lock released.
    QTimer::singleShot(700, this, [&other, cancel] {
        if (cancel)
            Form1->findChild<QPushButton*>("CancelImport")->click();
        other.Release();
    });
    answerDialog(false);
    Form1->findChild<TImportAction*>()->OpenBatch({home->path()});
    waitForImportEnd();

    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
    QStringList stored;
    QList<int> titleIds;
    // Collects each title's id once, in the order its rows come back.
    for (const TPageRow& row : storedRows(home->databasePath())) {
        stored << QStringLiteral("%1 %2").arg(row.TITLE).arg(row.PAGE_ID);
        if (titleIds.isEmpty() || titleIds.constLast() != row.TITLE_ID)
            titleIds << row.TITLE_ID;
    }
    // An already sorted id list means the titles were written one after another, in the batch's
    // order.
    QList<int> ascending = titleIds;
    std::sort(ascending.begin(), ascending.end());
    QCOMPARE(titleIds, ascending);
    const QStringList summary = summaryLines();
    if (cancel) {
        // The first file is either stored whole or not at all, so both outcomes pass.
        QVERIFY2(stored.isEmpty() || stored == rows, qPrintable(stored.join(", ")));
        // The first file's line is left out, as its outcome varies; the later files must read as
        // not imported.
        QCOMPARE(summary.mid(1), lines);
    } else {
        QCOMPARE(stored, rows);
        QCOMPARE(summary, lines);
    }
    verifyFinished();
}

// The same three paths reach the window either as handed files or as a drop.
void TestImportBatch::handedOrDroppedFilesImportAsOneBatch_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("named on the command line") << "handed";
    QTest::newRow("dropped onto the window") << "dropped";
}

// `kivaro a.cbz notes.txt more/` once the window is up, or the same dropped onto it: one dialog
// for the importable files, then one batch.
void TestImportBatch::handedOrDroppedFilesImportAsOneBatch() {
    QFETCH(QString, way);
    writeZip(path("a.cbz"), pictureEntries({{"1.png", {8, 6}}}));
    QVERIFY(QDir().mkpath(path("more")));
    QVERIFY(!gsfixtures::MakePdf(path("more"), "b", {{72, 96}}).isEmpty());
    QVERIFY(gsfixtures::WriteFile(path("notes.txt"), "not a book"));
    openWindows();
    int dialogs = 0;
    QString titleShown;
    bool editable = true;
    whenModal<TOKRightDlg>(driver.get(), [&](TOKRightDlg* dialog) {
        ++dialogs;
        titleShown = dialog->Edit1->text();
        editable = !dialog->Edit1->isReadOnly();
        dialog->OKBtn->click();
    });
    // "notes.txt" is not importable, so only the archive and the PDF inside "more" make up the
    // batch.
    const QStringList given{path("a.cbz"), path("notes.txt"), path("more")};
    if (way == "handed") {
        Form1->TakeHandedFiles(given);
    } else {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : given)
            urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        // The drag-enter must be accepted before the drop is sent, as for a real drag.
        const QPoint at = deskWidget()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(deskWidget(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(deskWidget(), &drop);
        QVERIFY(drop.isAccepted());
    }
    // Waits until the dialog has come up once.
    QTRY_COMPARE(dialogs, 1);
    waitForImportEnd();
    // The short wait gives a second dialog time to appear; the count must still be 1 afterwards.
    QTest::qWait(100);
    QCOMPARE(dialogs, 1);
    QCOMPARE(titleShown, QStringLiteral("2 files"));
    // A batch shows a count instead of a title, so the field is read-only.
    QVERIFY(!editable);
    const std::map<QString, int> expected{{"a", 1}, {"b", 1}};
    QCOMPARE(storedTitles(home->databasePath()), expected);
    // One summary line per imported file.
    QCOMPARE(summaryLines().size(), 2);
    verifyFinished();
}

// Several files picked in the dialog's chooser make a batch; picking one file afterwards makes it
// a single import again, with its title editable.
void TestImportBatch::chooserTakesSeveralFiles() {
    writeZip(path("a.cbz"), pictureEntries({{"1.png", {8, 6}}}));
    writeZip(path("b.zip"), pictureEntries({{"1.png", {6, 8}}}));
    openWindows();
    // The zero timer fills in and accepts the chooser once SpeedButton1Click has opened it
    // modally.
    const auto choose = [](const QString& typed) {
        QTimer::singleShot(0, [typed] {
            QFileDialog* chooser = OKRightDlg->OpenDialog1;
            // Quoted names in the chooser's file name field pick several files at once.
            chooser->findChild<QLineEdit*>("fileNameEdit")->setText(typed);
            static_cast<QDialog*>(chooser)->accept();
        });
        OKRightDlg->SpeedButton1Click();
    };
    OKRightDlg->OpenDialog1->setDirectory(home->path());
    choose(QStringLiteral("\"a.cbz\" \"b.zip\""));
    QCOMPARE(OKRightDlg->BatchFiles(), QStringList({path("a.cbz"), path("b.zip")}));
    QCOMPARE(OKRightDlg->Edit1->text(), QStringLiteral("2 files"));
    QVERIFY(OKRightDlg->Edit1->isReadOnly());
    // The dialog still shows a preview picture for a batch.
    QVERIFY(!OKRightDlg->Image1->Picture().isNull());

    // Picking one file clears the batch, and the title comes from that file's name.
    choose(QStringLiteral("b.zip"));
    QVERIFY(OKRightDlg->BatchFiles().isEmpty());
    QCOMPARE(OKRightDlg->Edit1->text(), QStringLiteral("b"));
    QVERIFY(!OKRightDlg->Edit1->isReadOnly());

    // A batch is picked again before the dialog opens through Open, and answerDialog's OK then
    // starts it.
    choose(QStringLiteral("\"a.cbz\" \"b.zip\""));
    answerDialog(false);
    Form1->Open->trigger();
    waitForImportEnd();
    const std::map<QString, int> expected{{"a", 1}, {"b", 1}};
    QCOMPARE(storedTitles(home->databasePath()), expected);
    verifyFinished();
}

// Nothing below the folder that Kivaro imports: a word in the status bar, no dialog, no import.
void TestImportBatch::folderWithoutBooksSaysSo() {
    // Neither a text file nor a PSD is importable, even one in a sub-folder.
    QVERIFY(makeFolders(path("empty"), {"notes.txt", "sub/cover.PSD"}));
    openWindows();
    int dialogs = 0;
    // The handler only counts; rejecting closes any dialog that shows up so the test cannot hang.
    whenModal<TOKRightDlg>(driver.get(), [&dialogs](TOKRightDlg* dialog) {
        ++dialogs;
        dialog->reject();
    });
    Form1->findChild<TImportAction*>()->OpenBatch({path("empty")});
    // The wait gives a dialog or an import time to start before the checks.
    QTest::qWait(100);
    QCOMPARE(dialogs, 0);
    QVERIFY(!importController().Running());
    QCOMPARE(Form1->StatusBar1->currentMessage(), "No file to import in " + path("empty"));
    QVERIFY(reports.isEmpty());
}

QTEST_MAIN(TestImportBatch)
#include "tst_import_batch.moc"
