// The title writer: the pages of one new title numbered, compressed in page order by a bounded set
// of encoders and written as rows in one transaction, for every page source alike.
#pragma once

#include "import/ImportRules.h"
#include "import/PageEncoder.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class TTitleInsert;

class TTitleWriter {
public:
    // Receives the number of pages written so far, after each row.
    using TProgress = std::function<void(int stored)>;

    // Opens a connection of its own to the database file (a read-only file is refused here). The
    // write lock is taken, and the title numbered, when the first page comes: a file that gives no
    // page never locks the database. Used on one thread only, from here to the writer's end.
    TTitleWriter(const QString& databasePath, QString title, bool cover, TProgress progress = {});
    // Waits for the encoders still running; without Commit nothing is written.
    ~TTitleWriter();
    TTitleWriter(const TTitleWriter&) = delete;
    TTitleWriter& operator=(const TTitleWriter&) = delete;

    // The next page as a bitmap; the writer lets go of it once its row is written.
    void AddPage(const QImage& page);
    // The next page from an image file, decoded on this thread.
    void AddPicture(const QString& fileName);
    // Writes the pages still being compressed and commits; without pages nothing happens.
    void Commit();

    int PagesAdded() const { return FAdded; }
    // Size of page 1 in pixels; empty before the first page.
    QSize FirstPageSize() const { return FFirstPageSize; }

private:
    void Add(std::unique_ptr<TMyThread> encoder, QSize size);
    void Store(int index, const QByteArray& stream);

    std::unique_ptr<TTitleInsert> FInsert;
    TTitleNumbers FNumbers;
    QString FTitle;
    bool FCover;
    TProgress FProgress;
    // SUBIMAGE of each page added and not yet written, oldest first.
    std::deque<qint32> FSubImages;
    QSize FFirstPageSize;
    int FAdded = 0;
    int FStored = 0;
    // Last, so that the encoders are waited for before the transaction rolls back.
    TEncoderQueue FEncoders;
};
