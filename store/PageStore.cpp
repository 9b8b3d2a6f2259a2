// The page store: opening sequence, table creation and the statements on PDFDATA.SDB.
#include "store/PageStore.h"

#include "store/ReadingState.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

std::unique_ptr<TDataModule4> DataModule4;

namespace {

constexpr const char* kCreatePages = "create table pdfdatabase ("
                                     " ID integer not null primary key,"
                                     " PAGE_ID integer not null,"
                                     " IMAGE blob,"
                                     " TITLE_ID integer not null,"
                                     " TITLE varchar(50) not null,"
                                     " SUBIMAGE integer not null)";
constexpr const char* kCreateSettings = "create table settings (pass varchar(20))";
constexpr const char* kSelectSettings = "select rowid, pass from settings";
constexpr const char* kUpdateSettings = "update settings set pass = :pass where rowid = :rowid";
constexpr const char* kInsertSettings = "insert into settings (pass) values (:pass)";
// Only the columns the desk needs: a "select *" would read every first page's image.
constexpr const char* kDeskQuery =
    "select id, title from pdfdatabase where page_id = 1 order by id asc";
constexpr const char* kDeskImage = "select image from pdfdatabase where id = :id";
constexpr const char* kDeleteTitle = "delete from pdfdatabase where title = :title;";
// Set before the first table exists: only then does SQLite take it.
constexpr const char* kIncrementalAutoVacuum = "PRAGMA auto_vacuum = INCREMENTAL";
constexpr const char* kReturnFreePages = "PRAGMA incremental_vacuum";
constexpr const char* kCountPages = "select COUNT(*) as cnt from pdfdatabase;";
constexpr const char* kMaxId = "select MAX(id) as id from pdfdatabase;";
constexpr const char* kMaxTitleId = "select MAX(title_id) as title_id from pdfdatabase;";
// Read through the title index; the names are compared by Qt, as the title list compares them.
constexpr const char* kTitleNames =
    "select distinct title from pdfdatabase where title is not null";
constexpr std::array kIndexes{
    // TITLE and the columns after IMAGE are only reachable through a row's whole image: the
    // indexes carry what the title fetch and the desk read, so those never touch an image.
    "create index if not exists pdfdatabase_title on pdfdatabase (title, page_id, title_id,"
    " subimage)",
    "create index if not exists pdfdatabase_title_id on pdfdatabase (title_id)",
    "create index if not exists pdfdatabase_page_id on pdfdatabase (page_id, title)"};
constexpr const char* kIndexCount = "select count(*) from sqlite_master where type = 'index' and"
                                    " name in ('pdfdatabase_title', 'pdfdatabase_title_id',"
                                    " 'pdfdatabase_page_id')";
constexpr const char* kInsertPage =
    "insert into pdfdatabase (id, page_id, image, title_id, title, subimage) values (:id, "
    ":page_id, :image, :title_id, :title, :subimage);";

// Connections are opened on the page service's threads as well.
std::atomic<int> busyTimeoutMs{kStoreBusyTimeoutMs};

// The wait in words for the busy messages: "5 seconds", "0.2 seconds".
QString busyWaitInWords() {
    const int ms = busyTimeoutMs;
    return ms == 1000 ? QStringLiteral("1 second")
                      : QStringLiteral("%1 seconds").arg(QString::number(ms / 1000.0));
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

QString text(const SQLite::Column& column) {
    return QString::fromUtf8(column.getText());
}

EStoreOpenError unusable(const QString& path, const QString& reason) {
    return EStoreOpenError(
        QString("The database %1 cannot be used: %2").arg(path, reason).toStdString());
}

// A file without any write permission bit counts as read-only for root as well, who could write
// it anyway: the user marked it so.
bool fileIsReadOnly(const QString& path) {
    const QFileInfo file(path);
    constexpr QFile::Permissions kAnyWrite =
        QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return file.exists() && (!file.isWritable() || !(file.permissions() & kAnyWrite));
}

EStoreReadOnlyError readOnly(const QString& path) {
    return EStoreReadOnlyError(
        QString("The database %1 is read-only; nothing was changed.").arg(path).toStdString());
}

qint64 maxValue(SQLite::Database& db, const char* sql) {
    SQLite::Statement query(db, sql);
    query.executeStep();
    return query.getColumn(0).isNull() ? 0 : query.getColumn(0).getInt64();
}

bool isBusy(const SQLite::Exception& error) {
    return (error.getErrorCode() & 0xff) == SQLITE_BUSY;
}

bool isFull(const SQLite::Exception& error) {
    return (error.getErrorCode() & 0xff) == SQLITE_FULL;
}

const QString kFullReason =
    QStringLiteral("the disk (or the file's size limit) has no room left for it");

// Who kept the file locked, as the busy messages say it.
QString lockHolder(const QString& path) {
    return lockedByAnotherProgram(path) ? QStringLiteral("another program")
                                        : QStringLiteral("Kivaro itself");
}

// The columns every statement names; a file whose table lacks one cannot be used.
constexpr std::array kPageColumns{"ID", "PAGE_ID", "IMAGE", "TITLE_ID", "TITLE", "SUBIMAGE"};

QStringList missingPageColumns(SQLite::Database& db) {
    SQLite::Statement info(db, "pragma table_info(pdfdatabase)");
    QStringList present;
    while (info.executeStep())
        present << QString::fromUtf8(info.getColumn(1).getText()).toUpper();
    QStringList missing;
    for (const char* column : kPageColumns) {
        if (!present.contains(QLatin1String(column)))
            missing << QLatin1String(column);
    }
    return missing;
}

// A new file is made by hand, so that SQLite (and its journal, which takes the file's mode)
// starts from a mode only the user can read; an existing file keeps its own.
void createPrivateFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

bool lockedByAnotherProgram(const QString& path) {
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return true;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return true;
    // "1: POSIX  ADVISORY  READ 1234 fe:00:10953288 1073741826 1073742335": the kind, the owning
    // process and the file as major:minor:inode. A request still waiting ("1: -> POSIX ...")
    // holds nothing and fails the test of the kind.
    const QByteArray fileId = QString::asprintf("%02x:%02x:%lu", major(file.st_dev),
                                                minor(file.st_dev), ulong(file.st_ino))
                                  .toLatin1();
    const QByteArray ownProcess = QByteArray::number(::getpid());
    // Read whole: the file tells no size, so its end shows only when reading stops.
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[5] != fileId)
            continue;
        // Locks of flock() do not meet the POSIX locks that SQLite takes.
        if (fields[1] != "POSIX" && fields[1] != "OFDLCK")
            continue;
        if (fields[4] != ownProcess)
            return true;
    }
    return false;
}

SQLite::Database openStoreConnection(const QString& path, int flags) {
    if ((flags & SQLite::OPEN_READWRITE) && fileIsReadOnly(path))
        throw readOnly(path);
    return SQLite::Database(utf8(path), flags, busyTimeoutMs);
}

int storeBusyTimeoutMs() {
    return busyTimeoutMs;
}

void setStoreBusyTimeoutMs(int milliseconds) {
    busyTimeoutMs = milliseconds;
}

QString storeErrorReason(const SQLite::Exception& error, const QString& path) {
    if (isFull(error))
        return kFullReason;
    if (isBusy(error))
        return QStringLiteral("%1 has kept it locked for more than %2")
            .arg(lockHolder(path), busyWaitInWords());
    return QString::fromUtf8(error.what());
}

QString storeBusyMessage(const QString& path) {
    return QStringLiteral("The database %1 is in use: %2 has kept it locked for more than %3. "
                          "Nothing was written.")
        .arg(path, lockHolder(path), busyWaitInWords());
}

void raiseStoreError(const SQLite::Exception& error, const QString& path) {
    if (isBusy(error))
        throw EStoreBusyError(storeBusyMessage(path).toStdString());
    if (isFull(error))
        throw EStoreFullError(QStringLiteral("The database %1 cannot take the change: %2. Nothing "
                                             "was changed.")
                                  .arg(path, kFullReason)
                                  .toStdString());
    if ((error.getErrorCode() & 0xff) == SQLITE_READONLY)
        throw readOnly(path);
    throw error;
}

qint64 countPages(SQLite::Database& db) {
    SQLite::Statement query(db, kCountPages);
    query.executeStep();
    return query.getColumn("cnt").getInt64();
}

qint64 maxId(SQLite::Database& db) {
    return maxValue(db, kMaxId);
}

qint64 maxTitleId(SQLite::Database& db) {
    return maxValue(db, kMaxTitleId);
}

bool titleExists(SQLite::Database& db, const QString& title) {
    SQLite::Statement query(db, kTitleNames);
    while (query.executeStep()) {
        if (text(query.getColumn(0)).compare(title, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray blobBytes(const SQLite::Column& column) {
    return QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes());
}

// --- TPageInsert -----------------------------------------------------------------------------

TPageInsert::TPageInsert(SQLite::Database& db)
    : FPath(QString::fromStdString(db.getFilename()))
    , FTransaction(db, SQLite::TransactionBehavior::IMMEDIATE)
    , FInsert(db, kInsertPage) {}

void TPageInsert::Add(const TPageRow& row) {
    FInsert.bind(":id", row.ID);
    FInsert.bind(":page_id", row.PAGE_ID);
    FInsert.bind(":image", row.IMAGE.constData(), int(row.IMAGE.size()));
    FInsert.bind(":title_id", row.TITLE_ID);
    FInsert.bind(":title", utf8(row.TITLE));
    FInsert.bind(":subimage", row.SUBIMAGE);
    withStoreErrors(FPath, [this] { FInsert.exec(); });
    FInsert.reset();
    FInsert.clearBindings();
}

void TPageInsert::Commit() {
    withStoreErrors(FPath, [this] { FTransaction.commit(); });
}

// --- TDataModule4 ----------------------------------------------------------------------------

TDataModule4::TDataModule4()
    : FPath(DatabasePath()) {
    Open();
}

void TDataModule4::Reopen() {
    FDeskQuery.reset();
    FSettingsRowId.reset();
    FDConnection1.reset();
    Open();
}

void TDataModule4::Open() {
    EnsureFolder();
    OpenConnection();
    try {
        CreateMissingTables();
        OpenSettings();
    } catch (const SQLite::Exception& e) {
        throw unusable(FPath, storeErrorReason(e, FPath));
    }
    CreateReadingState();
}

void TDataModule4::CreateReadingState() {
    if (FReadOnly)
        return;
    try {
        createReadingStateTable(*FDConnection1);
    } catch (const SQLite::Exception&) {
        // A file another program keeps locked is still read; reading places are then not kept.
    }
}

TDataModule4::~TDataModule4() = default;

QString TDataModule4::DatabasePath() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents + '/' + FolderName + '/' + DatabaseFileName;
}

void TDataModule4::EnsureFolder() const {
    const std::filesystem::path folder = QFileInfo(FPath).absolutePath().toStdString();
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return;
    // Only the user may list the folder of every page and the password; its parents are the
    // user's own business.
    std::filesystem::create_directories(folder.parent_path(), error);
    if (!error && ::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        error = std::error_code(errno, std::generic_category());
    if (error)
        throw EStoreFolderError(QString("The folder %1 could not be created: %2")
                                    .arg(QString::fromStdString(folder.string()),
                                         QString::fromStdString(error.message()))
                                    .toStdString());
}

void TDataModule4::OpenConnection() {
    FReadOnly = fileIsReadOnly(FPath);
    createPrivateFile(FPath);
    try {
        FDConnection1 = std::make_unique<SQLite::Database>(
            ::openStoreConnection(FPath, FReadOnly ? SQLite::OPEN_READONLY
                                                   : SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE));
        // Reading the schema is the first access to the file: a file that is not a database,
        // or one locked by another program, fails here before anything is written.
        FDConnection1->execAndGet("select count(*) from sqlite_master");
    } catch (const SQLite::Exception& e) {
        FDConnection1.reset();
        throw unusable(FPath, storeErrorReason(e, FPath));
    }
    // SQLite quietly falls back to read-only access when it cannot write the file.
    if (sqlite3_db_readonly(FDConnection1->getHandle(), "main") == 1)
        FReadOnly = true;
}

void TDataModule4::RequireWritable() const {
    if (FReadOnly)
        throw readOnly(FPath);
}

void TDataModule4::CreateMissingTables() {
    const bool hasPages = FDConnection1->tableExists("pdfdatabase");
    const bool hasSettings = FDConnection1->tableExists("settings");
    // Checked before anything is added, so that such a file is left exactly as it was.
    if (hasPages) {
        const QStringList missing = missingPageColumns(*FDConnection1);
        if (!missing.isEmpty())
            throw unusable(FPath, QStringLiteral("its table pdfdatabase lacks the column(s) %1 "
                                                 "that Kivaro reads and writes. Nothing was "
                                                 "changed.")
                                      .arg(missing.join(QStringLiteral(", "))));
    }
    if (hasPages && hasSettings)
        return;
    // A new file gives the pages of deleted titles back; an existing one keeps its settings.
    if (!hasPages && !hasSettings && FDConnection1->execAndGet("PRAGMA page_count").getInt() == 0)
        FDConnection1->exec(kIncrementalAutoVacuum);
    SQLite::Transaction transaction(*FDConnection1);
    if (!hasPages) {
        FDConnection1->exec(kCreatePages);
        for (const char* index : kIndexes)
            FDConnection1->exec(index);
    }
    if (!hasSettings)
        FDConnection1->exec(kCreateSettings);
    transaction.commit();
}

void TDataModule4::OpenSettings() {
    SQLite::Statement cursor(*FDConnection1, kSelectSettings);
    FSettingsRowId.reset();
    if (cursor.executeStep())
        FSettingsRowId = cursor.getColumn(0).getInt64();
}

QString TDataModule4::ReadPassword() {
    if (!FSettingsRowId)
        return {};
    try {
        SQLite::Statement cursor(*FDConnection1, kSelectSettings);
        while (cursor.executeStep()) {
            if (cursor.getColumn(0).getInt64() == *FSettingsRowId)
                return text(cursor.getColumn(1));
        }
    } catch (const SQLite::Exception& e) {
        // Read at start-up only: a file locked by another program is as unusable as a damaged one.
        throw unusable(FPath, storeErrorReason(e, FPath));
    }
    return {};
}

void TDataModule4::WritePassword(const QString& password) {
    RequireWritable();
    withStoreErrors(FPath, [&] {
        if (FSettingsRowId) {
            SQLite::Statement update(*FDConnection1, kUpdateSettings);
            update.bind(":pass", utf8(password));
            update.bind(":rowid", static_cast<int64_t>(*FSettingsRowId));
            update.exec();
            return;
        }
        SQLite::Statement insert(*FDConnection1, kInsertSettings);
        insert.bind(":pass", utf8(password));
        insert.exec();
        FSettingsRowId = FDConnection1->getLastInsertRowid();
    });
}

void TDataModule4::OpenDeskQuery() {
    SQLite::Statement query(*FDConnection1, kDeskQuery);
    const int idColumn = query.getColumnIndex("ID");
    const int titleColumn = query.getColumnIndex("TITLE");
    std::vector<TDeskRow> rows;
    while (query.executeStep()) {
        if (!query.getColumn(titleColumn).isNull())
            rows.push_back(
                {query.getColumn(idColumn).getInt(), text(query.getColumn(titleColumn))});
    }
    FDeskQuery = std::move(rows);
}

const std::vector<TDeskRow>& TDataModule4::DeskRows() const {
    static const std::vector<TDeskRow> none;
    return FDeskQuery ? *FDeskQuery : none;
}

std::optional<TDeskRow> TDataModule4::FindDeskRow(const QString& title) const {
    for (const TDeskRow& row : DeskRows()) {
        if (row.TITLE == title)
            return row;
    }
    return std::nullopt;
}

QByteArray TDataModule4::DeskImage(const TDeskRow& row) {
    SQLite::Statement query(*FDConnection1, kDeskImage);
    query.bind(":id", row.ID);
    if (!query.executeStep())
        return {};
    return blobBytes(query.getColumn(0));
}

void TDataModule4::CloseQuery() {
    FDeskQuery.reset();
}

bool TDataModule4::IndexesMissing() {
    return FDConnection1->execAndGet(kIndexCount).getInt() < int(kIndexes.size());
}

bool TDataModule4::CreateIndexes() {
    CloseQuery();
    try {
        SQLite::Transaction transaction(*FDConnection1);
        for (const char* index : kIndexes)
            FDConnection1->exec(index);
        transaction.commit();
        return true;
    } catch (const SQLite::Exception&) {
        // A file that cannot be written (read-only, moved away) is still read, only slower.
        return false;
    }
}

void TDataModule4::DeleteTitle(const QString& title) {
    RequireWritable();
    CloseQuery();
    withStoreErrors(FPath, [&] {
        SQLite::Transaction transaction(*FDConnection1);
        deleteReadingStateOf(*FDConnection1, title);
        SQLite::Statement statement(*FDConnection1, kDeleteTitle);
        statement.bind(":title", utf8(title));
        statement.exec();
        // Without incremental auto-vacuum this does nothing.
        FDConnection1->exec(kReturnFreePages);
        transaction.commit();
    });
}

std::vector<TTitleProgress> TDataModule4::ReadingProgress() {
    try {
        return readingProgress(*FDConnection1);
    } catch (const SQLite::Exception&) {
        // The desk shows no progress rather than no titles.
        return {};
    }
}

qint64 TDataModule4::CountPages() {
    CloseQuery();
    return countPages(*FDConnection1);
}

qint64 TDataModule4::MaxId() {
    CloseQuery();
    return maxId(*FDConnection1);
}

qint64 TDataModule4::MaxTitleId() {
    CloseQuery();
    return maxTitleId(*FDConnection1);
}

std::unique_ptr<TPageInsert> TDataModule4::BeginInsert() {
    RequireWritable();
    CloseQuery();
    return std::make_unique<TPageInsert>(*FDConnection1);
}
