// A new title's rows on a connection of its own, with another program's lock and a full disk told
// in words.
#include "store/TitleInsert.h"

#include "store/PageStore.h"

#include <optional>

struct TTitleInsert::TConnection {
    explicit TConnection(const QString& path)
        : Db(openStoreConnection(path)) {}
    SQLite::Database Db;
    std::optional<TPageInsert> Insert;
};

TTitleInsert::TTitleInsert(const QString& databasePath)
    : FPath(databasePath)
    , FConnection(withStoreErrors(databasePath,
                                  [&] { return std::make_unique<TConnection>(databasePath); })) {}

TTitleInsert::~TTitleInsert() = default;

TTitleMaxima TTitleInsert::Begin(const QString& title) {
    return withStoreErrors(FPath, [&] {
        FConnection->Insert.emplace(FConnection->Db);
        SQLite::Database& db = FConnection->Db;
        // The window's check saw only its own list: another instance or program may have
        // written the title since.
        if (titleExists(db, title)) {
            FConnection->Insert.reset();
            throw ETitleTakenError(
                QStringLiteral("The title \"%1\" exists already").arg(title).toStdString());
        }
        return TTitleMaxima{countPages(db), maxId(db), maxTitleId(db)};
    });
}

bool TTitleInsert::Begun() const {
    return FConnection->Insert.has_value();
}

// The insert tells its own failures in words.
void TTitleInsert::Add(const TPageRow& row) {
    FConnection->Insert->Add(row);
}

void TTitleInsert::Commit() {
    if (Begun())
        FConnection->Insert->Commit();
}
