// The page store against real database files in a temporary HOME: opening and creation,
// damaged, foreign or locked files and who holds the lock, private modes, a full disk, the
// password row, the desk query, deletion, numbering, the insert transaction and the title fetch.
#include "store/PageCache.h"
#include "store/PageStore.h"
#include "store/TitleFetch.h"
#include "tests/support/Bytes.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/PageRows.h"
#include "tests/support/StoreWait.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtTest>

#include <SQLiteCpp/Database.h>

#include <sys/stat.h>

#include <optional>

namespace {

// The permission bits of a file or folder.
int modeOf(const QString& path) {
    // stat is used for the exact octal bits; masking with 07777 drops the file-type bits, leaving
    // e.g. 0600. A failed stat gives -1, which no expected mode equals.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

struct Column {
    QString name;
    QString type;
    bool notNull;
    bool primaryKey;
};

std::vector<Column> columns(const QString& path, const char* table) {
    SQLite::Database db(path.toStdString());
    SQLite::Statement info(db, std::string("pragma table_info(") + table + ")");
    std::vector<Column> result;
    // table_info gives cid, name, type, notnull, dflt_value, pk as columns 0 to 5; the type is
    // lowercased so a declared "VARCHAR(50)" compares equal to "varchar(50)".
    while (info.executeStep())
        result.push_back({QString::fromUtf8(info.getColumn(1).getText()),
                          QString::fromUtf8(info.getColumn(2).getText()).toLower(),
                          info.getColumn(3).getInt() != 0, info.getColumn(5).getInt() != 0});
    return result;
}

// where is pasted in as SQL text, so a quote in a value must already be doubled, as in "title =
// 'it''s mine'"; an empty where counts every row.
int rowCount(const QString& path, const QString& where = QString()) {
    SQLite::Database db(path.toStdString());
    const QString sql =
        "select count(*) from pdfdatabase" + (where.isEmpty() ? "" : " where " + where);
    return db.execAndGet(sql.toStdString()).getInt();
}

// Bytes this process has read from files so far (page cache hits included).
qint64 bytesReadSoFar() {
    // Linux only. The rchar line reads like "rchar: 12345"; mid(6) drops the "rchar:" prefix and
    // trimmed removes the blank. Without the file or the line the result is -1.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Incompressible bytes: a page image large enough that reading it shows in the byte count.
QByteArray bulkyImage(int seed) {
    // 1 << 20 bytes is 1 MiB; filling size / 4 = 262,144 words of 32 bits covers every byte. The
    // seed makes each image different yet the same on every run.
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    QRandomGenerator random{quint32(seed)};
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// Starts the file without auto-vacuum, as older files are: SQLite then finds a column stored after
// an image only by reading the image's pages.
void startWithoutAutoVacuum(const QString& path) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("pragma auto_vacuum = none; create table kept_setting (x); drop table kept_setting");
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void firstStartCreatesFolderFileAndTables_data();
    void firstStartCreatesFolderFileAndTables();
    void folderThatCannotBeMadeIsReported();
    void fullDiskIsToldAndChangesNothing();
    void missingSettingsTableIsAddedAndPagesKept();
    void unusableFileIsReportedAndLeftUntouched_data();
    void unusableFileIsReportedAndLeftUntouched();
    void lockOwnerIsTold_data();
    void lockOwnerIsTold();
    void readOnlyFileIsReadButNeverChanged_data();
    void readOnlyFileIsReadButNeverChanged();
    void deletionGivesSpaceBackToNewFilesOnly_data();
    void deletionGivesSpaceBackToNewFilesOnly();
    void rowsWithoutTitleAreLeftOutAndKept();
    void passwordRowIsWrittenAtOnce();
    void deskQueryListsFirstPagesInImportOrder();
    void deleteRemovesExactlyOneTitle();
    void numberingStatementsFollowTheLargestValues();
    void failedInsertLeavesTheFileAsItWas();
    void titleFetchMatchesExactlyInPageOrder();
    void abortedFetchRaises();
    void lookupsReadNoPageImages_data();
    void lookupsReadNoPageImages();
    void olderFileGetsItsIndexesAndKeepsItsRows();
};

void TestStore::firstStartCreatesFolderFileAndTables_data() {
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("empty Kivaro folder") << true;
    QTest::newRow("no Kivaro folder") << false;
}

// The folder and the file hold every page and the password: only the user may read them,
// whatever the umask lets other files be.
void TestStore::firstStartCreatesFolderFileAndTables() {
    // Under umask 022 a plain new file would come out 0644, so a mode of 0600 shows the store sets
    // the modes itself. The scope guard restores the umask even when a QCOMPARE returns early.
    QFETCH(bool, folderExists);
    const mode_t umaskBefore = ::umask(022);
    const auto restoreUmask = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    TempHome home(folderExists);
    TDataModule4 store;
    QCOMPARE(store.FileName(), home.databasePath());
    QVERIFY(QFile::exists(home.databasePath()));
    QCOMPARE(modeOf(home.databasePath()), 0600);
    // The folder's mode is checked only when the store made the folder.
    if (!folderExists)
        QCOMPARE(modeOf(home.kivaroPath()), 0700);
    QCOMPARE(store.ReadPassword(), QString());

    const std::vector<Column> pages = columns(home.databasePath(), "pdfdatabase");
    // Listed in declaration order: ID is the only primary key and IMAGE the only column that may
    // be null.
    const std::vector<Column> expected{
        {"ID", "integer", true, true},         {"PAGE_ID", "integer", true, false},
        {"IMAGE", "blob", false, false},       {"TITLE_ID", "integer", true, false},
        {"TITLE", "varchar(50)", true, false}, {"SUBIMAGE", "integer", true, false}};
    QCOMPARE(pages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(pages[i].name, expected[i].name);
        QCOMPARE(pages[i].type, expected[i].type);
        QCOMPARE(pages[i].notNull, expected[i].notNull);
        QCOMPARE(pages[i].primaryKey, expected[i].primaryKey);
    }
    const std::vector<Column> settings = columns(home.databasePath(), "settings");
    QCOMPARE(settings.size(), size_t(1));
    QCOMPARE(settings[0].name, QString("pass"));
    QVERIFY(!settings[0].notNull);
}

void TestStore::folderThatCannotBeMadeIsReported() {
    TempHome home(false);
    // Documents is a plain file, so no folder can be made inside it.
    QDir(home.documentsPath()).removeRecursively();
    QFile blocker(home.documentsPath());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Any other exception type escapes the try and fails the test; the one expected must name the
    // Kivaro folder that could not be made.
    try {
        TDataModule4 store;
        QFAIL("the store opened without its folder");
    } catch (const EStoreFolderError& e) {
        QVERIFY2(QString(e.what()).contains(home.kivaroPath()), e.what());
    }
}

// A file that may not grow fails as on a full disk: the insert rolls back and says so in words.
void TestStore::fullDiskIsToldAndChangesNothing() {
    TempHome home;
    appendTitle(home.databasePath(), "Kept", 2);
    const QByteArray before = fileHash(home.databasePath());
    {
        // max_page_count binds only this connection, which is why the insert is built on db and
        // not on a store. Traced: the file may grow by two pages, while a 1 MiB image that does
        // not compress needs at least 16 pages even at SQLite's largest page size.
        SQLite::Database db(home.databasePath().toStdString(), SQLite::OPEN_READWRITE);
        const int pages = db.execAndGet("pragma page_count").getInt();
        db.exec("pragma max_page_count = " + std::to_string(pages + 2));
        try {
            TPageInsert insert(db);
            insert.Add({3, 1, bulkyImage(1), 2, "Too big", 0});
            insert.Commit();
            QFAIL("a row larger than the room left was written");
        } catch (const EStoreFullError& e) {
            // Unlike the other messages, this one carries the canonical path of the file.
            QCOMPARE(QString::fromUtf8(e.what()),
                     QString("The database %1 cannot take the change: the disk (or the file's "
                             "size limit) has no room left for it. Nothing was changed.")
                         .arg(QFileInfo(home.databasePath()).canonicalFilePath()));
        }
    }
    // Compared after db has gone out of scope and closed, so the rolled-back file is checked as it
    // lies on disk.
    QCOMPARE(fileHash(home.databasePath()), before);
}

// An existing file keeps the mode its user gave it.
void TestStore::missingSettingsTableIsAddedAndPagesKept() {
    TempHome home;
    appendTitle(home.databasePath(), "Kept", 3);
    {
        SQLite::Database db(home.databasePath().toStdString(), SQLite::OPEN_READWRITE);
        db.exec("drop table settings");
    }
    // 0640 differs from the 0600 the store gives files it creates, so an unchanged mode shows the
    // store did not reset it while adding the settings table.
    QVERIFY(::chmod(QFile::encodeName(home.databasePath()).constData(), 0640) == 0);
    TDataModule4 store;
    QCOMPARE(store.ReadPassword(), QString());
    QCOMPARE(rowCount(home.databasePath()), 3);
    QCOMPARE(modeOf(home.databasePath()), 0640);
    QCOMPARE(columns(home.databasePath(), "settings").size(), size_t(1));
}

void TestStore::unusableFileIsReportedAndLeftUntouched_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("shortWait");
    QTest::addColumn<QString>("reason");
    // Each reason is the text after "The database <path> cannot be used: ".
    QTest::newRow("not a database") << "garbage" << false << "file is not a database";
    // The program's own wait, the one row that waits it out.
    QTest::newRow("locked by another program")
        << "locked" << false << "another program has kept it locked for more than 5 seconds";
    QTest::newRow("locked by a connection of Kivaro's own")
        << "own lock" << true
        << QStringLiteral("Kivaro itself has kept it locked for more than %1")
               .arg(testsupport::kShortStoreWaitInWords);
    // The foreign table has id and title, which match ID and TITLE despite their letter case, so
    // only the other four columns are named as lacking.
    QTest::newRow("page table of another program")
        << "foreign table" << false
        << "its table pdfdatabase lacks the column(s) PAGE_ID, IMAGE, TITLE_ID, SUBIMAGE that "
           "Kivaro reads and writes. Nothing was changed.";
}

void TestStore::unusableFileIsReportedAndLeftUntouched() {
    QFETCH(QString, kind);
    QFETCH(bool, shortWait);
    QFETCH(QString, reason);
    TempHome home;
    // Only the own-lock row shortens the wait; every other row runs with the program's own wait.
    std::optional<testsupport::TShortStoreWait> wait;
    if (shortWait)
        wait.emplace();
    std::optional<TOtherProgramLock> otherProgram;
    // A second connection of this process that holds an exclusive transaction with an uncommitted
    // insert for the rest of the test, after the file's hash has been taken.
    std::unique_ptr<SQLite::Database> locker;
    if (kind == "garbage") {
        QFile file(home.databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QByteArray("This is no database, just text that happens to be here.\n").repeated(200));
    } else if (kind == "foreign table") {
        // No settings table either: the store must not add it to a file it cannot use.
        SQLite::Database db(home.databasePath().toStdString(),
                            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("create table pdfdatabase (id integer primary key, title text);"
                "insert into pdfdatabase values (1, 'theirs')");
    } else if (kind == "locked") {
        appendTitle(home.databasePath(), "Locked", 2);
        otherProgram.emplace(home.databasePath(), TOtherProgramLock::TKind::Exclusive);
        QVERIFY(otherProgram->Held());
    } else {
        appendTitle(home.databasePath(), "Locked", 2);
        locker = std::make_unique<SQLite::Database>(home.databasePath().toStdString(),
                                                    SQLite::OPEN_READWRITE);
        locker->exec("begin exclusive");
        locker->exec("insert into settings (pass) values ('x')");
    }
    // The hash is taken after the fault is set up; equality at the end shows no byte was written,
    // not even to repair or extend the file.
    const QByteArray before = fileHash(home.databasePath());
    // Timed from just before the store is built; only the other-program row checks the elapsed
    // time.
    QElapsedTimer waited;
    waited.start();
    try {
        TDataModule4 store;
        QFAIL("an unusable file was opened");
    } catch (const EStoreOpenError& e) {
        QCOMPARE(QString(e.what()),
                 QString("The database %1 cannot be used: %2").arg(home.databasePath(), reason));
    }
    // Every connection of the program waits 5 s for another program's lock.
    if (kind == "locked")
        QVERIFY2(waited.elapsed() >= 5000, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(fileHash(home.databasePath()), before);
}

void TestStore::lockOwnerIsTold_data() {
    QTest::addColumn<QString>("lock");
    QTest::addColumn<bool>("otherProgram");
    QTest::newRow("no lock") << "" << false;
    QTest::newRow("a read of this process") << "own read" << false;
    QTest::newRow("a write of this process") << "own write" << false;
    QTest::newRow("a read of another program") << "other read" << true;
    QTest::newRow("a write of another program") << "other write" << true;
}

// The busy messages name another program only when its process holds a lock on the file; every
// connection of this process shares the locks of the one process.
void TestStore::lockOwnerIsTold() {
    QFETCH(QString, lock);
    QFETCH(bool, otherProgram);
    TempHome home;
    appendTitle(home.databasePath(), "Book", 2);
    SQLite::Database own(home.databasePath().toStdString(), SQLite::OPEN_READWRITE);
    std::optional<TOtherProgramLock> other;
    // A deferred transaction takes its read lock only at the first select, so the count is needed
    // for this connection to hold a lock at all; begin immediate takes the write lock at once.
    if (lock == "own read") {
        own.exec("begin");
        own.execAndGet("select count(*) from pdfdatabase");
    } else if (lock == "own write") {
        own.exec("begin immediate");
    } else if (!lock.isEmpty()) {
        other.emplace(home.databasePath(), lock == "other read"
                                               ? TOtherProgramLock::TKind::Read
                                               : TOtherProgramLock::TKind::Immediate);
        QVERIFY(other->Held());
    }
    // True only in the two other-program rows; locks taken by this process's own connection never
    // count.
    QCOMPARE(lockedByAnotherProgram(home.databasePath()), otherProgram);
    // A connection of this process beside the other program's lock changes nothing.
    SQLite::Database reader(home.databasePath().toStdString(), SQLite::OPEN_READONLY);
    reader.exec("begin");
    reader.execAndGet("select count(*) from pdfdatabase");
    QCOMPARE(lockedByAnotherProgram(home.databasePath()), otherProgram);
}

void TestStore::readOnlyFileIsReadButNeverChanged_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("deletion") << "delete";
    QTest::newRow("password change") << "password";
    QTest::newRow("import") << "insert";
}

// Write permission taken away stops root as well: the store goes by the file's mode.
void TestStore::readOnlyFileIsReadButNeverChanged() {
    QFETCH(QString, change);
    TempHome home;
    appendTitle(home.databasePath(), "Read only", 2);
    // A temporary store writes the password and is destroyed at the end of the statement, before
    // the write bits are taken away.
    TDataModule4().WritePassword("secret");
    // Mode 0440: read for owner and group, write for nobody.
    QVERIFY(QFile::setPermissions(home.databasePath(), QFile::ReadOwner | QFile::ReadGroup));
    const QByteArray before = fileHash(home.databasePath());

    TDataModule4 store;
    QVERIFY(store.ReadOnly());
    // Reading still works in full: the password, the desk with its one title and both pages of the
    // title.
    QCOMPARE(store.ReadPassword(), QString("secret"));
    store.OpenDeskQuery();
    QCOMPARE(store.DeskRows().size(), size_t(1));
    QCOMPARE(TTitleFetch(store.FileName()).Run("Read only").size(), size_t(2));
    // Each change must throw EStoreReadOnlyError naming the path and the word read-only; any other
    // exception fails the test, and the hash shows the file kept every byte.
    try {
        if (change == "delete")
            store.DeleteTitle("Read only");
        else if (change == "password")
            store.WritePassword("other");
        else
            store.BeginInsert()->Add({3, 1, "x", 2, "New", 0});
        QFAIL("a read-only file was changed");
    } catch (const EStoreReadOnlyError& e) {
        QVERIFY2(QString(e.what()).contains(home.databasePath()), e.what());
        QVERIFY2(QString(e.what()).contains("read-only"), e.what());
    }
    QCOMPARE(fileHash(home.databasePath()), before);
}

void TestStore::deletionGivesSpaceBackToNewFilesOnly_data() {
    QTest::addColumn<bool>("newFile");
    QTest::addColumn<int>("autoVacuum"); // 0 none, 2 incremental
    QTest::newRow("file created by the store") << true << 2;
    QTest::newRow("existing file keeps its settings") << false << 0;
}

void TestStore::deletionGivesSpaceBackToNewFilesOnly() {
    QFETCH(bool, newFile);
    QFETCH(int, autoVacuum);
    TempHome home;
    if (newFile)
        TDataModule4{};
    // Pages that do not compress: some 4 MiB for the title that goes.
    QRandomGenerator random(16);
    for (int page = 1; page <= 16; ++page) {
        QByteArray noise(256 * 1024, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        // Fields in column order ID, PAGE_ID, IMAGE, TITLE_ID, TITLE, SUBIMAGE: here ID and
        // PAGE_ID both run 1 to 16 and all rows have title id 1.
        appendRawRow(home.databasePath(), {page, page, noise, 1, "Large", 0});
    }
    appendTitle(home.databasePath(), "Small", 1);
    TDataModule4 store;
    // Both sizes are taken with the store still open, around the one deletion.
    const qint64 before = QFileInfo(home.databasePath()).size();
    store.DeleteTitle("Large");
    const qint64 after = QFileInfo(home.databasePath()).size();

    SQLite::Database db(home.databasePath().toStdString());
    QCOMPARE(db.execAndGet("pragma auto_vacuum").getInt(), autoVacuum);
    QCOMPARE(rowCount(home.databasePath()), 1);
    // The new file must end below a quarter of its size, e.g. under about 1.05 MB for a file of
    // about 4.2 MB; the old file with auto_vacuum none keeps the freed pages and its exact size.
    if (newFile)
        QVERIFY2(after < before / 4, qPrintable(QString("%1 -> %2").arg(before).arg(after)));
    else
        QCOMPARE(after, before); // no silent rewrite of a user's file
}

// Another tool may write rows without a TITLE: they belong to no title, so the desk leaves them
// out, and nothing removes them.
void TestStore::rowsWithoutTitleAreLeftOutAndKept() {
    TempHome home;
    {
        // The table is made without NOT NULL, so rows 2 and 3 can have a null TITLE, both under
        // title id 2.
        SQLite::Database db(home.databasePath().toStdString(),
                            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("create table pdfdatabase (ID integer primary key, PAGE_ID integer, IMAGE blob,"
                " TITLE_ID integer, TITLE varchar(50), SUBIMAGE integer)");
        db.exec(
            "insert into pdfdatabase values (1, 1, x'00', 1, 'A', 0), (2, 1, x'00', 2, null, 0),"
            " (3, 2, x'00', 2, null, 0), (4, 1, x'00', 3, 'B', 0)");
    }
    TDataModule4 store;
    store.OpenDeskQuery();
    QStringList titles;
    for (const TDeskRow& row : store.DeskRows())
        titles << row.TITLE;
    QCOMPARE(titles, QStringList({"A", "B"}));
    // Deleting the empty title leaves the null-title rows: an empty string does not match null, so
    // both stay and CountPages still counts all four rows.
    store.DeleteTitle("");
    QCOMPARE(rowCount(home.databasePath(), "title is null"), 2);
    QCOMPARE(store.CountPages(), 4);
}

void TestStore::passwordRowIsWrittenAtOnce() {
    TempHome home;
    // 21 letters plus two CJK characters: 23 characters, 27 bytes in UTF-8.
    const QString longPassword = QString("a").repeated(21) + "最後";
    {
        TDataModule4 store;
        store.WritePassword("first");
        store.WritePassword(longPassword);
    }
    SQLite::Database db(home.databasePath().toStdString());
    // Two writes leave one settings row, so the second write replaces the first.
    QCOMPARE(db.execAndGet("select count(*) from settings").getInt(), 1);
    TDataModule4 reopened;
    QCOMPARE(reopened.ReadPassword(), longPassword); // stored whole, never shortened
}

void TestStore::deskQueryListsFirstPagesInImportOrder() {
    TempHome home;
    // Added in the order Zeta (2 pages), alpha (3) and Alpha (1); the desk keeps this import order
    // rather than sorting, and alpha and Alpha stay apart.
    appendTitle(home.databasePath(), "Zeta", 2);
    appendTitle(home.databasePath(), "alpha", 3);
    appendTitle(home.databasePath(), "Alpha", 1);
    TDataModule4 store;
    QVERIFY(!store.DeskQueryOpen());
    store.OpenDeskQuery();
    QStringList titles;
    for (const TDeskRow& row : store.DeskRows())
        titles << row.TITLE;
    QCOMPARE(titles, QStringList({"Zeta", "alpha", "Alpha"}));
    // With IDs given in order from 1, Zeta holds 1 and 2 and alpha 3 to 5, so the first page of
    // Alpha has ID 6.
    QCOMPARE(store.FindDeskRow("Alpha")->ID, 6);
    QVERIFY(!store.FindDeskRow("ALPHA"));
    QVERIFY(!store.DeskImage(*store.FindDeskRow("Zeta")).isEmpty());
}

void TestStore::deleteRemovesExactlyOneTitle() {
    TempHome home;
    appendTitle(home.databasePath(), "It's mine", 3);
    appendTitle(home.databasePath(), "it's mine", 2);
    TDataModule4 store;
    store.OpenDeskQuery();
    store.DeleteTitle("It's mine");
    // The desk query is closed by the deletion, so a caller must open it again before reading desk
    // rows.
    QVERIFY(!store.DeskQueryOpen()); // another statement replaced the desk query
    QCOMPARE(rowCount(home.databasePath()), 2);
    // The apostrophe is doubled here because rowCount pastes its where text into SQL; the 2
    // remaining rows are all the lowercase title.
    QCOMPARE(rowCount(home.databasePath(), "title = 'it''s mine'"), 2);
}

void TestStore::numberingStatementsFollowTheLargestValues() {
    TempHome home;
    TDataModule4 store;
    QCOMPARE(store.CountPages(), 0);
    // The rows come from another connection after the store was opened; its numbering statements
    // still see them.
    appendTitle(home.databasePath(), "One", 4);
    appendTitle(home.databasePath(), "Two", 2);
    store.DeleteTitle("One");
    QCOMPARE(store.CountPages(), 2);
    // Traced: One holds IDs 1 to 4 and Two IDs 5 and 6; with One deleted, 2 rows remain but the
    // largest ID is still 6, and the largest title id 2.
    QCOMPARE(store.MaxId(), 6);
    QCOMPARE(store.MaxTitleId(), 2);
}

void TestStore::failedInsertLeavesTheFileAsItWas() {
    TempHome home;
    appendTitle(home.databasePath(), "Existing", 2);
    TDataModule4 store;
    const QByteArray before = fileHash(home.databasePath());
    {
        // The insert goes out of scope without Commit after its third Add has thrown; the
        // unchanged hash shows the first two rows were rolled back with it.
        const std::unique_ptr<TPageInsert> insert = store.BeginInsert();
        insert->Add({3, 1, "x", 2, "New", 0});
        insert->Add({4, 2, "y", 2, "New", 0});
        // ID 1 exists: the primary key refuses the row, and the whole title must go.
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception, insert->Add({1, 3, "z", 2, "New", 0}));
    }
    QCOMPARE(fileHash(home.databasePath()), before);

    {
        const std::unique_ptr<TPageInsert> insert = store.BeginInsert();
        insert->Add({3, 1, "x", 2, "New", 0});
        insert->Commit();
    }
    // The 2 existing rows plus the one committed row.
    QCOMPARE(rowCount(home.databasePath()), 3);
}

void TestStore::titleFetchMatchesExactlyInPageOrder() {
    TempHome home;
    appendTitle(home.databasePath(), "Don't stop", 3);
    appendTitle(home.databasePath(), "don't stop", 1);
    // Pages 5 and 4 are added after pages 1 to 3 and out of order, each with its own ID.
    appendRawRow(home.databasePath(), {10, 5, "five", 1, "Don't stop", 1});
    appendRawRow(home.databasePath(), {11, 4, "four", 1, "Don't stop", 0});
    TTitleFetch fetch(home.databasePath());
    const std::vector<TPageRow> rows = fetch.Run("Don't stop");
    // 3 + 2 rows of the exact title, the lowercase title's page left out, sorted by PAGE_ID so
    // that index i holds page i + 1.
    QCOMPARE(rows.size(), size_t(5));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rows[size_t(i)].PAGE_ID, i + 1);
    // rows[3] is page 4, the row with ID 11, whose image is read back by ID.
    QCOMPARE(TPageReader(home.databasePath()).Read(rows[3].ID), QByteArray("four"));
    QCOMPARE(rows[4].SUBIMAGE, 1);
    QCOMPARE(rows[4].TITLE, QString("Don't stop"));
}

void TestStore::abortedFetchRaises() {
    TempHome home;
    appendTitle(home.databasePath(), "Long", 3);
    TTitleFetch fetch(home.databasePath());
    // Abort before Run is enough to make the later Run throw.
    fetch.Abort();
    QVERIFY_THROWS_EXCEPTION(EFetchAborted, fetch.Run("Long"));
}

void TestStore::lookupsReadNoPageImages_data() {
    QTest::addColumn<bool>("olderFile");
    QTest::addColumn<QString>("step");
    // Two kinds of file times four steps give eight rows.
    for (const bool older : {false, true}) {
        const char* file = older ? "older file, indexes added" : "new file";
        for (const char* step : {"title fetch", "desk query", "numbering", "delete"})
            QTest::addRow("%s, %s", file, step) << older << QString(step);
    }
}

void TestStore::lookupsReadNoPageImages() {
    QFETCH(bool, olderFile);
    QFETCH(QString, step);
    TempHome home;
    // Both kinds start without auto-vacuum; in the new-file case the store then creates its tables
    // in that file.
    startWithoutAutoVacuum(home.databasePath());
    if (!olderFile)
        TDataModule4 created;
    // 12 pages of 1 MiB each: about 12 MiB of images that a lookup must step past.
    constexpr int kBulkyPages = 12;
    for (int page = 1; page <= kBulkyPages; ++page)
        appendRawRow(home.databasePath(), {page, page, bulkyImage(page), 1, "Bulky", 0});
    appendRawRow(home.databasePath(), {kBulkyPages + 1, 1, "small", 2, "Small", 0});
    TDataModule4 store;
    // An older file reports missing indexes until CreateIndexes adds them; a file made by the
    // store has them from the start.
    if (olderFile)
        QVERIFY(store.IndexesMissing() && store.CreateIndexes());
    QVERIFY(!store.IndexesMissing());

    // The count starts after all setup, so only the step's own reads are measured.
    const qint64 before = bytesReadSoFar();
    if (step == "title fetch") {
        QCOMPARE(TTitleFetch(home.databasePath()).Run("Bulky").size(), size_t(kBulkyPages));
    } else if (step == "desk query") {
        store.OpenDeskQuery();
        QCOMPARE(store.DeskRows().size(), size_t(2));
    } else if (step == "numbering") {
        QCOMPARE(store.CountPages(), kBulkyPages + 1);
        QCOMPARE(store.MaxId(), kBulkyPages + 1);
        QCOMPARE(store.MaxTitleId(), 2);
    } else {
        // Deleting the small title leaves the 12 bulky rows; finding its row must not read through
        // their images either.
        store.DeleteTitle("Small");
        QCOMPARE(rowCount(home.databasePath()), kBulkyPages);
    }
    const qint64 read = bytesReadSoFar() - before;
    // 256 KiB is a quarter of a single bulky image, so reading even one image fails the check.
    QVERIFY2(read < 256 * 1024, qPrintable(QString("%1 bytes read").arg(read)));
}

void TestStore::olderFileGetsItsIndexesAndKeepsItsRows() {
    TempHome home;
    appendTitle(home.databasePath(), "Old", 3);
    // Reads the table's CREATE text; the same text afterwards shows the indexes were added without
    // the table being rebuilt.
    const auto tableSql = [&home] {
        SQLite::Database db(home.databasePath().toStdString());
        return QString::fromStdString(
            db.execAndGet("select sql from sqlite_master where name = 'pdfdatabase'").getString());
    };
    const QString before = tableSql();
    TDataModule4 store;
    QVERIFY(store.IndexesMissing());
    QVERIFY(store.CreateIndexes());
    QVERIFY(!store.IndexesMissing());
    // Returns true again when the indexes are already there.
    QVERIFY(store.CreateIndexes()); // a second start finds them and changes nothing
    QCOMPARE(tableSql(), before);
    QCOMPARE(rowCount(home.databasePath(), "title = 'Old'"), 3);
}

QTEST_MAIN(TestStore)
#include "tst_store.moc"
