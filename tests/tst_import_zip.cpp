// File → Open with generated ZIP archives on real windows and a real store: page order, skipped
// entries, the spread mark, numbering, refusals that change nothing, and failed imports that
// leave the database byte for byte as it was with nothing written outside the scratch folder.
#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "import/ImportDialog.h"
#include "import/ScratchFolder.h"
#include "reader/LibraryView.h"
#include "store/PageImage.h"
#include "store/PageStore.h"
#include "tests/support/Bytes.h"
#include "tests/support/ImportFixtures.h"
#include "tests/support/PageRows.h"
#include "tests/support/WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QtTest>

namespace {

// Stored pages are zlib streams of a BMP. The BMP header gives the size, and an invalid header
// gives an empty QSize, which then fails the comparison.
QSize storedSize(const QByteArray& stored) {
    const TBmpInfo info = bmpInfo(inflateWithZlib(stored));
    return info.Valid ? QSize(info.Width, info.Height) : QSize();
}

// Bytes this process has handed to write() so far: the scratch folder's files among them.
qint64 bytesWritten() {
    // The file exists only on Linux. Where it cannot be read, or has no wchar line, the function
    // returns -1.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        // A line looks like "wchar: 123". mid(6) drops the six characters of "wchar:".
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// 64 MiB is 67108864 bytes, the figure that the huge-entry report quotes.
constexpr qint64 kHugeEntry = 64 * 1024 * 1024;

} // namespace

// home, reports, path, listed, openWindows, waitForImportEnd, Form1 and OKRightDlg are not defined
// here. They come from TWindowFixture.
class TestZipImport : public TWindowFixture {
    Q_OBJECT
private slots:
    // Runs after each test row: the scratch folder is removed so the next row's emptiness checks
    // start clean, and then the base cleanup runs.
    void cleanup() {
        QDir(scratchFolderPath()).removeRecursively();
        TWindowFixture::cleanup();
    }

    void pagesFollowTheArchive_data();
    void pagesFollowTheArchive();
    void numberingContinuesFromTheLargestValues();
    void secondImportWithoutChoosingAgainWritesNothing();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void failedImportChangesNothing_data();
    void failedImportChangesNothing();
    void hugeEntriesAreRefusedUnpacked_data();
    void hugeEntriesAreRefusedUnpacked();
    void skippedEntriesAreNamed_data();
    void skippedEntriesAreNamed();

private:
    // File → Open with the dialog answered: the file chosen (unless empty), title and cover box
    // set, then OK or Cancel. Reports of the dialog itself are dropped: a damaged archive is
    // reported by its preview as well as by the import.
    void runOpen(const QString& file, const QString& title, bool cover = false, bool ok = true) {
        // The zero-delay timer runs the lambda only once control is back in an event loop, after
        // Open has been triggered. The dialog is answered from there.
        QTimer::singleShot(0, [=, this] {
            if (!file.isEmpty())
                Guarded([&] { OKRightDlg->SetFileName(file); });
            // Clearing after SetFileName and before the click leaves only the reports raised by
            // the import.
            reports.clear();
            OKRightDlg->Edit1->setText(title);
            OKRightDlg->CheckBox1->setChecked(cover);
            (ok ? OKRightDlg->OKBtn : OKRightDlg->CancelBtn)->click();
        });
        Form1->Open->trigger();
        // runOpen returns only after the import has ended, so the checks that follow see its final
        // state.
        waitForImportEnd();
    }
    // These are the conditions after any import, successful or not: the scratch folder is empty,
    // Panel1 is hidden, no override cursor is left, and the dialog's entries have been used up.
    void verifyFinished() {
        QVERIFY(QDir(scratchFolderPath()).isEmpty());
        QVERIFY(Form1->findChild<QWidget*>("Panel1")->isHidden());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(OKRightDlg->Entries().isEmpty());
    }
    static QProgressBar* pagesWrittenBar() {
        return Form1->findChild<QProgressBar*>("ProgressBar2");
    }
};

// Per row: the archive's entries, the cover box, the title, the expected stored sizes and subimage
// marks in row order, and the archive file name.
void TestZipImport::pagesFollowTheArchive_data() {
    QTest::addColumn<TPictureEntries>("pages");
    QTest::addColumn<bool>("cover");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<QSize>>("stored");
    QTest::addColumn<QList<int>>("subImages");
    QTest::addColumn<QString>("archiveName");
    // p10 stays before p2. A ZIP import keeps central-directory order and does not sort.
    QTest::newRow("central-directory order, not sorted")
        << TPictureEntries{{"p10.jpg", {30, 40}}, {"p2.jpg", {31, 40}}} << false << "Vol 1"
        << QList<QSize>{{30, 40}, {31, 40}} << QList<int>{0, 0} << "book.zip";
    QTest::newRow("folder entry skipped")
        << TPictureEntries{{"a/", {}}, {"a/1.png", {20, 30}}, {"a/2.png", {21, 30}}} << false
        << "Vol 1" << QList<QSize>{{20, 30}, {21, 30}} << QList<int>{0, 0} << "book.zip";
    // "P3.JPG" is skipped for its upper-case extension, so the second stored page is p4.png.
    QTest::newRow("upper-case extension skipped")
        << TPictureEntries{{"p1.jpg", {20, 30}}, {"P3.JPG", {22, 30}}, {"p4.png", {23, 30}}}
        << false << "Vol 1" << QList<QSize>{{20, 30}, {23, 30}} << QList<int>{0, 0} << "book.zip";
    QTest::newRow("landscape 1, square and portrait 0")
        << TPictureEntries{{"1.png", {41, 40}}, {"2.png", {40, 40}}, {"3.png", {40, 41}}} << false
        << "Vol 1" << QList<QSize>{{41, 40}, {40, 40}, {40, 41}} << QList<int>{1, 0, 0}
        << "book.zip";
    // The first page is portrait and gets 1 only from the cover box. The third is landscape, 40 x
    // 30, and gets 1 on its own.
    QTest::newRow("cover marks the first page")
        << TPictureEntries{{"1.png", {30, 40}}, {"2.png", {30, 40}}, {"3.png", {40, 30}}} << true
        << "Vol 1" << QList<QSize>{{30, 40}, {30, 40}, {40, 30}} << QList<int>{1, 0, 1}
        << "book.zip";
    // Only the 9 x 7 bitmap is stored. It is wider than it is tall, which gives 1.
    QTest::newRow("empty and text entries skipped, no compressed size")
        << TPictureEntries{{"empty.txt", {}}, {"p1.bmp", {9, 7}}, {"empty.png.txt", {}}} << false
        << "Vol 1" << QList<QSize>{{9, 7}} << QList<int>{1} << "book.zip";
    // Every format gives one stored page. Each size is narrower than it is tall, which gives 0.
    QTest::newRow("every page format")
        << TPictureEntries{{"1.bmp", {5, 6}},   {"2.gif", {7, 8}},   {"3.jpeg", {9, 10}},
                           {"4.jpg", {11, 12}}, {"5.png", {13, 14}}, {"6.svg", {15, 16}},
                           {"7.webp", {17, 18}}}
        << false << "Vol 1"
        << QList<QSize>{{5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {15, 16}, {17, 18}}
        << QList<int>{0, 0, 0, 0, 0, 0, 0} << "book.zip";
    QTest::newRow("upper-case archive extension")
        << TPictureEntries{{"p.png", {3, 4}}} << false << "Vol 1" << QList<QSize>{{3, 4}}
        << QList<int>{0} << "BOOK.ZIP";
    QTest::newRow("comic book archive") << TPictureEntries{{"p.png", {3, 4}}} << false << "Vol 1"
                                        << QList<QSize>{{3, 4}} << QList<int>{0} << "book.cbz";
    QTest::newRow("comic book archive in capitals")
        << TPictureEntries{{"p.png", {3, 4}}} << false << "Vol 1" << QList<QSize>{{3, 4}}
        << QList<int>{0} << "BOOK.CbZ";
    // Three blanks are accepted and stored unchanged as the title.
    QTest::newRow("a title of blanks is a title")
        << TPictureEntries{{"p.png", {3, 4}}} << false << "   " << QList<QSize>{{3, 4}}
        << QList<int>{0} << "book.zip";
}

void TestZipImport::pagesFollowTheArchive() {
    QFETCH(TPictureEntries, pages);
    QFETCH(bool, cover);
    QFETCH(QString, title);
    QFETCH(QList<QSize>, stored);
    QFETCH(QList<int>, subImages);
    QFETCH(QString, archiveName);
    openWindows();
    const QString archive = path(archiveName);
    writeZip(archive, pictureEntries(pages));

    runOpen(archive, title, cover);
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
    const std::vector<TPageRow> rows = storedRows(home->databasePath());
    QCOMPARE(int(rows.size()), int(stored.size()));
    // The database starts empty, so ID and PAGE_ID run 1, 2, … in archive order and every TITLE_ID
    // is 1.
    for (int i = 0; i < int(rows.size()); ++i) {
        const TPageRow& row = rows[size_t(i)];
        QCOMPARE(row.ID, i + 1);
        QCOMPARE(row.PAGE_ID, i + 1);
        QCOMPARE(row.TITLE_ID, 1);
        QCOMPARE(row.TITLE, title);
        QCOMPARE(row.SUBIMAGE, subImages[i]);
        // 0x78 0xDA is a zlib stream header, so each IMAGE starts as a zlib stream.
        QCOMPARE(row.IMAGE.left(2), QByteArray("\x78\xDA"));
        QCOMPARE(storedSize(row.IMAGE), stored[i]);
    }
    QCOMPARE(listed(), QStringList{title});
    // The maximum counts every archive entry, skipped ones included. The value counts the pages
    // written. For example, the folder row gives a maximum of 3 and a value of 2.
    QCOMPARE(pagesWrittenBar()->maximum(), int(pages.size()));
    QCOMPARE(pagesWrittenBar()->value(), int(stored.size()));
    // The title box is emptied after a successful import.
    QCOMPARE(OKRightDlg->Edit1->text(), QString());
    verifyFinished();
}

// After the first title was deleted, the count of rows would give a clashing ID: the new title
// continues from the largest remaining values instead.
void TestZipImport::numberingContinuesFromTheLargestValues() {
    // The expected 6 and 3 for C show that A and B leave the largest ID at 5 and the largest
    // TITLE_ID at 2. After A is deleted 2 rows remain, so numbering by the row count would collide
    // with B.
    appendTitle(home->databasePath(), QStringLiteral("A"), 3);
    appendTitle(home->databasePath(), QStringLiteral("B"), 2);
    openWindows();
    DataModule4->DeleteTitle(QStringLiteral("A"));
    // Rebuilding the list makes it show only B before C is imported.
    library().rebuildTitleList();
    const QString archive = path("c.zip");
    writeZip(archive, pictureEntries({{"1.png", {4, 5}}, {"2.png", {4, 5}}}));

    runOpen(archive, QStringLiteral("C"));
    QVERIFY(reports.isEmpty());
    const std::vector<TPageRow> rows = storedRows(home->databasePath());
    QCOMPARE(int(rows.size()), 4);
    QCOMPARE(rows[2].ID, 6);
    QCOMPARE(rows[3].ID, 7);
    QCOMPARE(rows[2].TITLE_ID, 3);
    QCOMPARE(rows[3].TITLE_ID, 3);
    QCOMPARE(listed(), QStringList({"B", "C"}));
}

// The dialog's entry list is used up by an import: OK again without choosing the archive again
// extracts it but finds no pages.
void TestZipImport::secondImportWithoutChoosingAgainWritesNothing() {
    openWindows();
    const QString archive = path("book.zip");
    writeZip(archive, pictureEntries({{"p1.png", {4, 6}}}));
    runOpen(archive, QStringLiteral("One"));
    // The hash is taken after the first import, so only the second import is judged.
    const QByteArray before = fileHash(home->databasePath());

    // With an empty file name runOpen does not call SetFileName, and OK acts on whatever the
    // dialog still holds.
    runOpen(QString(), QStringLiteral("Two"));
    QVERIFY(reports.isEmpty());
    // Unlike an archive without pictures, this import leaves the status bar empty.
    QCOMPARE(Form1->StatusBar1->currentMessage(), QString());
    QCOMPARE(fileHash(home->databasePath()), before);
    QCOMPARE(listed(), QStringList{"One"});
    verifyFinished();
}

// Per row: the title typed, OK or Cancel, the entries, the text left in the title box, and the
// status bar message.
void TestZipImport::refusalsChangeNothing_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<TPictureEntries>("pages");
    QTest::addColumn<QString>("titleAfterwards");
    QTest::addColumn<QString>("said"); // the status bar's word on an archive with nothing to import
    const TPictureEntries book{{"p1.png", {4, 6}}};
    QTest::newRow("cancel") << "New" << false << book << "New"
                            << "";
    QTest::newRow("empty title") << "" << true << book << ""
                                 << "";
    // "KEPT" clashes with the stored "Kept" when case is ignored. The import is refused and the
    // box keeps the text.
    QTest::newRow("title differing only in case") << "KEPT" << true << book << "KEPT"
                                                  << "";
    // "p1.pn" does not end in a page image extension, so no entry can give a page.
    QTest::newRow("archive without pictures")
        << "New" << true << TPictureEntries{{"a/", {}}, {"readme.txt", {}}, {"p1.pn", {}}} << ""
        << "book.zip is neither a PDF nor an archive with page images: nothing was imported.";
    QTest::newRow("archive of pictures in capitals")
        << "New" << true << TPictureEntries{{"a/", {}}, {"readme.txt", {}}, {"P1.PNG", {4, 6}}}
        << ""
        << "Every picture of book.zip was skipped for the capitals in its extension (P1.PNG); "
           "only lower-case extensions are imported: nothing was imported.";
    // Five entries are in capitals: the message names the first three and counts the other 2.
    QTest::newRow("many pictures in capitals")
        << "New" << true
        << TPictureEntries{{"1.JPG", {4, 6}},
                           {"2.Png", {4, 6}},
                           {"3.JPEG", {4, 6}},
                           {"4.GIF", {4, 6}},
                           {"5.BMP", {4, 6}}}
        << ""
        << "Every picture of book.zip was skipped for the capitals in its extension (1.JPG, "
           "2.Png, 3.JPEG and 2 more); only lower-case extensions are imported: nothing was "
           "imported.";
}

void TestZipImport::refusalsChangeNothing() {
    QFETCH(QString, title);
    QFETCH(bool, ok);
    QFETCH(TPictureEntries, pages);
    QFETCH(QString, titleAfterwards);
    QFETCH(QString, said);
    appendTitle(home->databasePath(), QStringLiteral("Kept"), 2);
    openWindows();
    // The hash is taken after openWindows, so only changes made by the import are detected.
    const QByteArray before = fileHash(home->databasePath());
    const QString archive = path("book.zip");
    writeZip(archive, pictureEntries(pages));

    runOpen(archive, title, false, ok);
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
    QCOMPARE(fileHash(home->databasePath()), before);
    QCOMPARE(listed(), QStringList{"Kept"});
    QCOMPARE(OKRightDlg->Edit1->text(), titleAfterwards);
    QCOMPARE(Form1->StatusBar1->currentMessage(), said);
    QVERIFY(QDir(scratchFolderPath()).isEmpty());
    QVERIFY(!QApplication::overrideCursor());
}

// The bad entry follows five good pages. An empty entryName means the archive is not a ZIP at all.
// reported is text that the single report must contain.
void TestZipImport::failedImportChangesNothing_data() {
    QTest::addColumn<QString>("entryName");
    QTest::addColumn<QString>("reported");
    QTest::newRow("not a ZIP file") << ""
                                    << "book.zip";
    QTest::newRow("entry failing its checksum") << "p9.bmp"
                                                << "p9.bmp";
    QTest::newRow("picture that no decoder accepts") << "p9.png"
                                                     << "p9.png";
    // Its header is sound: the size check passes, and decoding fails after five pages.
    QTest::newRow("last picture's pixels cut short") << "p9.png"
                                                     << "p9.png";
    // The expected 16385 shows that kMaxPageSide is 16384, one less than the picture's width.
    QTest::newRow("picture wider than a page can be") << "p9.png"
                                                      << "\"p9.png\" is 16385 x 3 pixels";
    // 0xF0000000 declared bytes is 4026531840.
    QTest::newRow("entry declaring more than a page can be") << "p9.png"
                                                             << "\"p9.png\" holds 4026531840 bytes";
    QTest::newRow("read-only database") << "p9.png"
                                        << "read-only";
    QTest::newRow("scratch folder that cannot be made") << "p9.png"
                                                        << "scratch folder";
    // p5.png has already been extracted as a file, so no folder of that name can hold p9.png, and
    // the report names p5.png.
    QTest::newRow("extracted file that cannot be written") << "p5.png/p9.png"
                                                           << "p5.png";
    QTest::newRow("parent segment") << "../escape.png"
                                    << "../escape.png";
    QTest::newRow("parent deeper down") << "a/../../escape.png"
                                        << "a/../../escape.png";
    QTest::newRow("backslash parent") << "..\\escape.png"
                                      << "..\\escape.png";
    // ABSOLUTE is replaced below by the absolute path of escape.png beside the test files.
    QTest::newRow("absolute path") << "ABSOLUTE"
                                   << "escape.png";
}

// The failing entry comes after more good pages than encoders run side by side, so rows have
// been added to the insert when it fails: a half-written title would show.
void TestZipImport::failedImportChangesNothing() {
    QFETCH(QString, entryName);
    QFETCH(QString, reported);
    // Several rows share the entry name "p9.png", so the data tag chooses how the archive is
    // damaged.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    appendTitle(home->databasePath(), QStringLiteral("Kept"), 2);
    if (tag == "read-only database")
        QVERIFY(QFile::setPermissions(home->databasePath(), QFile::ReadOwner));
    openWindows();
    const QByteArray before = fileHash(home->databasePath());
    const QString archive = path("book.zip");
    const QString absolute = path("escape.png");
    // A plain file where the scratch folder should go.
    QFile blocker(scratchFolderPath());
    if (tag == "scratch folder that cannot be made") {
        QVERIFY(QDir().mkpath(QFileInfo(blocker.fileName()).absolutePath()));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const auto unblock = qScopeGuard([&blocker] { blocker.remove(); });
    std::vector<TZipFixtureEntry> entries;
    // Five good 6 x 8 pages, p1.png to p5.png, come before the failing entry.
    for (int page = 1; page <= 5; ++page)
        entries.push_back({QStringLiteral("p%1.png").arg(page), entryPicture({"p.png", {6, 8}})});
    const QByteArray bmp = entryPicture({"p9.bmp", {40, 30}});
    if (entryName.isEmpty()) {
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file starts with a local-header signature followed by text that is not an archive.
        file.write("PK\x03\x04 not really an archive");
    } else if (tag == "entry failing its checksum") {
        entries.push_back({"p9.bmp", bmp, true});
        writeZip(archive, entries);
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // The bitmap must be found as raw bytes inside the archive, and it must lie after the
        // archive's first byte.
        const qsizetype at = bytes.indexOf(bmp);
        QVERIFY(at > 0);
        // XOR with 0x55 changes one byte in the middle of the entry's data, so its checksum no
        // longer matches.
        bytes[at + bmp.size() / 2] = char(bytes[at + bmp.size() / 2] ^ 0x55);
        file.seek(0);
        file.write(bytes);
    } else if (tag == "picture that no decoder accepts") {
        entries.push_back({"p9.png", "\x89PNG\r\n damaged"});
        writeZip(archive, entries);
    } else if (tag == "last picture's pixels cut short") {
        // The signature and the header chunk, then the start of the pixel data.
        entries.push_back({"p9.png", entryPicture({"p9.png", {40, 30}}).left(8 + 25 + 12)});
        writeZip(archive, entries);
    } else if (tag == "picture wider than a page can be") {
        entries.push_back({"p9.png", entryPicture({"p9.png", {kMaxPageSide + 1, 3}})});
        writeZip(archive, entries);
    } else if (tag == "entry declaring more than a page can be") {
        entries.push_back({"p9.png", entryPicture({"p9.png", {6, 8}})});
        writeZip(archive, entries);
        // The entry is rewritten to declare 0xF0000000 uncompressed bytes, whatever it really
        // holds.
        setDeclaredSize(archive, "p9.png", 0xF0000000u);
    } else {
        const QString name = entryName == QLatin1String("ABSOLUTE") ? absolute : entryName;
        entries.push_back({name, entryPicture({"x.png", {6, 8}})});
        writeZip(archive, entries);
    }

    runOpen(archive, QStringLiteral("New"));
    // Exactly one report is expected, and it must contain the row's text.
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().contains(reported), qPrintable(reports.first()));
    QCOMPARE(fileHash(home->databasePath()), before);
    QCOMPARE(listed(), QStringList{"Kept"});
    // Nothing was written beside the application binary or at the absolute path.
    QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + "/escape.png"));
    QVERIFY(!QFile::exists(absolute));
    // The title box is emptied after a failed import too.
    QCOMPARE(OKRightDlg->Edit1->text(), QString());
    verifyFinished();
}

// size is the entry's full length: head, then zeros up to size. reported is the expected report
// text, or empty when the page should be imported.
void TestZipImport::hugeEntriesAreRefusedUnpacked_data() {
    QTest::addColumn<QByteArray>("head"); // the entry's first bytes; zeros follow
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("reported"); // empty: the page is imported
    const QByteArray page = entryPicture({"p1.png", {5, 7}});
    // An entry that is nothing but zeros declares no picture size.
    QTest::newRow("zeros named as a picture")
        << QByteArray() << kHugeEntry << "\"p1.png\" of the archive";
    // The header alone declares 16385 x 16385 pixels, so the entry can be refused before its zeros
    // are unpacked.
    QTest::newRow("header declaring more than a page can be")
        << pngHeader({kMaxPageSide + 1, kMaxPageSide + 1}) << kHugeEntry
        << "\"p1.png\" is 16385 x 16385 pixels";
    // A valid 5 x 7 picture is followed by zeros up to 64 MiB, far more than the picture declares.
    QTest::newRow("picture followed by more than it declares")
        << page << kHugeEntry << "book.zip declares 67108864 bytes for its pictures";
    // size equals the picture's own length, so no zeros follow and the page is imported.
    QTest::newRow("a normal picture") << page << qint64(page.size()) << "";
}

// One small archive holds an entry that inflates to 64 MiB: it is refused from its header, or
// once it unpacks more than its picture declares, with next to nothing written to scratch.
void TestZipImport::hugeEntriesAreRefusedUnpacked() {
    QFETCH(QByteArray, head);
    QFETCH(qint64, size);
    QFETCH(QString, reported);
    appendTitle(home->databasePath(), QStringLiteral("Kept"), 2);
    openWindows();
    const QByteArray before = fileHash(home->databasePath());
    const QString archive = path("book.zip");
    writeZeroFilledZip(archive, "p1.png", head, size);
    // Zeros compress well, so the archive stays under 1 MiB although its entry unpacks to 64 MiB.
    QVERIFY(QFileInfo(archive).size() < 1024 * 1024);

    // Bytes passed to write() are measured across the import alone and must stay under 8 MiB, an
    // eighth of the entry.
    const qint64 writtenBefore = bytesWritten();
    runOpen(archive, QStringLiteral("New"));
    const qint64 written = bytesWritten() - writtenBefore;
    QVERIFY2(written < 8 * 1024 * 1024, qPrintable(QString::number(written)));
    if (reported.isEmpty()) {
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
        QCOMPARE(listed(), QStringList({"Kept", "New"}));
    } else {
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().contains(reported), qPrintable(reports.first()));
        QVERIFY2(reports.first().endsWith("nothing was imported."), qPrintable(reports.first()));
        // For the all-zero entry the report must end with the archive path and the reason it
        // cannot be decoded.
        if (QByteArray(QTest::currentDataTag()) == "zeros named as a picture")
            QVERIFY2(reports.first().endsWith(archive + " cannot be decoded: its start declares "
                                                        "no picture size; nothing was imported."),
                     qPrintable(reports.first()));
        QCOMPARE(fileHash(home->databasePath()), before);
        QCOMPARE(listed(), QStringList{"Kept"});
    }
    verifyFinished();
}

// Per row: the entries, the number of pages expected to be stored, and the status bar message.
void TestZipImport::skippedEntriesAreNamed_data() {
    QTest::addColumn<TPictureEntries>("entries");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("said");
    // Only p02.JPG is skipped, so 2 of the 3 pages are stored.
    QTest::newRow("one page in capitals")
        << TPictureEntries{{"p01.jpg", {4, 6}}, {"p02.JPG", {4, 6}}, {"p03.jpg", {4, 6}}} << 2
        << "1 entry skipped: p02.JPG (extension in capitals)";
    QTest::newRow("capitals and a text")
        << TPictureEntries{{"p01.jpg", {4, 6}}, {"p02.JPG", {4, 6}}, {"notes.txt", {}}} << 1
        << "2 entries skipped: p02.JPG (extension in capitals), notes.txt (not a page image)";
    // Five entries are skipped: the first three are named with their reasons, and d.JPEG and e.xml
    // are counted as "2 more". Only p1.png is stored.
    QTest::newRow("the first three named, the rest counted")
        << TPictureEntries{{"a.txt", {}}, {"p1.png", {4, 6}}, {"b.Png", {4, 6}},
                           {"c.pdf", {}}, {"d.JPEG", {4, 6}}, {"e.xml", {}}}
        << 1
        << "5 entries skipped: a.txt (not a page image), b.Png (extension in capitals), "
           "c.pdf (not a page image) and 2 more";
    // Folder entries are not counted as skipped, so the status bar stays empty.
    QTest::newRow("folders are no skipped entries")
        << TPictureEntries{{"a/", {}}, {"a/1.png", {4, 6}}} << 1 << "";
}

void TestZipImport::skippedEntriesAreNamed() {
    QFETCH(TPictureEntries, entries);
    QFETCH(int, pages);
    QFETCH(QString, said);
    openWindows();
    const QString archive = path("book.zip");
    writeZip(archive, pictureEntries(entries));

    runOpen(archive, QStringLiteral("New"));
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
    QCOMPARE(int(storedRows(home->databasePath()).size()), pages);
    QCOMPARE(Form1->StatusBar1->currentMessage(), said);
    verifyFinished();
}

// QTEST_MAIN creates the application object that the real windows need.
QTEST_MAIN(TestZipImport)
#include "tst_import_zip.moc"
