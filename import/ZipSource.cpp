// ZIP archives: the entry list and first picture for the dialog, extraction into the scratch
// folder and every page image entry stored in the archive's order.
#include "import/ZipSource.h"

#include "import/ImportRules.h"
#include "import/PageEncoder.h"
#include "import/ScratchFolder.h"
#include "import/ZipArchive.h"
#include "store/PageImage.h"

#include <QFileInfo>

namespace {

// The extraction bar shows the part of the current entry written, in percent.
constexpr int kExtractionBarMaximum = 100;

class TZipProduction final : public TPageProduction {
public:
    TZipProduction(const TImportRequest& request)
        : FFileName(request.FileName)
        , FEntries(request.Entries) {}
    TImportResult Produce(TTitleWriter& writer, const TImportEvents& events) override {
        const TImportFolder folder;
        return importZipPages(FFileName, FEntries, folder.Path(), writer, events);
    }

private:
    QString FFileName;
    QStringList FEntries;
};

} // namespace

bool TZipSource::Recognises(const QString& fileName) const {
    return isZipArchiveName(fileName);
}

QStringList TZipSource::FilterPatterns() const {
    return {QStringLiteral("*.ZIP"), QStringLiteral("*.CBZ")};
}

TSourceManners TZipSource::Manners() const {
    return {.RenderedMaximum = kExtractionBarMaximum,
            .UsesEntries = true,
            .RebuildsTitleList = true,
            .DocumentDialog = false};
}

std::optional<QStringList> TZipSource::Entries(const QString& fileName) const {
    return TZipArchive(fileName).EntryNames();
}

TSourcePreview TZipSource::Preview(const QString& fileName) const {
    const TZipArchive archive(fileName);
    const QStringList names = archive.EntryNames();
    if (names.isEmpty() || !isPageImageName(names.constFirst()))
        return {};
    // The header first: an entry that is no picture, or too large a one, is never read whole.
    const QSize declared = checkedEntryPictureSize(archive, 0, names.constFirst(), fileName);
    allowLargePictures();
    QImage picture;
    if (!picture.loadFromData(
            archive.ReadEntry(0, pictureUnpackBound(declared, pageImageFormat(names.constFirst())) +
                                     QFileInfo(fileName).size())))
        throw EPictureDecodeError(QStringLiteral("The first picture \"%1\" of the archive %2 "
                                                 "cannot be decoded")
                                      .arg(names.constFirst(), fileName)
                                      .toStdString());
    return {picture, false};
}

std::unique_ptr<TPageProduction> TZipSource::Prepare(const TImportRequest& request) const {
    return std::make_unique<TZipProduction>(request);
}
