// The import work without windows, on a real store: pages let go as soon as they are stored,
// cancellation at several points leaves the file byte for byte as it was, a lock held by
// another program or by Kivaro itself is waited for, or reported when it outlasts the wait, and
// the controller runs one import at a time.
#include "import/ImportController.h"
#include "import/ImportJob.h"
#include "import/PageRendering.h"
#include "import/PageSource.h"
#include "import/ScratchFolder.h"
#include "import/TitleWriter.h"
#include "import/ZipSource.h"
#include "store/PageStore.h"
#include "store/TitleInsert.h"
#include "tests/support/Bytes.h"
#include "tests/support/GsFixtures.h"
#include "tests/support/ImportFixtures.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/PageRows.h"
#include "tests/support/StoreWait.h"
#include "tests/support/TempHome.h"

#include "gs/GS_Converter.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>
#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>
#include <thread>

namespace {

// Counts the pages whose pixel data another QImage still shares: isDetached() is false while a
// second reference to the same data exists, here a copy kept by the writer.
int pagesStillHeld(const std::vector<QImage>& pages) {
    return int(std::count_if(pages.begin(), pages.end(),
                             [](const QImage& page) { return !page.isDetached(); }));
}

} // namespace

// Each test function, and each data row, starts from a fresh temporary home and store, set up in
// init() and torn down in cleanup().
class TestImportJob : public QObject {
    Q_OBJECT
private slots:
    // Every test begins with the title "Kept" of two pages, so stored row counts below are 2 plus
    // the imported pages.
    void init() {
        home = std::make_unique<TempHome>();
        store = std::make_unique<TDataModule4>();
        appendTitle(home->databasePath(), QStringLiteral("Kept"), 2);
    }
    // Releases in the reverse of init's order, so the store is gone before its temporary home is
    // removed.
    void cleanup() {
        store.reset();
        home.reset();
    }

    void pagesAreReleasedOnceStored();
    // Each _data slot supplies the rows for the slot of the same name that follows it.
    void cancelLeavesTheFileAsItWas_data();
    void cancelLeavesTheFileAsItWas();
    void lockedDatabaseIsWaitedFor_data();
    void lockedDatabaseIsWaitedFor();
    void controllerRunsOneImportAtATime();
    void startUpElsewhereLeavesTheImportsFiles();
    void titleStoredMeanwhileIsRefused_data();
    void titleStoredMeanwhileIsRefused();

private:
    // A writer for the title "New" on the temporary database; the progress callback is handed over
    // as given, and the cancel test passes events.Stored through it.
    std::unique_ptr<TTitleWriter> writer(TTitleWriter::TProgress progress = {}) const {
        return std::make_unique<TTitleWriter>(home->databasePath(), QStringLiteral("New"), false,
                                              std::move(progress));
    }
    // Writes book.zip with count PNG entries p0.png, p1.png, … of 40 by 60 pixels, always at the
    // same path, so a second call in one test replaces the first archive.
    QString zipOfPages(int count) const {
        TPictureEntries entries;
        for (int i = 0; i < count; ++i)
            entries.push_back({QStringLiteral("p%1.png").arg(i), {40, 60}});
        const QString archive = home->path() + QStringLiteral("/book.zip");
        writeZip(archive, pictureEntries(entries));
        return archive;
    }
    QString scratch() const { return home->path() + QStringLiteral("/scratch"); }

    std::unique_ptr<TempHome> home;
    std::unique_ptr<TDataModule4> store;
};

// Only the pages still being compressed are held: never the whole title.
void TestImportJob::pagesAreReleasedOnceStored() {
    constexpr int kPages = 12;
    std::vector<QImage> pages;
    for (int i = 0; i < kPages; ++i)
        pages.push_back(makePage(300, 400, Qt::white, i + 1));
    // Largest number of pages still shared after any AddPage; the check after the block allows at
    // most 4 of the 12.
    int mostHeld = 0;
    {
        // The block ends the writer's life before the bound is checked and the database is read
        // back.
        TTitleWriter writer(home->databasePath(), QStringLiteral("New"), false);
        for (const QImage& page : pages) {
            writer.AddPage(page);
            mostHeld = std::max(mostHeld, pagesStillHeld(pages));
        }
        writer.Commit();
        // After Commit no page may still be shared with the writer.
        QCOMPARE(pagesStillHeld(pages), 0);
    }
    QVERIFY2(mostHeld <= 4, qPrintable(QString::number(mostHeld)));
    QCOMPARE(int(storedRows(home->databasePath()).size()), 2 + kPages);
}

void TestImportJob::cancelLeavesTheFileAsItWas_data() {
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<int>("storedWhenCancelled");
    // storedWhenCancelled -1 cancels at the first Rendered event; a value n of 0 or more cancels
    // once Stored reports n pages.
    QTest::newRow("PDF before the first page") << true << -1;
    QTest::newRow("PDF after one page stored") << true << 1;
    QTest::newRow("PDF after five pages stored") << true << 5;
    QTest::newRow("ZIP during extraction") << false << -1;
    QTest::newRow("ZIP after two pages stored") << false << 2;
}

void TestImportJob::cancelLeavesTheFileAsItWas() {
    QFETCH(bool, pdf);
    QFETCH(int, storedWhenCancelled);
    // Hash of the untouched file; a cancelled import must leave it byte for byte equal.
    const QByteArray before = fileHash(home->databasePath());
    std::atomic<bool> cancel{false};
    TImportEvents events;
    int firstTotal = 0;
    // Keeps only the first nonzero total; later Total calls leave it as it is.
    events.Total = [&](int pages) { firstTotal = firstTotal ? firstTotal : pages; };
    // Once Cancel is set the import renders, extracts and hands over no further page.
    const TTitleWriter* written = nullptr;
    // Pages the writer held when Cancel was first set; -1 until then.
    int addedAtCancel = -1;
    int renderedAfterCancel = 0;
    // Records PagesAdded only on the first call, while cancel is still false. written is set
    // before the import starts, so it is never null when this runs.
    const auto setCancel = [&] {
        if (!cancel)
            addedAtCancel = written->PagesAdded();
        cancel = true;
    };
    // Counts before setting Cancel, so in the -1 rows the first rendered page itself adds 0.
    events.Rendered = [&](int) {
        renderedAfterCancel += cancel ? 1 : 0;
        if (storedWhenCancelled < 0)
            setCancel();
    };
    // Stored is hooked only for a threshold; for 1 it cancels right after the first page is
    // stored.
    if (storedWhenCancelled >= 0)
        events.Stored = [&](int stored) {
            if (stored >= storedWhenCancelled)
                setCancel();
        };
    events.Cancelled = [&] { return cancel.load(); };
    // The writer reports stored counts through events.Stored; in the -1 rows that callback is
    // empty.
    const std::unique_ptr<TTitleWriter> pages = writer(events.Stored);
    written = pages.get();

    // Twelve pages of 72 by 96 points, so Total must report 12 before any page.
    if (pdf) {
        const QString file =
            gsfixtures::MakePdf(home->path(), QStringLiteral("book"), QList<QSize>(12, {72, 96}));
        QVERIFY(!file.isEmpty());
        TGS_PdfConverter converter;
        setStoredPageRendering(*converter.Params, nullptr);
        converter.UserParams().clear();
        QVERIFY_THROWS_EXCEPTION(EImportCancelled, importPdfPages(converter, file, *pages, events));
        // The whole count is known before the first page, for the progress panel.
        QCOMPARE(firstTotal, 12);
    } else {
        QVERIFY_THROWS_EXCEPTION(EImportCancelled,
                                 importZipPages(zipOfPages(8),
                                                {"p0.png", "p1.png", "p2.png", "p3.png", "p4.png",
                                                 "p5.png", "p6.png", "p7.png"},
                                                scratch(), *pages, events));
    }
    QVERIFY(cancel);
    // No page may reach the writer once Cancel is set.
    QCOMPARE(pages->PagesAdded(), addedAtCancel);
    // The page whose storing set Cancel still reports itself rendered.
    QVERIFY2(renderedAfterCancel <= 1, qPrintable(QString::number(renderedAfterCancel)));
    QCOMPARE(fileHash(home->databasePath()), before);
}

void TestImportJob::lockedDatabaseIsWaitedFor_data() {
    QTest::addColumn<int>("heldMs");
    QTest::addColumn<bool>("otherProgram");
    QTest::addColumn<QString>("reported");
    // The program's own wait for a lock shorter than it, a short one for locks held longer.
    QTest::newRow("lock shorter than the wait") << kStoreBusyTimeoutMs / 5 << true << QString();
    // arg("%1", words) leaves %1 in the text and fills %2 with the short wait in words; the
    // database path goes into %1 only when the row is checked.
    QTest::newRow("another program's lock longer than the wait")
        << testsupport::kShortStoreWaitMs + 2000 << true
        << QStringLiteral("The database %1 is in use: another program has kept it locked for more "
                          "than %2. Nothing was written.")
               .arg("%1", testsupport::kShortStoreWaitInWords);
    QTest::newRow("Kivaro's own lock longer than the wait")
        << testsupport::kShortStoreWaitMs + 2000 << false
        << QStringLiteral("The database %1 is in use: Kivaro itself has kept it locked for more "
                          "than %2. Nothing was written.")
               .arg("%1", testsupport::kShortStoreWaitInWords);
}

void TestImportJob::lockedDatabaseIsWaitedFor() {
    QFETCH(int, heldMs);
    QFETCH(bool, otherProgram);
    QFETCH(QString, reported);
    const QByteArray before = fileHash(home->databasePath());
    const QString archive = zipOfPages(2);
    // Held for the rest of the test only in the rows that expect the lock to outlast the wait.
    std::optional<testsupport::TShortStoreWait> shortWait;
    if (!reported.isEmpty())
        shortWait.emplace();
    std::optional<TOtherProgramLock> other;
    std::optional<std::thread> own;
    if (otherProgram) {
        // Another process holds an immediate write lock for heldMs, longer than the shortened wait
        // in this row.
        other.emplace(home->databasePath(), TOtherProgramLock::TKind::Immediate, heldMs);
        QVERIFY(other->Held());
    } else {
        // A connection of this process, on a thread of its own, holding the write lock.
        std::atomic<bool> locked{false};
        // begin immediate takes the write lock; rollback after heldMs ensures the thread itself
        // changes nothing.
        own.emplace([&locked, heldMs, path = home->databasePath()] {
            SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
            db.exec("begin immediate");
            locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
            db.exec("rollback");
        });
        // Spins until the thread holds the lock, so the import is sure to meet it.
        while (!locked)
            std::this_thread::yield();
    }
    QString failure;
    // Only EStoreBusyError is caught and turned into text; any other exception ends the test.
    try {
        const std::unique_ptr<TTitleWriter> pages = writer();
        importZipPages(archive, {"p0.png", "p1.png"}, scratch(), *pages, {});
        pages->Commit();
    } catch (const EStoreBusyError& error) {
        failure = QString::fromUtf8(error.what());
    }
    // Joined before the file is checked, so the thread's connection has let the lock go.
    if (own)
        own->join();
    if (reported.isEmpty()) {
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Two rows of "Kept" plus the two imported pages.
        QCOMPARE(int(storedRows(home->databasePath()).size()), 4);
    } else {
        // The expected message with the database path filled in for %1.
        QCOMPARE(failure, reported.arg(home->databasePath()));
        QCOMPARE(fileHash(home->databasePath()), before);
    }
}

// A second import while one runs would write two titles from one numbering; the controller refuses
// it and reports the first one's end on its own thread.
void TestImportJob::controllerRunsOneImportAtATime() {
    const QString archive = zipOfPages(6);
    QStringList entries;
    for (int i = 0; i < 6; ++i)
        entries << QStringLiteral("p%1.png").arg(i);
    // The two requests differ only in their title.
    const TImportRequest first{archive, home->databasePath(), QStringLiteral("New"), false,
                               entries};
    TImportRequest second = first;
    second.Title = QStringLiteral("Second");
    const TZipSource source;
    TImportController controller;
    QSignalSpy finished(&controller, &TImportController::Finished);
    QSignalSpy failed(&controller, &TImportController::Failed);
    QSignalSpy stored(&controller, &TImportController::Stored);

    QVERIFY(controller.Start(source, first));
    QVERIFY(controller.Running());
    // The second Start must be refused while the first still runs.
    QVERIFY(!controller.Start(source, second));
    // Waits up to 60 seconds for Finished; wait returns false if it never comes.
    QVERIFY(finished.wait(60000));
    QVERIFY(!controller.Running());
    QCOMPARE(failed.count(), 0);
    // The first argument of the first Finished carries the result: six pages, the first one 40 by
    // 60 as written by zipOfPages.
    const auto result = finished.first().first().value<TImportResult>();
    QCOMPARE(result.Pages, 6);
    QCOMPARE(result.FirstPageSize, QSize(40, 60));
    QCOMPARE(stored.last().first().toInt(), 6);
    const std::vector<TPageRow> rows = storedRows(home->databasePath());
    QCOMPARE(int(rows.size()), 2 + 6);
    QCOMPARE(rows.back().TITLE, QStringLiteral("New"));
    // The controller leaves no scratch files behind once it has finished.
    QVERIFY(QDir(scratchFolderPath()).isEmpty());
}

// Another Kivaro starting while this one unpacks an archive clears the scratch folder of what
// no running process owns; the import's own folder stays.
void TestImportJob::startUpElsewhereLeavesTheImportsFiles() {
    const QString archive = zipOfPages(3);
    const QStringList entries{"p0.png", "p1.png", "p2.png"};
    const TZipSource source;
    const auto production = source.Prepare({archive, home->databasePath(), "New", false, entries});
    TTitleWriter pages(home->databasePath(), QStringLiteral("New"), false);
    TImportEvents events;
    int startUps = 0;
    // Runs the clean-up of another starting instance after each rendered page, while the archive's
    // files are still in use; the import must still store all three pages.
    events.Rendered = [&](int) {
        removeAbandonedScratch(scratchFolderPath());
        ++startUps;
    };
    QCOMPARE(production->Produce(pages, events).Pages, 3);
    pages.Commit();
    QVERIFY(startUps > 0);
    QCOMPARE(int(storedRows(home->databasePath()).size()), 2 + 3);
    QVERIFY(QDir(scratchFolderPath()).isEmpty());
}

void TestImportJob::titleStoredMeanwhileIsRefused_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("storedMeanwhile");
    QTest::addColumn<bool>("whileExtracting");
    QTest::addColumn<bool>("throughController");
    // The stored title differs from the imported one in letter case only, also for letters outside
    // ASCII, so the comparison must ignore case.
    QTest::newRow("same name, before the transaction") << "dup"
                                                       << "dup" << false << false;
    QTest::newRow("other letter case, while extracting") << "dup"
                                                         << "DuP" << true << false;
    QTest::newRow("letters beyond ASCII") << "\u00c4rger"
                                          << "\u00e4RGER" << true << false;
    QTest::newRow("through the controller, without a word") << "dup"
                                                            << "DUP" << false << true;
}

// The window checks its own list only: another instance or program may write the title between
// that check and the import's transaction, which must then write nothing.
void TestImportJob::titleStoredMeanwhileIsRefused() {
    QFETCH(QString, title);
    QFETCH(QString, storedMeanwhile);
    QFETCH(bool, whileExtracting);
    QFETCH(bool, throughController);
    const QString archive = zipOfPages(3);
    const QStringList entries{"p0.png", "p1.png", "p2.png"};
    QByteArray afterOther;
    // Stores the other title once: the hash, empty only until then, guards against Rendered firing
    // more than once.
    const auto otherWriter = [&] {
        if (afterOther.isEmpty()) {
            appendTitle(home->databasePath(), storedMeanwhile, 2);
            afterOther = fileHash(home->databasePath());
        }
    };
    // Through the controller the title is already taken before Start; it finishes with zero pages
    // and emits no Failed.
    if (throughController) {
        otherWriter();
        const TZipSource source;
        TImportController controller;
        QSignalSpy finished(&controller, &TImportController::Finished);
        QSignalSpy failed(&controller, &TImportController::Failed);
        QVERIFY(controller.Start(source, {archive, home->databasePath(), title, false, entries}));
        QVERIFY(finished.wait(60000));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(finished.first().first().value<TImportResult>().Pages, 0);
    } else {
        TTitleWriter pages(home->databasePath(), title, false);
        TImportEvents events;
        // Either during extraction, at the first rendered page, or before the import begins; both
        // must end in ETitleTakenError.
        if (whileExtracting)
            events.Rendered = [&](int) { otherWriter(); };
        else
            otherWriter();
        QVERIFY_THROWS_EXCEPTION(ETitleTakenError,
                                 importZipPages(archive, entries, scratch(), pages, events));
    }
    // The file must be exactly as the other writer left it, holding "Kept" and the other title's
    // two rows.
    QCOMPARE(fileHash(home->databasePath()), afterOther);
    QCOMPARE(int(storedRows(home->databasePath()).size()), 2 + 2);
}

// QTEST_MAIN provides main(), which runs every private slot above as a test.
QTEST_MAIN(TestImportJob)
#include "tst_import_job.moc"
