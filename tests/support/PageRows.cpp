// Writes page rows in the stored format straight into a database file, and reads them back.
#include "tests/support/PageRows.h"

#include "tests/support/Bytes.h"

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace {

// "if not exists" keeps the rows of an existing file.
SQLite::Database openWithTables(const QString& path) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("create table if not exists pdfdatabase (ID integer not null primary key,"
            " PAGE_ID integer not null, IMAGE blob, TITLE_ID integer not null,"
            " TITLE varchar(50) not null, SUBIMAGE integer not null)");
    db.exec("create table if not exists settings (pass varchar(20))");
    return db;
}

void insertRow(SQLite::Database& db, const TPageRow& row) {
    SQLite::Statement insert(db, "insert into pdfdatabase (id, page_id, image, title_id, title,"
                                 " subimage) values (?, ?, ?, ?, ?, ?)");
    insert.bind(1, row.ID);
    insert.bind(2, row.PAGE_ID);
    // IMAGE is bound as a blob of exactly its byte count.
    insert.bind(3, row.IMAGE.constData(), int(row.IMAGE.size()));
    insert.bind(4, row.TITLE_ID);
    insert.bind(5, row.TITLE.toStdString());
    insert.bind(6, row.SUBIMAGE);
    insert.exec();
}

} // namespace

QImage makePage(int width, int height, QColor colour, int number) {
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(colour);
    // Nothing is drawn for number 0 or for a page smaller than 8 x 8, so the page stays one
    // colour.
    if (number > 0 && width >= 8 && height >= 8) {
        QPainter painter(&page);
        painter.drawText(page.rect(), Qt::AlignCenter, QString::number(number));
    }
    return page;
}

QImage noisyPage(int width, int height, quint32 seed) {
    QImage page(width, height, QImage::Format_RGB32);
    // The same seed gives the same image; each pixel's alpha is forced opaque.
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            page.setPixel(x, y, random.generate() | 0xff000000u);
    return page;
}

QByteArray storedPageBytes(const QImage& page) {
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "BMP");
    // zlibLevel9 throws when zlib fails.
    return zlibLevel9(bmp);
}

int appendTitle(const QString& databasePath, const QString& title,
                const std::vector<TFixturePage>& pages) {
    SQLite::Database db = openWithTables(databasePath);
    // Both max queries and the inserts run in one transaction. If anything throws before the
    // commit, the Transaction's destructor rolls it all back.
    SQLite::Transaction transaction(db);
    // coalesce gives 0 for an empty table, so a first title gets ID 1 and TITLE_ID 1. With IDs up
    // to 7 and TITLE_ID up to 2, the new rows start at ID 8 with TITLE_ID 3.
    const int firstId = db.execAndGet("select coalesce(max(id), 0) from pdfdatabase").getInt() + 1;
    const int titleId =
        db.execAndGet("select coalesce(max(title_id), 0) from pdfdatabase").getInt() + 1;
    for (int i = 0; i < int(pages.size()); ++i)
        insertRow(db, {firstId + i, i + 1, storedPageBytes(pages[size_t(i)].Image), titleId, title,
                       pages[size_t(i)].SubImage});
    transaction.commit();
    return titleId;
}

int appendTitle(const QString& databasePath, const QString& title, int pageCount) {
    std::vector<TFixturePage> pages;
    // Pages are numbered from 1 in their order.
    for (int i = 1; i <= pageCount; ++i)
        pages.push_back({makePage(60, 80, Qt::white, i), 0});
    return appendTitle(databasePath, title, pages);
}

void appendRawRow(const QString& databasePath, const TPageRow& row) {
    SQLite::Database db = openWithTables(databasePath);
    // IDs are not checked: a duplicate ID breaks the primary key and the insert throws.
    insertRow(db, row);
}

std::vector<TPageRow> storedRows(const QString& databasePath) {
    SQLite::Database db(databasePath.toStdString());
    SQLite::Statement query(
        db, "select id, page_id, image, title_id, title, subimage from pdfdatabase order by id");
    std::vector<TPageRow> rows;
    while (query.executeStep()) {
        const SQLite::Column image = query.getColumn(2);
        rows.push_back({query.getColumn(0).getInt(), query.getColumn(1).getInt(),
                        QByteArray(static_cast<const char*>(image.getBlob()), image.getBytes()),
                        query.getColumn(3).getInt(),
                        QString::fromUtf8(query.getColumn(4).getText()),
                        query.getColumn(5).getInt()});
    }
    return rows;
}
