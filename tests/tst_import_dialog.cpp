// The import dialog on real windows: its controls, the file chooser handing over a file, the
// title from the file name, the entry list and preview of generated archives, cancelling the
// chooser, damaged archives reported while the dialog stays open, files dropped onto the main
// window, and no second import while one runs.
#include "app/MainWindow.h"
#include "import/ImportAction.h"
#include "import/ImportController.h"
#include "import/ImportDialog.h"
#include "store/PageStore.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/GsFixtures.h"
#include "tests/support/ImportFixtures.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/WindowFixture.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

namespace {

// Answers the next run of the file chooser: picks the file, or cancels with an empty path.
void answerChooser(const QString& path) {
    // The zero timer runs the answer on the next pass of an event loop, such as the one a modal
    // chooser runs, so it must be queued before the click that opens the chooser.
    QTimer::singleShot(0, [path] {
        QFileDialog* chooser = OKRightDlg->OpenDialog1;
        // A chooser that is not showing when the timer fires gets no answer, and the call does
        // nothing.
        if (!chooser->isVisible())
            return;
        if (path.isEmpty()) {
            // An empty path stands for the user's Cancel: reject leaves the chooser without a
            // selection.
            chooser->reject();
            return;
        }
        chooser->selectFile(path);
        // QFileDialog declares its accept override protected; calling it through QDialog's public
        // accept still reaches that override, so the selection is taken as if OK were pressed.
        static_cast<QDialog*>(chooser)->accept();
    });
}

// The next widget that Tab moves to.
QWidget* nextByTab(QWidget* widget) {
    // The focus chain is circular, so the loop ends as long as some widget in it takes Tab focus;
    // starting from a focusable widget is enough, because the walk comes back to it. Widgets with
    // NoFocus, such as SpeedButton1, are passed over.
    do
        widget = widget->nextInFocusChain();
    while (!(widget->focusPolicy() & Qt::TabFocus));
    return widget;
}

} // namespace

// Tests that drive the dialog and the main window the fixture provides; the fixture's reports
// collects the messages the program reported, and tests that expect no error check it is still
// empty.
class TestImportDialog : public TWindowFixture {
    Q_OBJECT
private slots:
    // Windows are opened after the base setup, and a new driver is made last, so answers queued by
    // an earlier test cannot answer this test's dialogs.
    void init() {
        TWindowFixture::init();
        openWindows();
        driver = std::make_unique<QObject>();
    }
    void cleanup() {
        // Dropping the driver first removes any answer still waiting, so none fires while the
        // dialog is hidden and the fixture is torn down.
        driver.reset();
        // Some tests show the dialog; it is hidden so the next test starts with it closed.
        OKRightDlg->hide();
        TWindowFixture::cleanup();
    }

    void controlsAsDesigned();
    void chooserListsPdfAndArchivesInAnyLetterCase();
    void chooserHandsOverTheFile();
    void archiveGivesEntryListAndPreview_data();
    void archiveGivesEntryListAndPreview();
    void pdfGivesTitleOnly();
    void cancelledChooserKeepsEverything();
    void badArchiveIsReportedAndTheDialogStaysOpen_data();
    void badArchiveIsReportedAndTheDialogStaysOpen();
    void droppedFileOpensTheDialogWithItChosen_data();
    void droppedFileOpensTheDialogWithItChosen();
    void droppedArchiveImports();
    void otherFormatsImportThroughTheDialog_data();
    void otherFormatsImportThroughTheDialog();
    void handedFilesOpenOneBatchDialog();
    void noSecondImportStartsWhileOneRuns_data();
    void noSecondImportStartsWhileOneRuns();

private:
    // Context of the answers to modal dialogs: gone after each test.
    std::unique_ptr<QObject> driver;
};

void TestImportDialog::controlsAsDesigned() {
    TOKRightDlg& dialog = *OKRightDlg;
    // The expected strings are compared exactly as written; any change to the dialog's texts must
    // be made here too.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("ダイアログ"));
    QCOMPARE(dialog.size(), QSize(535, 301));
    QCOMPARE(dialog.Label1->text(), QStringLiteral("Title Name"));
    QCOMPARE(dialog.CheckBox1->text(), QStringLiteral("表紙あり"));
    QVERIFY(dialog.CheckBox1->isChecked());
    QCOMPARE(dialog.Label2->text(), QStringLiteral("読み込みには少々時間がかかります."));
    QCOMPARE(dialog.OKBtn->text(), QStringLiteral("OK"));
    QVERIFY(dialog.OKBtn->isDefault());
    QCOMPARE(dialog.CancelBtn->text(), QStringLiteral("キャンセル"));
    // NoFocus keeps the chooser button out of the Tab order checked below.
    QCOMPARE(dialog.SpeedButton1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(dialog.Image1->geometry(), QRect(32, 41, 161, 217));
    // Image1 and OleContainer1 share one rectangle; the tests below expect OleContainer1 to be
    // visible whenever there is no picture preview.
    QCOMPARE(dialog.OleContainer1->geometry(), dialog.Image1->geometry());
    // The four checks close a cycle: OK, Cancel, Edit1, CheckBox1, then OK again.
    QCOMPARE(nextByTab(dialog.OKBtn), dialog.CancelBtn);
    QCOMPARE(nextByTab(dialog.CancelBtn), dialog.Edit1);
    QCOMPARE(nextByTab(dialog.Edit1), dialog.CheckBox1);
    QCOMPARE(nextByTab(dialog.CheckBox1), dialog.OKBtn);
    // A fresh dialog holds no file.
    QCOMPARE(dialog.FileName(), QString());

    // Esc is Cancel, Enter is OK.
    QTimer::singleShot(0, [] { QTest::keyClick(OKRightDlg, Qt::Key_Escape); });
    // The key press is queued by a zero timer so it arrives inside exec's own event loop.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QTimer::singleShot(0, [] { QTest::keyClick(OKRightDlg->Edit1, Qt::Key_Return); });
    // Return in the title field accepts because OKBtn is the default button, not because Edit1
    // handles the key.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
}

void TestImportDialog::chooserListsPdfAndArchivesInAnyLetterCase() {
    for (const char* name :
         {"lower.zip", "UPPER.ZIP", "mixed.Pdf", "notes.txt", "page.png", "comic.cbz", "COMIC.CbZ",
          "v.cbr", "V.RAR", "v.Cb7", "v.7z", "v.cbt", "v.tar", "v.tar.gz"})
        QFile(path(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    QFileDialog* chooser = OKRightDlg->OpenDialog1;
    chooser->setDirectory(home->path());
    // Showing the chooser without exec lets its file model start reading the folder while the test
    // goes on.
    chooser->show();
    auto* model = chooser->findChild<QFileSystemModel*>();
    // The model exists only when the chooser uses its own widgets, so a missing model fails here
    // instead of crashing below.
    QVERIFY(model);
    const auto listed = [&] {
        QStringList names;
        const QModelIndex folder = model->index(home->path());
        for (int row = 0; row < model->rowCount(folder); ++row)
            if (!model->isDir(model->index(row, 0, folder)))
                names << model->index(row, 0, folder).data().toString();
        // The default sort is case-sensitive, so capitals come first: "COMIC.CbZ" before
        // "comic.cbz".
        names.sort();
        return names;
    };
    // QTRY_COMPARE retries because the model fills the folder asynchronously. Of the fourteen
    // files, notes.txt, page.png and v.tar.gz must stay unlisted, while the suffixes listed match
    // in any letter case.
    QTRY_COMPARE(listed(), QStringList({"COMIC.CbZ", "UPPER.ZIP", "V.RAR", "comic.cbz", "lower.zip",
                                        "mixed.Pdf", "v.7z", "v.Cb7", "v.cbr", "v.cbt", "v.tar"}));
    chooser->hide();
}

void TestImportDialog::chooserHandsOverTheFile() {
    const QString archive = path("Vol 1.zip");
    writeZip(archive, pictureEntries({{"p1.png", QSize(8, 6)}}));
    // The answer is queued before the click; the checks right after it expect the click to return
    // only once the chooser has been answered.
    answerChooser(archive);
    OKRightDlg->SpeedButton1->click();
    QCOMPARE(OKRightDlg->FileName(), archive);
    // The title is the file name without its last suffix: "Vol 1.zip" gives "Vol 1".
    QCOMPARE(OKRightDlg->Edit1->text(), QStringLiteral("Vol 1"));
    QCOMPARE(OKRightDlg->Entries(), QStringList{"p1.png"});
    // The 8 x 6 preview is the archive's one picture.
    QCOMPARE(OKRightDlg->Image1->Picture().size(), QSize(8, 6));
    QVERIFY(reports.isEmpty());
}

void TestImportDialog::archiveGivesEntryListAndPreview_data() {
    QTest::addColumn<TPictureEntries>("entries");
    QTest::addColumn<QSize>("preview");
    // Entries are expected in the order they were written, so p10.jpg comes before p2.jpg, and the
    // preview is p10.jpg's 30 x 40.
    QTest::newRow("central-directory order, first picture shown")
        << TPictureEntries{{"p10.jpg", {30, 40}}, {"p2.jpg", {20, 10}}} << QSize(30, 40);
    // An empty QSize marks rows with no preview: only the first entry is tried, and here that
    // entry is a folder even though a picture follows.
    QTest::newRow("folder entry first")
        << TPictureEntries{{"a/", {}}, {"a/1.png", {30, 40}}} << QSize();
    // The expected result is no preview for a capitalised "P1.JPG", unlike the chooser's filter,
    // which matches suffixes in any letter case.
    QTest::newRow("upper-case first entry")
        << TPictureEntries{{"P1.JPG", {30, 40}}, {"p2.jpg", {20, 10}}} << QSize();
    QTest::newRow("text first") << TPictureEntries{{"readme.txt", {}}, {"p1.png", {5, 5}}}
                                << QSize();
}

void TestImportDialog::archiveGivesEntryListAndPreview() {
    QFETCH(TPictureEntries, entries);
    QFETCH(QSize, preview);
    const QString archive = path("Vol 1.zip");
    writeZip(archive, pictureEntries(entries));
    // The file is set directly, without the chooser, so only the reading of the archive is tested.
    OKRightDlg->SetFileName(archive);

    QStringList names;
    // The expected list keeps every entry in archive order, folders and text files included.
    for (const TPictureEntry& entry : entries)
        names << entry.Name;
    QCOMPARE(OKRightDlg->Entries(), names);
    QCOMPARE(OKRightDlg->Edit1->text(), QStringLiteral("Vol 1"));
    QCOMPARE(OKRightDlg->FileName(), archive);
    // isVisibleTo checks visibility relative to the dialog, which is not shown in this test; the
    // container shows exactly when there is no preview.
    QCOMPARE(OKRightDlg->OleContainer1->isVisibleTo(OKRightDlg), preview.isEmpty());
    // A missing picture is expected to report 0 x 0, while the rows' empty QSize() is -1 x -1, so
    // the two are not compared directly.
    QCOMPARE(OKRightDlg->Image1->Picture().size(), preview.isEmpty() ? QSize(0, 0) : preview);
}

void TestImportDialog::pdfGivesTitleOnly() {
    // An archive chosen before: its entry list is kept for the next import.
    writeZip(path("kept.zip"), {{"kept", "x"}});
    OKRightDlg->SetFileName(path("kept.zip"));
    // Only the last suffix is removed, in any letter case, so "a.b.PDF" gives "a.b".
    OKRightDlg->SetFileName(path("a.b.PDF"));
    QCOMPARE(OKRightDlg->Edit1->text(), QStringLiteral("a.b"));
    QVERIFY(OKRightDlg->OleContainer1->isVisibleTo(OKRightDlg));
    // A PDF sets no entry list, so the one from kept.zip stays.
    QCOMPARE(OKRightDlg->Entries(), QStringList{"kept"});
    QVERIFY(reports.isEmpty());
}

void TestImportDialog::cancelledChooserKeepsEverything() {
    const QString archive = path("first.zip");
    writeZip(archive, pictureEntries({{"p1.png", QSize(8, 6)}, {"p2.png", QSize(6, 8)}}));
    OKRightDlg->SetFileName(archive);
    OKRightDlg->Edit1->setText(QStringLiteral("my title"));
    OKRightDlg->CheckBox1->setChecked(false);

    // An empty path makes answerChooser cancel the chooser.
    answerChooser(QString());
    OKRightDlg->SpeedButton1->click();
    // All five checks expect the state from before the chooser opened, including the edited title
    // and the cleared check box.
    QCOMPARE(OKRightDlg->FileName(), archive);
    QCOMPARE(OKRightDlg->Edit1->text(), QStringLiteral("my title"));
    QVERIFY(!OKRightDlg->CheckBox1->isChecked());
    QCOMPARE(OKRightDlg->Entries(), QStringList({"p1.png", "p2.png"}));
    QCOMPARE(OKRightDlg->Image1->Picture().size(), QSize(8, 6));
    QVERIFY(reports.isEmpty());
}

void TestImportDialog::badArchiveIsReportedAndTheDialogStaysOpen_data() {
    // Rows with empty bytes are built in the test body from their data tag.
    QTest::addColumn<QByteArray>("archiveBytes");
    // named is a piece of text the single report must contain.
    QTest::addColumn<QString>("named");
    // entries is the list the dialog is expected to show afterwards: the old archive's list when
    // the new one cannot be listed at all, the new list when only its first picture fails.
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("not a ZIP file")
        << QByteArray("just some text") << "broken.zip" << QStringList{"old entry"};
    QTest::newRow("cut short") << QByteArray() << "broken.zip" << QStringList{"old entry"};
    QTest::newRow("first picture undecodable")
        << QByteArray() << "p1.png" << QStringList{"p1.png", "p2.png"};
    // The preview would read it whole into memory.
    QTest::newRow("first picture declares more than a page can be")
        << QByteArray() << "\"p1.png\" holds 4026531840 bytes" << QStringList{"p1.png", "p2.png"};
    // 64 MiB that inflate from a small archive: refused from the start, or at what the header
    // declares, without reading the entry whole.
    QTest::newRow("first picture is zeros")
        << QByteArray() << "broken.zip cannot be decoded: its start declares no picture size"
        << QStringList{"p1.png"};
    // Here the bytes column holds a real 5 x 5 picture, handed to writeZeroFilledZip as the
    // entry's start.
    QTest::newRow("first picture holds more than it declares")
        << entryPicture({"p1.png", {5, 5}}) << "broken.zip holds more than its picture declares"
        << QStringList{"p1.png"};
}

void TestImportDialog::badArchiveIsReportedAndTheDialogStaysOpen() {
    QFETCH(QByteArray, archiveBytes);
    QFETCH(QString, named);
    QFETCH(QStringList, entries);
    const QString archive = path("broken.zip");
    // The data tag chooses how the archive is written; a renamed row falls through to the last
    // branch.
    const QByteArray tag = QTest::currentDataTag();
    if (tag == "first picture undecodable") {
        writeZip(archive, {{"p1.png", "\x89PNG damaged"}, {"p2.png", "\x89PNG damaged"}});
    } else if (tag == "first picture declares more than a page can be") {
        writeZip(archive, pictureEntries({{"p1.png", {5, 5}}, {"p2.png", {5, 5}}}));
        setDeclaredSize(archive, "p1.png", 0xF0000000u);
    } else if (tag.startsWith("first picture is zeros") || tag.startsWith("first picture holds")) {
        writeZeroFilledZip(archive, "p1.png", archiveBytes, 64 * 1024 * 1024);
    } else {
        if (archiveBytes.isEmpty()) {
            // Empty bytes in the remaining rows mean "cut short": the first half of a valid
            // one-picture archive, that is whole.size() / 2 bytes, rounded down.
            writeZip(path("whole.zip"), pictureEntries({{"p1.png", QSize(50, 50)}}));
            QFile whole(path("whole.zip"));
            whole.open(QIODevice::ReadOnly);
            archiveBytes = whole.readAll().left(whole.size() / 2);
        }
        QFile file(archive);
        file.open(QIODevice::WriteOnly);
        file.write(archiveBytes);
    }
    // A working archive is chosen first, so the rows can check whether its entry list survives the
    // failure.
    writeZip(path("old.zip"), {{"old entry", "x"}});
    OKRightDlg->SetFileName(path("old.zip"));

    // The dialog is shown so the test can check that the error leaves it open.
    OKRightDlg->show();
    answerChooser(archive);
    OKRightDlg->SpeedButton1->click();
    // Exactly one report is expected per failed archive.
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().contains(named), qPrintable(reports.first()));
    QVERIFY(OKRightDlg->isVisible());
    // The title comes from the new file's name even though reading it failed.
    QCOMPARE(OKRightDlg->Edit1->text(), QStringLiteral("broken"));
    QCOMPARE(OKRightDlg->Entries(), entries);
    QVERIFY(OKRightDlg->OleContainer1->isVisible());
    // A failed archive leaves no preview picture, and OleContainer1 shows in its place.
    QVERIFY(OKRightDlg->Image1->Picture().isNull());
}

void TestImportDialog::droppedFileOpensTheDialogWithItChosen_data() {
    QTest::addColumn<QString>("target"); // where over the main window the file is let go
    QTest::addColumn<QStringList>("files");
    // remote gives each file an sftp URL instead of a local one.
    QTest::addColumn<bool>("remote");
    // "2 files" is the title expected for a batch.
    QTest::addColumn<QString>("title"); // empty: the drop is refused and no dialog opens
    QTest::newRow("comic book archive on the desk")
        << "desk" << QStringList{"Vol 2.cbz"} << false << "Vol 2";
    QTest::newRow("archive in capitals on the title list")
        << "list" << QStringList{"VOL 3.ZIP"} << false << "VOL 3";
    QTest::newRow("PDF on the status bar") << "status" << QStringList{"a.b.PDF"} << false << "a.b";
    QTest::newRow("text file") << "desk" << QStringList{"notes.txt"} << false << "";
    QTest::newRow("two archives: a batch")
        << "desk" << QStringList{"a.zip", "b.zip"} << false << "2 files";
    QTest::newRow("archive on another machine") << "desk" << QStringList{"c.zip"} << true << "";
}

void TestImportDialog::droppedFileOpensTheDialogWithItChosen() {
    QFETCH(QString, target);
    QFETCH(QStringList, files);
    QFETCH(bool, remote);
    QFETCH(QString, title);
    QList<QUrl> urls;
    for (const QString& file : files) {
        // Every file is written as a valid archive, even notes.txt and the PDF, so whether a drop
        // is accepted depends only on the name and where the file lives.
        writeZip(path(file), pictureEntries({{"p1.png", QSize(8, 6)}}));
        urls << (remote ? QUrl(QStringLiteral("sftp://host/") + file)
                        : QUrl::fromLocalFile(path(file)));
    }
    QMimeData data;
    data.setUrls(urls);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // The three targets show that a drop is taken anywhere on the main window, not only on the
    // desk.
    QWidget* widget = target == "desk"   ? deskWidget()
                      : target == "list" ? titleList()->viewport()
                                         : Form1->StatusBar1;
    const QPointF at(widget->width() / 2, widget->height() / 2);

    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    // A refused drop must already be refused at drag enter.
    QCOMPARE(enter.isAccepted(), !title.isEmpty());
    QStringList seen;
    // The answer records the file and title, then rejects so no import starts; a drop that is
    // refused never runs it, and seen stays empty.
    whenModal<TOKRightDlg>(driver.get(), [&seen](TOKRightDlg* dialog) {
        seen << dialog->FileName() << dialog->Edit1->text();
        dialog->reject();
    });
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    QCOMPARE(drop.isAccepted(), !title.isEmpty());
    // The dialog may open only once the drop has ended, so the test waits before looking at what
    // was seen.
    QTest::qWait(200);
    const QStringList expected =
        title.isEmpty() ? QStringList() : QStringList{path(files.constFirst()), title};
    QCOMPARE(seen, expected);
    QVERIFY(reports.isEmpty());
}

// From the drop to a stored title, as a user does it: drop, then OK.
void TestImportDialog::droppedArchiveImports() {
    writeZip(path("Vol 4.cbz"), pictureEntries({{"p1.png", {8, 6}}, {"p2.png", {6, 8}}}));
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // The answer is queued before the drop, since the dialog opens modally from it.
    whenModal<TOKRightDlg>(driver.get(), [](TOKRightDlg* dialog) { dialog->OKBtn->click(); });
    Form1->findChild<TImportAction*>()->OpenDroppedFile(path("Vol 4.cbz"));
    // The import runs after the dialog closes, so the checks wait for it to end.
    waitForImportEnd();
    QCOMPARE(listed(), QStringList{"Vol 4"});
    // Both pictures in the archive become pages.
    QCOMPARE(DataModule4->CountPages(), 2);
    QVERIFY(reports.isEmpty());
}

void TestImportDialog::otherFormatsImportThroughTheDialog_data() {
    QTest::addColumn<QString>("name"); // a folder has no extension here
    QTest::addColumn<QString>("title");
    QTest::newRow("RAR v4") << "Vol 5.cbr"
                            << "Vol 5";
    QTest::newRow("RAR v5") << "Vol 5.rar"
                            << "Vol 5";
    QTest::newRow("7z") << "Vol 5.cb7"
                        << "Vol 5";
    QTest::newRow("tar") << "Vol 5.CBT"
                         << "Vol 5";
    // A folder keeps its whole name as the title, dot included.
    QTest::newRow("folder with a dot in its name") << "Vol. 5"
                                                   << "Vol. 5";
}

// Dropped as a user drops a file or a folder: the dialog shows the title and the first page in
// natural order, OK stores the pages in that order and the status bar names the skipped entry.
void TestImportDialog::otherFormatsImportThroughTheDialog() {
    QFETCH(QString, name);
    QFETCH(QString, title);
    // The entries are written with p10.png before p9.png and a text file between them, so natural
    // order, which puts p9 first, differs from the written order.
    const std::vector<TArchiveFixtureEntry> entries{{"p10.png", entryPicture({"p10.png", {6, 8}})},
                                                    {"notes.txt", "n"},
                                                    {"p9.png", entryPicture({"p9.png", {8, 6}})}};
    const QString book = path(name);
    // section takes the text after the last dot and lowers it: "Vol 5.CBT" gives "cbt", and "Vol.
    // 5" gives " 5", which matches no format and so makes a folder.
    const QString extension = name.section('.', -1).toLower();
    if (extension == "cbr" || extension == "rar")
        writeArchive(book, extension == "cbr" ? TArchiveFormat::Rar4 : TArchiveFormat::Rar5,
                     entries);
    else if (extension == "cb7" || extension == "cbt")
        writeArchive(book, extension == "cb7" ? TArchiveFormat::SevenZip : TArchiveFormat::Tar,
                     entries);
    else {
        // The folder branch writes the same entries as plain files.
        QDir().mkpath(book);
        for (const TArchiveFixtureEntry& entry : entries) {
            QFile file(book + '/' + QString::fromUtf8(entry.Name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(entry.Data);
        }
    }
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QString shownTitle;
    QSize shownPreview;
    // The answer records what the dialog showed before clicking OK, since the dialog is gone by
    // the time the checks run.
    whenModal<TOKRightDlg>(driver.get(), [&](TOKRightDlg* dialog) {
        shownTitle = dialog->Edit1->text();
        shownPreview = dialog->Image1->Picture().size();
        dialog->OKBtn->click();
    });
    Form1->findChild<TImportAction*>()->OpenDroppedFile(book);
    waitForImportEnd();

    QCOMPARE(shownTitle, title);
    // 8 x 6 is p9.png's size, the first page in natural order, not p10.png's.
    QCOMPARE(shownPreview, QSize(8, 6));
    QCOMPARE(listed(), QStringList{title});
    // Two pages: the text entry is skipped.
    QCOMPARE(DataModule4->CountPages(), 2);
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("1 entry skipped: notes.txt (not a page image)"));
    QVERIFY(reports.isEmpty());
}

// A later start of Kivaro hands its command line over: the window comes back from the task bar
// and the files are taken as a drop of them all, one dialog for the batch.
void TestImportDialog::handedFilesOpenOneBatchDialog() {
    // The two C strings become QString through the loop variable's type; notes.txt is not written
    // at all.
    for (const QString file : {"a.zip", "b.cbz"})
        writeZip(path(file), pictureEntries({{"p1.png", {8, 6}}}));
    // Starting minimized lets the test check that handed files bring the window back.
    Form1->showMinimized();
    QList<QStringList> seen;
    // The answer queues itself again after each dialog, so any second dialog would be recorded
    // too; std::function lets the lambda refer to itself through the captured reference.
    const std::function<void(TOKRightDlg*)> answer = [&](TOKRightDlg* dialog) {
        seen << dialog->BatchFiles();
        dialog->reject();
        whenModal<TOKRightDlg>(driver.get(), answer);
    };
    whenModal<TOKRightDlg>(driver.get(), answer);
    Form1->TakeHandedFiles({path("a.zip"), path("notes.txt"), path("b.cbz")});
    // QTRY_COMPARE waits for the first dialog, and the pause after it gives a second one time to
    // appear.
    QTRY_COMPARE(seen.size(), 1);
    QTest::qWait(200);
    // One dialog holds both archives in the order handed over; notes.txt is left out.
    QCOMPARE(seen, QList<QStringList>{(QStringList{path("a.zip"), path("b.cbz")})});
    QVERIFY(!Form1->isMinimized());
    QVERIFY(Form1->isVisible());
    QVERIFY(reports.isEmpty());
}

void TestImportDialog::noSecondImportStartsWhileOneRuns_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("archive dropped onto the desk") << "drop";
    QTest::newRow("dropped file handed over") << "dropped file";
    QTest::newRow("the Open action's handler called") << "open";
    QTest::newRow("file handed over by a later start") << "handed";
    QTest::newRow("the folder import's handler called") << "folder";
    QTest::newRow("a batch opened") << "batch";
}

// A second import would take the dialog's file, and the converter of the PDF being rendered,
// from under the import that runs: every way into one is refused meanwhile, and no dialog opens.
void TestImportDialog::noSecondImportStartsWhileOneRuns() {
    QFETCH(QString, way);
    const QString running =
        gsfixtures::MakePdf(home->path(), QStringLiteral("Running"), QList<QSize>(40, {72, 96}));
    // An empty path means the PDF could not be made, so the test stops here.
    QVERIFY(!running.isEmpty());
    const QString second = path(QStringLiteral("second.zip"));
    writeZip(second, pictureEntries({{"p1.png", {8, 6}}}));
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));

    bool tried = false;
    bool accepted = false;
    int secondDialogs = 0;
    // The watcher polls every 5 ms until the controller reports an import running, then stops
    // itself and tries the second import exactly once.
    QTimer watcher;
    watcher.setInterval(5);
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (!importController().Running())
            return;
        watcher.stop();
        tried = true;
        // Any import dialog that opens during the run is counted and rejected, so a failure shows
        // up as a nonzero count, not as a hang.
        whenModal<TOKRightDlg>(driver.get(), [&secondDialogs](TOKRightDlg* dialog) {
            ++secondDialogs;
            dialog->reject();
        });
        if (way == "drop") {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(second)});
            const QPoint at = deskWidget()->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(deskWidget(), &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(deskWidget(), &move);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(deskWidget(), &drop);
            // A drop counts as taken if any of its three events was accepted.
            accepted = enter.isAccepted() || move.isAccepted() || drop.isAccepted();
        } else if (way == "dropped file") {
            Form1->findChild<TImportAction*>()->OpenDroppedFile(second);
        } else if (way == "handed") {
            Form1->TakeHandedFiles({second});
        } else if (way == "folder") {
            // The folder import opens a chooser first, so any chooser that opens is counted as a
            // second dialog too.
            whenModal<QFileDialog>(driver.get(), [&secondDialogs](QFileDialog* chooser) {
                ++secondDialogs;
                chooser->reject();
            });
            Form1->findChild<TImportAction*>()->ImportFolderExecute();
        } else if (way == "batch") {
            Form1->findChild<TImportAction*>()->OpenBatch({home->path()});
        } else {
            Form1->findChild<TImportAction*>()->OpenExecute();
        }
    });
    // The watcher starts before the first import does, so it is polling when the controller begins
    // to report it running.
    watcher.start();
    // Only the first dialog is answered with OK; it opens for the PDF.
    whenModal<TOKRightDlg>(driver.get(), [](TOKRightDlg* dialog) { dialog->OKBtn->click(); });
    Form1->findChild<TImportAction*>()->OpenDroppedFile(running);
    // The import runs on; a drop's dialog would open once the drop has ended.
    waitForImportEnd();
    // The pause after the import gives a dialog deferred from a refused drop time to appear.
    QTest::qWait(200);
    // tried proves the watcher did see the import running, so the refusals below were really
    // tested.
    QVERIFY(tried);
    QVERIFY(!accepted);
    QCOMPARE(secondDialogs, 0);
    QCOMPARE(listed(), QStringList{"Running"});
    // All forty pages of the running import are stored, untouched by the second attempt.
    QCOMPARE(DataModule4->CountPages(), 40);
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
}

QTEST_MAIN(TestImportDialog)
#include "tst_import_dialog.moc"
