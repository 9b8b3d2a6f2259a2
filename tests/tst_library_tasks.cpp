// The library's long tasks without windows, on real files: a title exported as CBZ and imported
// again gives the stored pixels, a backup opens in the page store with equal titles and pages, the
// check names every page that cannot be decoded, and no failure or cancel leaves a file behind.
#include "export/CbzExport.h"
#include "export/LibraryTasks.h"
#include "export/PngFile.h"
#include "import/ImportController.h"
#include "import/ZipSource.h"
#include "store/LibraryBackup.h"
#include "store/LibraryCheck.h"
#include "store/PageImage.h"
#include "store/PageService.h"
#include "store/PageStore.h"
#include "tests/support/Bytes.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/PageRows.h"
#include "tests/support/StoreWait.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <SQLiteCpp/SQLiteCpp.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <zip.h>

#include <functional>

namespace {

QImage greyPalettePage(int width, int height) {
    QImage page(width, height, QImage::Format_Indexed8);
    QList<QRgb> greys;
    for (int i = 0; i < 256; ++i)
        greys << qRgb(i, i, i);
    page.setColorTable(greys);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            page.setPixel(x, y, uint((x * 7 + y * 13) % 256));
    return page;
}

QImage comparable(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

std::vector<TPageRow> rowsOf(const QString& databasePath, const QString& title) {
    std::vector<TPageRow> rows;
    for (const TPageRow& row : storedRows(databasePath))
        if (row.TITLE == title)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end(),
              [](const TPageRow& a, const TPageRow& b) { return a.PAGE_ID < b.PAGE_ID; });
    return rows;
}

QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The entries of an archive in its order, with whether each is stored uncompressed.
QStringList archiveEntries(const QString& path, bool* allStored) {
    int error = 0;
    zip_t* zip = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    QStringList names;
    *allStored = true;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        names << QString::fromUtf8(stat.name);
        *allStored = *allStored && stat.comp_method == ZIP_CM_STORE;
    }
    zip_discard(zip);
    return names;
}

// Every write of this process beyond the given size fails as on a full disk, for one scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FSaved);
        rlimit tight = FSaved;
        tight.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &FSaved); }

private:
    rlimit FSaved{};
};

// Events that cancel once the task has reported `after` units done.
TTaskEvents cancelAfter(qint64 after) {
    auto done = std::make_shared<qint64>(0);
    TTaskEvents events;
    events.Progress = [done](qint64 value, qint64) { *done = value; };
    events.Cancelled = [done, after] { return *done >= after; };
    return events;
}

} // namespace

class TestLibraryTasks : public QObject {
    Q_OBJECT
private slots:
    void init() {
        ::umask(022);
        home = std::make_unique<TempHome>();
        QVERIFY(QDir().mkpath(outFolder()));
    }
    void cleanup() { home.reset(); }

    void pngKeepsEveryPixel_data();
    void pngKeepsEveryPixel();
    void exportedCbzImportsToTheStoredPixels_data();
    void exportedCbzImportsToTheStoredPixels();
    void entryNamesKeepPageOrder_data();
    void entryNamesKeepPageOrder();
    void failedExportLeavesNothingBehind_data();
    void failedExportLeavesNothingBehind();
    void backupOpensWithEqualTitlesAndPages();
    void backupTakesWritesMadeWhileItRuns();
    void failedBackupLeavesNoCopy_data();
    void failedBackupLeavesNoCopy();
    void checkNamesEveryPageThatCannotBeDecoded();
    void checkTellsADamagedFile();
    void tasksReportProgressAndStopAtCancel();
    void anotherProgramsLockIsWaitedOutOrTold();

private:
    QString outFolder() const { return home->path() + QStringLiteral("/out"); }
    QString out(const QString& name) const { return outFolder() + '/' + name; }

    std::unique_ptr<TempHome> home;
};

void TestLibraryTasks::pngKeepsEveryPixel_data() {
    QTest::addColumn<QImage>("page");
    QTest::newRow("noise, odd width") << noisyPage(61, 83, 1);
    QTest::newRow("one pixel") << noisyPage(1, 1, 2);
    QTest::newRow("palette") << greyPalettePage(33, 21);
    QImage translucent = noisyPage(17, 9, 3).convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < translucent.width(); ++x)
        translucent.setPixel(x, 4, qRgba(x * 10, 200, 30, x * 15));
    QTest::newRow("alpha channel") << translucent;
}

// Read back by Qt's own PNG reader, the file gives the page's pixels, alpha included.
void TestLibraryTasks::pngKeepsEveryPixel() {
    QFETCH(QImage, page);
    QImage read;
    QVERIFY(read.loadFromData(losslessPng(page), "PNG"));
    QCOMPARE(comparable(read), comparable(page));
}

void TestLibraryTasks::exportedCbzImportsToTheStoredPixels_data() {
    QTest::addColumn<QList<QImage>>("pages");
    QTest::newRow("odd widths, every pixel different")
        << QList<QImage>{noisyPage(61, 83, 1), noisyPage(3, 5, 2), noisyPage(1, 1, 3)};
    QTest::newRow("landscape page among portraits")
        << QList<QImage>{noisyPage(40, 60, 4), noisyPage(120, 50, 5), noisyPage(40, 60, 6)};
    QTest::newRow("palette page") << QList<QImage>{greyPalettePage(33, 21)};
}

// The stored pages go out as PNG and come back through a real ZIP import of the file.
void TestLibraryTasks::exportedCbzImportsToTheStoredPixels() {
    QFETCH(QList<QImage>, pages);
    const QString library = home->databasePath();
    std::vector<TFixturePage> fixture;
    for (const QImage& page : pages)
        fixture.push_back({page, page.width() > page.height() ? 1 : 0});
    appendTitle(library, QStringLiteral("Before"), 1);
    appendTitle(library, QStringLiteral("Out"), fixture);

    const QString cbz = out(QStringLiteral("Out.cbz"));
    QCOMPARE(exportTitleAsCbz(library, QStringLiteral("Out"), cbz), int(pages.size()));
    QCOMPARE(folderEntries(outFolder()), QStringList{QStringLiteral("Out.cbz")});
    // Made to be shared, the file is readable as the umask allows (0022 here).
    QCOMPARE(QFileInfo(cbz).permissions() & QFile::ReadOther, QFile::ReadOther);

    const TZipSource source;
    const TImportRequest request{cbz, library, QStringLiteral("Back"), false,
                                 source.Entries(cbz).value()};
    TImportController controller;
    QSignalSpy finished(&controller, &TImportController::Finished);
    QSignalSpy failed(&controller, &TImportController::Failed);
    QVERIFY(controller.Start(source, request));
    QVERIFY(finished.wait(60000));
    QCOMPARE(failed.count(), 0);

    const std::vector<TPageRow> original = rowsOf(library, QStringLiteral("Out"));
    const std::vector<TPageRow> imported = rowsOf(library, QStringLiteral("Back"));
    QCOMPARE(imported.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i) {
        QCOMPARE(imported[i].PAGE_ID, original[i].PAGE_ID);
        QCOMPARE(imported[i].SUBIMAGE, original[i].SUBIMAGE);
        QCOMPARE(comparable(decodePageImage(imported[i].IMAGE)),
                 comparable(decodePageImage(original[i].IMAGE)));
    }
}

void TestLibraryTasks::entryNamesKeepPageOrder_data() {
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QStringList>("firstAndLast");
    QTest::newRow("a few pages") << 3 << QStringList{"0001.png", "0003.png"};
    QTest::newRow("four digits") << 9999 << QStringList{"0001.png", "9999.png"};
    QTest::newRow("five digits") << 10000 << QStringList{"00001.png", "10000.png"};
}

// Names sort in page order however many pages a title has; the archive stores the PNGs as they
// are, in page order.
void TestLibraryTasks::entryNamesKeepPageOrder() {
    QFETCH(int, pageCount);
    QFETCH(QStringList, firstAndLast);
    QCOMPARE(QStringList({cbzEntryName(1, pageCount), cbzEntryName(pageCount, pageCount)}),
             firstAndLast);
    if (pageCount > 3)
        return;
    appendTitle(home->databasePath(), QStringLiteral("Three"), pageCount);
    const QString cbz = out(QStringLiteral("Three.cbz"));
    exportTitleAsCbz(home->databasePath(), QStringLiteral("Three"), cbz);
    bool allStored = false;
    QCOMPARE(archiveEntries(cbz, &allStored), QStringList({"0001.png", "0002.png", "0003.png"}));
    QVERIFY(allStored);
}

void TestLibraryTasks::failedExportLeavesNothingBehind_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message"); // a part of the error's text
    QTest::newRow("cancelled after a page") << "cancel"
                                            << "";
    QTest::newRow("damaged page") << "damaged"
                                  << "Page 5 of \"Title\"";
    QTest::newRow("title not in the library") << "missing"
                                              << "is not in the library";
    QTest::newRow("place under a file") << "underfile"
                                        << "Not a directory";
    QTest::newRow("disk full") << "full"
                               << "no room left";
}

// A cancel or a failure leaves neither the file nor its temporary beside it, and an older file
// of that name as it was.
void TestLibraryTasks::failedExportLeavesNothingBehind() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    const QString library = home->databasePath();
    std::vector<TFixturePage> pages;
    for (int i = 0; i < 4; ++i)
        pages.push_back({noisyPage(200, 300, quint32(i)), 0});
    appendTitle(library, QStringLiteral("Title"), pages);
    if (fault == "damaged")
        appendRawRow(library, {100, 5, QByteArray("not a page"), 1, QStringLiteral("Title"), 0});
    QString target = out(QStringLiteral("Title.cbz"));
    {
        QFile older(target);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older file");
    }
    const QString title = fault == "missing" ? QStringLiteral("Other") : QStringLiteral("Title");
    TTaskEvents events = fault == "cancel" ? cancelAfter(1) : TTaskEvents{};
    if (fault == "underfile")
        target = out(QStringLiteral("Title.cbz/Title.cbz"));
    try {
        std::optional<FileSizeLimit> limit;
        if (fault == "full")
            limit.emplace(200000);
        exportTitleAsCbz(library, title, target, events);
        QFAIL("the export went through");
    } catch (const ETaskCancelled&) {
        QCOMPARE(fault, QStringLiteral("cancel"));
    } catch (const std::exception& e) {
        QVERIFY2(!message.isEmpty() && QString::fromUtf8(e.what()).contains(message), e.what());
    }
    QCOMPARE(folderEntries(outFolder()), QStringList{QStringLiteral("Title.cbz")});
    QFile older(out(QStringLiteral("Title.cbz")));
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older file"));
}

void TestLibraryTasks::backupOpensWithEqualTitlesAndPages() {
    const QString library = home->databasePath();
    appendTitle(library, QStringLiteral("First"), 3);
    appendTitle(library, QStringLiteral("Second"), {{noisyPage(300, 400, 7), 0}});
    const QString copy = out(QStringLiteral("PDFDATA-copy.SDB"));
    const qint64 size = backupLibrary(library, copy);
    QCOMPARE(size, QFileInfo(copy).size());
    QCOMPARE(folderEntries(outFolder()), QStringList{QStringLiteral("PDFDATA-copy.SDB")});
    QCOMPARE(QFileInfo(copy).permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());

    // The copy in another home is the library there.
    TempHome other;
    QVERIFY(QFile::copy(copy, other.databasePath()));
    TDataModule4 store;
    store.OpenDeskQuery();
    QStringList titles;
    for (const TDeskRow& row : store.DeskRows())
        titles << row.TITLE;
    QCOMPARE(titles, QStringList({"First", "Second"}));
    const std::vector<TPageRow> copied = storedRows(other.databasePath());
    const std::vector<TPageRow> kept = storedRows(library);
    QCOMPARE(copied.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        QCOMPARE(copied[i].ID, kept[i].ID);
        QCOMPARE(copied[i].TITLE, kept[i].TITLE);
        QCOMPARE(copied[i].IMAGE, kept[i].IMAGE);
    }
}

// A title written by another connection between two steps of the copy is in the copy: it is one
// consistent state of the file, never half of one.
void TestLibraryTasks::backupTakesWritesMadeWhileItRuns() {
    const QString library = home->databasePath();
    std::vector<TFixturePage> pages;
    for (int i = 0; i < 12; ++i)
        pages.push_back({noisyPage(300, 400, quint32(i)), 0});
    appendTitle(library, QStringLiteral("Big"), pages);
    bool written = false;
    TTaskEvents events;
    events.Progress = [&](qint64 done, qint64 total) {
        if (!written && done > 0 && done < total) {
            written = true;
            appendTitle(library, QStringLiteral("Meanwhile"), 2);
        }
    };
    const QString copy = out(QStringLiteral("copy.SDB"));
    backupLibrary(library, copy, events);
    QVERIFY(written);
    SQLite::Database db(copy.toStdString());
    QCOMPARE(db.execAndGet("pragma integrity_check").getString(), std::string("ok"));
    QCOMPARE(storedRows(copy).size(), storedRows(library).size());
}

void TestLibraryTasks::failedBackupLeavesNoCopy_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("cancelled") << "cancel"
                               << "";
    QTest::newRow("place under a file") << "underfile"
                                        << "Not a directory";
    QTest::newRow("folder missing") << "missing"
                                    << "No such file or directory";
    QTest::newRow("disk full") << "full"
                               << "no room left";
    QTest::newRow("the library itself") << "itself"
                                        << "is the library itself";
}

void TestLibraryTasks::failedBackupLeavesNoCopy() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    const QString library = home->databasePath();
    std::vector<TFixturePage> pages;
    for (int i = 0; i < 8; ++i)
        pages.push_back({noisyPage(300, 400, quint32(i)), 0});
    appendTitle(library, QStringLiteral("Title"), pages);
    const QByteArray libraryBefore = fileHash(library);
    QString target = out(QStringLiteral("copy.SDB"));
    if (fault == "missing")
        target = out(QStringLiteral("gone/copy.SDB"));
    if (fault == "itself")
        target = library;
    if (fault == "underfile") {
        target = out(QStringLiteral("file/copy.SDB"));
        QFile file(out(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    try {
        std::optional<FileSizeLimit> limit;
        if (fault == "full")
            limit.emplace(QFileInfo(library).size() / 2);
        backupLibrary(library, target, fault == "cancel" ? cancelAfter(1) : TTaskEvents{});
        QFAIL("the backup went through");
    } catch (const ETaskCancelled&) {
        QCOMPARE(fault, QStringLiteral("cancel"));
    } catch (const std::exception& e) {
        QVERIFY2(!message.isEmpty() && QString::fromUtf8(e.what()).contains(message), e.what());
    }
    QCOMPARE(folderEntries(outFolder()),
             fault == "underfile" ? QStringList{QStringLiteral("file")} : QStringList());
    QCOMPARE(folderEntries(home->kivaroPath()), QStringList{TDataModule4::DatabaseFileName});
    QCOMPARE(fileHash(library), libraryBefore);
}

// Damaged IMAGE bytes of one page, a truncated stream, an empty image and a NULL one are each
// named by title and page; the sound pages are not.
void TestLibraryTasks::checkNamesEveryPageThatCannotBeDecoded() {
    const QString library = home->databasePath();
    appendTitle(library, QStringLiteral("Sound"), 3);
    appendTitle(library, QStringLiteral("Hurt"), 2);
    const QByteArray whole = storedPageBytes(makePage(60, 80));
    appendRawRow(library, {50, 3, QByteArray("\x78\xda garbage"), 2, QStringLiteral("Hurt"), 0});
    appendRawRow(library, {51, 4, whole.left(whole.size() / 2), 2, QStringLiteral("Hurt"), 0});
    appendRawRow(library, {52, 5, QByteArray(), 2, QStringLiteral("Hurt"), 0});
    appendRawRow(library, {53, 6, QByteArray(), 2, QStringLiteral("Hurt"), 0});
    SQLite::Database(library.toStdString(), SQLite::OPEN_READWRITE)
        .exec("update pdfdatabase set image = null where id = 53");

    const TLibraryCheck check = checkLibrary(library);
    QVERIFY(check.FileProblems.isEmpty());
    QCOMPARE(check.PagesChecked, 9);
    QVERIFY(!check.Sound());
    QStringList named;
    for (const TBadPage& page : check.BadPages)
        named << QStringLiteral("%1 %2").arg(page.Title).arg(page.PageId);
    QCOMPARE(named, QStringList({"Hurt 3", "Hurt 4", "Hurt 5", "Hurt 6"}));
    const QString details = checkDetails(check);
    QVERIFY2(details.contains("\"Hurt\", page 4: "), qPrintable(details));
    QCOMPARE(checkSummary(check),
             QStringLiteral("The library is damaged: 4 of 9 pages cannot be decoded."));

    TempHome soundHome;
    appendTitle(soundHome.databasePath(), QStringLiteral("Sound"), 2);
    const TLibraryCheck sound = checkLibrary(soundHome.databasePath());
    QVERIFY(sound.Sound());
    QVERIFY(checkSummary(sound).startsWith("The library is sound"));
}

// Bytes of the file overwritten behind SQLite's back: the integrity check says the file is not
// sound, and the check still ends with its answer.
void TestLibraryTasks::checkTellsADamagedFile() {
    const QString library = home->databasePath();
    std::vector<TFixturePage> pages;
    for (int i = 0; i < 6; ++i)
        pages.push_back({noisyPage(300, 400, quint32(i)), 0});
    appendTitle(library, QStringLiteral("Title"), pages);
    {
        SQLite::Database db(library.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("create index damaged_index on pdfdatabase (title_id, page_id)");
    }
    {
        // The last page of the file is the new index's: zeroes make it no index page at all.
        QFile file(library);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 pageSize = 4096;
        file.seek(file.size() - pageSize);
        file.write(QByteArray(pageSize, '\x00'));
    }
    const TLibraryCheck check = checkLibrary(library);
    QVERIFY(!check.FileProblems.isEmpty());
    QVERIFY(!check.Sound());
    QVERIFY(checkSummary(check).contains("failed SQLite's integrity check"));
}

// Through the page service: progress reaches the future's range, and a cancel ends each task
// without result or error and without a file.
void TestLibraryTasks::tasksReportProgressAndStopAtCancel() {
    const QString library = home->databasePath();
    std::vector<TFixturePage> pages;
    for (int i = 0; i < 6; ++i)
        pages.push_back({noisyPage(300, 400, quint32(i)), 0});
    appendTitle(library, QStringLiteral("Title"), pages);

    QFuture<int> exported = startCbzExport(library, QStringLiteral("Title"), out("a.cbz"));
    exported.waitForFinished();
    QCOMPARE(exported.result(), 6);
    QCOMPARE(exported.progressMaximum(), 6);
    QCOMPARE(exported.progressValue(), 6);
    QFuture<TLibraryCheck> checked = startCheck(library);
    checked.waitForFinished();
    QVERIFY(checked.result().Sound());
    QCOMPARE(checked.progressValue(), 6);

    // Every thread of the service busy, so that the cancel surely comes before the tasks start.
    QSemaphore release;
    const int threads = std::max(2, QThread::idealThreadCount());
    std::vector<QFuture<void>> blockers;
    for (int i = 0; i < threads; ++i)
        blockers.push_back(TPageService::Instance().Run([&release] { release.acquire(); }));
    QFuture<qint64> backup = startBackup(library, out("b.SDB"));
    QFuture<int> cancelledExport = startCbzExport(library, QStringLiteral("Title"), out("c.cbz"));
    backup.cancel();
    cancelledExport.cancel();
    release.release(threads);
    backup.waitForFinished();
    cancelledExport.waitForFinished();
    // Not one of them may still be on its way to the semaphore when it goes.
    for (QFuture<void>& blocker : blockers)
        blocker.waitForFinished();
    QCOMPARE(backup.resultCount() + cancelledExport.resultCount(), 0);
    QCOMPARE(folderEntries(outFolder()), QStringList({"a.cbz"}));
}

// The backup waits out a writer's lock between its steps; the check, whose reads wait as every
// connection does, says the file is in use instead of calling it damaged.
void TestLibraryTasks::anotherProgramsLockIsWaitedOutOrTold() {
    const QString library = home->databasePath();
    appendTitle(library, QStringLiteral("Title"), 3);
    const testsupport::TShortStoreWait shortWait;
    {
        const TOtherProgramLock lock(library, TOtherProgramLock::TKind::Exclusive);
        try {
            checkLibrary(library);
            QFAIL("the check read a file locked for writing");
        } catch (const EStoreBusyError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("another program"), e.what());
        }
    }
    const TOtherProgramLock briefLock(library, TOtherProgramLock::TKind::Exclusive, 1000);
    const QString copy = out(QStringLiteral("copy.SDB"));
    backupLibrary(library, copy);
    QCOMPARE(storedRows(copy).size(), size_t(3));
}

QTEST_MAIN(TestLibraryTasks)
#include "tst_library_tasks.moc"
