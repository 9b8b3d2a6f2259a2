// Reading places in the database file: the table made beside the old ones, which stay as they
// were; places written, read back and shown as progress; gone with their title; a read-only file
// still opens and reads, and keeps nothing.
#include "store/PageStore.h"
#include "store/ReadingState.h"
#include "tests/support/Bytes.h"
#include "tests/support/PageRows.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QtTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

// Every row of the old tables, and how they are declared, as text: what must not change.
QStringList oldTables(const QString& path) {
    SQLite::Database db(path.toStdString());
    QStringList dump;
    for (const char* sql :
         {"select sql from sqlite_master where name in ('pdfdatabase', 'settings') order by name",
          "select id, page_id, hex(image), title_id, title, subimage from pdfdatabase order by id",
          "select rowid, pass from settings order by rowid"}) {
        SQLite::Statement query(db, sql);
        while (query.executeStep()) {
            QStringList row;
            for (int i = 0; i < query.getColumnCount(); ++i)
                row << QString::fromUtf8(query.getColumn(i).getText());
            dump << row.join('|');
        }
    }
    return dump;
}

int stateRows(const QString& path) {
    SQLite::Database db(path.toStdString());
    return db.execAndGet("select count(*) from reading_state").getInt();
}

void makeReadOnly(const QString& path) {
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
}

} // namespace

Q_DECLARE_METATYPE(TReadingState)

class TestReadingState : public QObject {
    Q_OBJECT
private slots:
    void init() { home = std::make_unique<TempHome>(); }
    void cleanup() {
        DataModule4.reset();
        home.reset();
    }

    // A file of an older Kivaro gets the table at start-up; its pages, titles and password stay
    // exactly as they were, and a second start adds nothing.
    void tableIsMadeBesideTheOldOnes() {
        const QString db = home->databasePath();
        appendTitle(db, QStringLiteral("Alpha"), 3);
        appendTitle(db, QStringLiteral("Beta"), 2);
        {
            SQLite::Database file(db.toStdString(), SQLite::OPEN_READWRITE);
            file.exec("insert into settings (pass) values ('secret')");
        }
        const QStringList before = oldTables(db);
        TDataModule4 store;
        QCOMPARE(oldTables(db), before);
        QCOMPARE(stateRows(db), 0);
        SQLite::Database file(db.toStdString());
        SQLite::Statement info(file, "pragma table_info(reading_state)");
        QStringList names;
        while (info.executeStep())
            names << QString::fromUtf8(info.getColumn(1).getText());
        QCOMPARE(names,
                 (QStringList{"TITLE_ID", "PAGE_ID", "FINISHED", "SHIFT_PAGE_ID", "VIEW_MODE"}));
        store.Reopen();
        QCOMPARE(oldTables(db), before);
    }

    // A place is written and read back; the latest write wins, and the view mode, which a later
    // view keeps, is not overwritten.
    void placeIsWrittenAndReadBack_data() {
        QTest::addColumn<TReadingState>("first");
        QTest::addColumn<TReadingState>("second");
        QTest::addColumn<TReadingState>("read");
        QTest::newRow("one write") << TReadingState{} << TReadingState{1, 7, false, 0, 0}
                                   << TReadingState{1, 7, false, 0, 0};
        QTest::newRow("finished, shifted") << TReadingState{} << TReadingState{1, 9, true, 3, 0}
                                           << TReadingState{1, 9, true, 3, 0};
        QTest::newRow("later place wins")
            << TReadingState{1, 2, false, 0, 0} << TReadingState{1, 5, true, 1, 0}
            << TReadingState{1, 5, true, 1, 0};
        QTest::newRow("shift taken back")
            << TReadingState{1, 4, false, 3, 0} << TReadingState{1, 4, false, 0, 0}
            << TReadingState{1, 4, false, 0, 0};
    }
    void placeIsWrittenAndReadBack() {
        QFETCH(TReadingState, first);
        QFETCH(TReadingState, second);
        QFETCH(TReadingState, read);
        const QString db = home->databasePath();
        QCOMPARE(appendTitle(db, QStringLiteral("Alpha"), 10), 1);
        TDataModule4 store;
        const TReadingStateStore places(db);
        QVERIFY(!places.Read(1));
        if (first.TITLE_ID != 0)
            places.Write(first);
        places.Write(second);
        QCOMPARE(places.Read(1), std::optional<TReadingState>(read));
        QCOMPARE(stateRows(db), 1);
    }

    void viewModeIsLeftAlone() {
        const QString db = home->databasePath();
        appendTitle(db, QStringLiteral("Alpha"), 10);
        TDataModule4 store;
        const TReadingStateStore places(db);
        places.Write({1, 2});
        {
            SQLite::Database file(db.toStdString(), SQLite::OPEN_READWRITE);
            file.exec("update reading_state set view_mode = 1");
        }
        places.Write({1, 6});
        QCOMPARE(places.Read(1)->VIEW_MODE, 1);
        QCOMPARE(places.Read(1)->PAGE_ID, 6);
    }

    // The desk's progress: the remembered page of the title's page count, by title.
    void progressOfEveryRememberedTitle() {
        const QString db = home->databasePath();
        appendTitle(db, QStringLiteral("Alpha"), 10);
        appendTitle(db, QStringLiteral("Beta"), 4);
        appendTitle(db, QStringLiteral("Never opened"), 3);
        TDataModule4 store;
        const TReadingStateStore places(db);
        places.Write({1, 4});
        places.Write({2, 3, true});
        std::vector<TTitleProgress> progress = store.ReadingProgress();
        std::sort(progress.begin(), progress.end(),
                  [](const auto& a, const auto& b) { return a.Title < b.Title; });
        QCOMPARE(progress.size(), size_t(2));
        QCOMPARE(progress[0].Title, QStringLiteral("Alpha"));
        QCOMPARE(progress[0].Progress, (TReadingProgress{4, 10, false}));
        QCOMPARE(progress[0].Progress.Fraction(), 0.4);
        QCOMPARE(progress[1].Title, QStringLiteral("Beta"));
        QCOMPARE(progress[1].Progress.Fraction(), 1.0);
    }

    // Deleting a title takes its place with it in the same transaction; the others stay, and a
    // place that arrives after its title is gone is not kept.
    void placeGoesWithItsTitle() {
        const QString db = home->databasePath();
        appendTitle(db, QStringLiteral("Alpha"), 3);
        appendTitle(db, QStringLiteral("Beta"), 3);
        TDataModule4 store;
        const TReadingStateStore places(db);
        places.Write({1, 2});
        places.Write({2, 3});
        store.DeleteTitle(QStringLiteral("Alpha"));
        QVERIFY(!places.Read(1));
        QCOMPARE(places.Read(2)->PAGE_ID, 3);
        places.Write({1, 3});
        QVERIFY(!places.Read(1));
        QCOMPARE(stateRows(db), 1);
    }

    // A file that was locked at start-up has no table yet: the first place written makes it.
    void firstWriteMakesAMissingTable() {
        const QString db = home->databasePath();
        appendTitle(db, QStringLiteral("Alpha"), 3);
        TDataModule4 store;
        {
            SQLite::Database file(db.toStdString(), SQLite::OPEN_READWRITE);
            file.exec("drop table reading_state");
        }
        const TReadingStateStore places(db);
        QVERIFY(!places.Read(1));
        places.Write({1, 2});
        QCOMPARE(places.Read(1)->PAGE_ID, 2);
    }

    // A read-only file opens and reads, with or without the table; a place is refused by the
    // store's own error and the file is left byte for byte.
    void readOnlyFileOpensAndKeepsNothing_data() {
        QTest::addColumn<bool>("withTable");
        QTest::newRow("older file without the table") << false;
        QTest::newRow("file with a remembered place") << true;
    }
    void readOnlyFileOpensAndKeepsNothing() {
        QFETCH(bool, withTable);
        const QString db = home->databasePath();
        appendTitle(db, QStringLiteral("Alpha"), 5);
        if (withTable) {
            TDataModule4 store;
            TReadingStateStore(db).Write({1, 3});
        }
        makeReadOnly(db);
        const QByteArray before = fileHash(db);
        TDataModule4 store;
        QVERIFY(store.ReadOnly());
        const TReadingStateStore places(db);
        QCOMPARE(places.Read(1).has_value(), withTable);
        QCOMPARE(store.ReadingProgress().size(), size_t(withTable ? 1 : 0));
        QVERIFY_THROWS_EXCEPTION(EStoreReadOnlyError, places.Write({1, 4}));
        QCOMPARE(fileHash(db), before);
    }

private:
    std::unique_ptr<TempHome> home;
};

QTEST_MAIN(TestReadingState)
#include "tst_readingstate.moc"
