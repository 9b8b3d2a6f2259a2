// The title writer: numbering, ordered encoding and the one-transaction insert of a new title.
#include "import/TitleWriter.h"

#include "store/TitleInsert.h"

// The encoder queue is built last among the members, and its callback stores each finished stream
// through Store, which receives the page's zero-based index and its compressed bytes.
TTitleWriter::TTitleWriter(const QString& databasePath, QString title, bool cover,
                           TProgress progress)
    : FInsert(std::make_unique<TTitleInsert>(databasePath))
    , FTitle(std::move(title))
    , FCover(cover)
    , FProgress(std::move(progress))
    , FEncoders([this](int index, const QByteArray& stream) { Store(index, stream); }) {}

TTitleWriter::~TTitleWriter() = default;

void TTitleWriter::AddPage(const QImage& page) {
    // The label names the page by its one-based number: with two pages already added, the label
    // reads "Page 3 of" the title.
    checkPageSize(page.size(), QStringLiteral("Page %1 of \"%2\"").arg(FAdded + 1).arg(FTitle));
    Add(std::make_unique<TMyThread>(page), page.size());
}

void TTitleWriter::AddPicture(const QString& fileName) {
    QRect rect;
    // The encoder's constructor receives rect by reference, and its size is read only after the
    // encoder is made.
    auto encoder = std::make_unique<TMyThread>(fileName, rect);
    Add(std::move(encoder), rect.size());
}

void TTitleWriter::Add(std::unique_ptr<TMyThread> encoder, QSize size) {
    if (!FInsert->Begun())
        FNumbers = newTitleNumbers(FInsert->Begin(FTitle));
    if (FAdded == 0)
        FFirstPageSize = size;
    // SUBIMAGE values queue in the order pages are added, and Store takes them from the front, so
    // it must be called in page order.
    FSubImages.push_back(subImageValue(size, FAdded, FCover));
    ++FAdded;
    FEncoders.Add(std::move(encoder));
}

void TTitleWriter::Store(int index, const QByteArray& stream) {
    FInsert->Add({pageRowId(FNumbers.IdNum, index), index + 1, stream, FNumbers.TitleId, FTitle,
                  FSubImages.front()});
    FSubImages.pop_front();
    ++FStored;
    if (FProgress)
        FProgress(FStored);
}

void TTitleWriter::Commit() {
    // The encoders finish and store their rows before the commit, so no page added is left out of
    // the transaction.
    FEncoders.Finish();
    FInsert->Commit();
}
