// The cache of decoded pages over a real store: which pages it keeps within its byte budget,
// what read-ahead decodes, that a damaged page fails only when it is shown, and that its
// connections leave the file free for writers once the pages are read.
#include "store/PageCache.h"
#include "store/PageImage.h"
#include "store/PageStore.h"
#include "tests/support/PageRows.h"
#include "tests/support/TempHome.h"

#include <QtTest>

namespace {

constexpr int kPages = 8;

QList<int> asList(const std::vector<int>& positions) {
    return {positions.begin(), positions.end()};
}

// Screens written as "0 1,2": a comma between screens, a blank between the pages of one.
std::vector<std::vector<int>> screensOf(const QString& text) {
    std::vector<std::vector<int>> screens;
    for (const QString& screen : text.split(',')) {
        screens.emplace_back();
        for (const QString& position : screen.split(' ', Qt::SkipEmptyParts))
            screens.back().push_back(position.toInt());
    }
    return screens;
}

} // namespace

class TestPageCache : public QObject {
    Q_OBJECT
private slots:
    void init() {
        home = std::make_unique<TempHome>();
        // IDs 1..kPages, pages of one size, so that the budget counts pages.
        appendTitle(home->databasePath(), QStringLiteral("Book"), kPages);
        rows.clear();
        for (int id = 1; id <= kPages; ++id)
            rows.push_back({id, id, {}, 1, QStringLiteral("Book"), 0});
        TPageReader reader(home->databasePath());
        pageBytes = decodePageImage(reader.Read(1)).sizeInBytes();
    }
    void cleanup() { home.reset(); }

    void evictsThePagesFarthestFromTheCurrentOne_data() {
        QTest::addColumn<int>("budgetPages");
        QTest::addColumn<QString>("visits");
        QTest::addColumn<QList<int>>("kept");
        QTest::newRow("reading on keeps the nearest") << 3 << "0,1,2,3" << QList<int>{1, 2, 3};
        // The least recently used page (1) would go; the farthest one (3) does.
        QTest::newRow("jump back drops the far end") << 3 << "0,1,2,3,0" << QList<int>{0, 1, 2};
        QTest::newRow("equal distance drops the page behind") << 2 << "1,3,2" << QList<int>{2, 3};
        QTest::newRow("a spread larger than the budget stays whole")
            << 1 << "0,4 5" << QList<int>{4, 5};
    }
    void evictsThePagesFarthestFromTheCurrentOne() {
        QFETCH(int, budgetPages);
        QFETCH(QString, visits);
        QFETCH(QList<int>, kept);
        TPageCache cache(home->databasePath(), rows, budgetPages * pageBytes, 0);
        for (const std::vector<int>& screen : screensOf(visits))
            QCOMPARE(cache.Pages(screen).size(), screen.size());
        QCOMPARE(asList(cache.Cached()), kept);
        QVERIFY(cache.Bytes() <= std::max<qint64>(budgetPages, kept.size()) * pageBytes);
    }

    // By default six pages of an A4 scan at 300 dpi are kept, not a seventh: a title of any
    // length is read in bounded memory.
    void defaultBudgetKeepsSixA4Scans() {
        const QByteArray scan = storedPageBytes(makePage(2480, 3508));
        std::vector<TPageRow> scans;
        for (int position = 0; position < 8; ++position) {
            const TPageRow row{
                kPages + 1 + position, position + 1, scan, 2, QStringLiteral("Scans"), 0};
            appendRawRow(home->databasePath(), row);
            scans.push_back({row.ID, row.PAGE_ID, {}, row.TITLE_ID, row.TITLE, 0});
        }
        TPageCache cache(home->databasePath(), scans);
        for (int position = 0; position < 8; ++position)
            QCOMPARE(cache.Pages({position}).size(), size_t(1));
        QCOMPARE(asList(cache.Cached()), QList<int>({2, 3, 4, 5, 6, 7}));
    }

    void readAheadDecodesWhatTheBudgetHolds_data() {
        QTest::addColumn<int>("budgetPages");
        QTest::addColumn<QList<int>>("asked");
        QTest::addColumn<QList<int>>("planned");
        QTest::newRow("room for all") << 8 << QList<int>{3, 4, 1} << QList<int>{3, 4, 1};
        QTest::newRow("stops at the budget") << 3 << QList<int>{3, 4, 1} << QList<int>{3, 4};
        QTest::newRow("outside the title and the shown page are skipped")
            << 8 << QList<int>{2, 8, -1, 3} << QList<int>{3};
    }
    void readAheadDecodesWhatTheBudgetHolds() {
        QFETCH(int, budgetPages);
        QFETCH(QList<int>, asked);
        QFETCH(QList<int>, planned);
        TPageCache cache(home->databasePath(), rows, budgetPages * pageBytes);
        cache.Pages({2});
        cache.ReadAhead({asked.begin(), asked.end()});
        QCOMPARE(asList(cache.Planned()), planned);
        cache.WaitIdle();
        QList<int> expected = planned;
        expected << 2;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(asList(cache.Cached()), expected);
    }

    // Read-ahead shrinks what it decodes to the size the page will be shown at; a page held when
    // that size changes is shrunk again by the next read-ahead. Shrunk pictures count against
    // the budget; a page shown larger than its own size has none.
    void readAheadShrinksPagesForTheScreen_data() {
        QTest::addColumn<int>("divisor");
        QTest::addColumn<QSize>("shrunk");
        QTest::newRow("half") << 2 << QSize(30, 40);
        QTest::newRow("a quarter") << 4 << QSize(15, 20);
        QTest::newRow("enlarged: none") << 0 << QSize();
    }
    void readAheadShrinksPagesForTheScreen() {
        QFETCH(int, divisor);
        QFETCH(QSize, shrunk);
        TPageCache cache(home->databasePath(), rows);
        cache.SetScaleTarget([](QSize page) { return page / 3; });
        cache.Pages({0});
        cache.ReadAhead({1, 2});
        cache.WaitIdle();
        cache.SetScaleTarget([divisor](QSize page) { return divisor ? page / divisor : page * 2; });
        cache.ReadAhead({1, 2});
        cache.WaitIdle();
        qint64 bytes = 3 * pageBytes;
        for (int position : {1, 2}) {
            const QImage picture = cache.Scaled(position, shrunk);
            QCOMPARE(picture.isNull(), !shrunk.isValid());
            if (!picture.isNull())
                QCOMPARE(picture.size(), shrunk);
            bytes += picture.sizeInBytes();
        }
        QCOMPARE(cache.Bytes(), bytes);
    }

    // The page on screen is shrunk on request; a request for a page no longer held, or one that a
    // later request for another size replaced, gives nothing.
    void shownPageIsShrunkOnRequest() {
        TPageCache cache(home->databasePath(), rows);
        cache.Pages({0});
        QImage shrunk;
        QImage missing(1, 1, QImage::Format_RGB32);
        cache.RequestScaled(0, QSize(30, 40), [&shrunk](QImage picture) { shrunk = picture; });
        cache.RequestScaled(5, QSize(30, 40), [&missing](QImage picture) { missing = picture; });
        cache.WaitIdle();
        QCOMPARE(shrunk.size(), QSize(30, 40));
        QCOMPARE(cache.Scaled(0, QSize(30, 40)), shrunk);
        QVERIFY(missing.isNull());
    }

    void damagedPageFailsOnlyWhenShown_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("single page") << "8";
        QTest::newRow("spread with a good page") << "0 8";
    }
    void damagedPageFailsOnlyWhenShown() {
        QFETCH(QString, screen);
        const TPageRow damaged{100, kPages + 1, "not a page", 1, QStringLiteral("Book"), 0};
        appendRawRow(home->databasePath(), damaged);
        rows.push_back(damaged);
        TPageCache cache(home->databasePath(), rows);
        cache.ReadAhead({kPages, 1});
        cache.WaitIdle();
        QCOMPARE(asList(cache.Cached()), QList<int>{1});
        QVERIFY_THROWS_EXCEPTION(EPageImageError, cache.Pages(screensOf(screen).front()));
        // The page that did decode is kept for the next screen.
        QCOMPARE(cache.Pages({1}).size(), size_t(1));
    }

    // Every shown page is read through a connection of the cache's own: none of them may keep the
    // file's read lock afterwards, or each write to the file waits and then fails.
    void writesGoOnWhileTheTitleIsOpen_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("readAhead");
        QTest::addColumn<QString>("write");
        QTest::newRow("page shown, then a title written") << "0" << false << "title";
        QTest::newRow("spread shown, then a title written") << "0 1" << false << "title";
        QTest::newRow("pages read ahead, then a title written") << "0" << true << "title";
        QTest::newRow("page shown, then the password written") << "0" << false << "password";
        QTest::newRow("pages read ahead, then a deletion") << "0" << true << "delete";
    }
    void writesGoOnWhileTheTitleIsOpen() {
        QFETCH(QString, screen);
        QFETCH(bool, readAhead);
        QFETCH(QString, write);
        appendTitle(home->databasePath(), QStringLiteral("Other"), 1);
        TPageCache cache(home->databasePath(), rows);
        const std::vector<int> shown = screensOf(screen).front();
        QCOMPARE(cache.Pages(shown).size(), shown.size());
        if (readAhead) {
            cache.ReadAhead({2, 3, 4});
            cache.WaitIdle();
            QCOMPARE(asList(cache.Cached()).size(), 4);
        }
        try {
            TDataModule4 store;
            if (write == "title") {
                const std::unique_ptr<TPageInsert> insert = store.BeginInsert();
                insert->Add({100, 1, storedPageBytes(makePage(6, 8)), 3, QStringLiteral("New"), 0});
                insert->Commit();
            } else if (write == "password") {
                store.WritePassword(QStringLiteral("new"));
            } else {
                store.DeleteTitle(QStringLiteral("Other"));
            }
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        if (write == "title")
            QCOMPARE(int(storedRows(home->databasePath()).size()), kPages + 2);
        else if (write == "password")
            QCOMPARE(TDataModule4().ReadPassword(), QStringLiteral("new"));
        else
            QCOMPARE(int(storedRows(home->databasePath()).size()), kPages);
        // The open title still reads on.
        QCOMPARE(cache.Pages({5}).size(), size_t(1));
    }

private:
    std::unique_ptr<TempHome> home;
    std::vector<TPageRow> rows;
    qint64 pageBytes = 0;
};

QTEST_MAIN(TestPageCache)
#include "tst_pagecache.moc"
