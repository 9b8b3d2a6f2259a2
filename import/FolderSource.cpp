// Folders of page images: every file below the folder, by its path relative to it.
#include "import/FolderSource.h"

#include "import/ImportRules.h"
#include "import/PageEncoder.h"
#include "import/TitleWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <functional>

namespace {

// Calls `found` with each file's path relative to the folder until it returns false. Links to
// folders are not followed, so a link cannot lead the walk in a circle or out of the folder;
// hidden files and folders (a viewer's ".thumbnails", another system's "._1.jpg") are no pages.
void eachFile(const QString& folder, const std::function<bool(const QString&)>& found) {
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (!found(root.relativeFilePath(it.next())))
            return;
    }
}

QStringList pagesOf(const QString& folder, QStringList* others = nullptr) {
    QStringList pages;
    eachFile(folder, [&](const QString& path) {
        if (isPageImageName(path))
            pages << path;
        else if (others)
            *others << path;
        return true;
    });
    return naturalPageOrder(pages);
}

class TFolderProduction final : public TPageProduction {
public:
    explicit TFolderProduction(const TImportRequest& request)
        : FFolder(request.FileName) {}
    TImportResult Produce(TTitleWriter& writer, const TImportEvents& events) override {
        return importFolderPages(FFolder, writer, events);
    }

private:
    QString FFolder;
};

} // namespace

TImportResult importFolderPages(const QString& folder, TTitleWriter& writer,
                                const TImportEvents& events) {
    QStringList others;
    const QStringList pages = pagesOf(folder, &others);
    reportEvent(events.Total, int(pages.size()));
    const QDir root(folder);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        stopWhenCancelled(events);
        // The page in hand is counted as it is read; it may be stored before the call returns.
        reportEvent(events.Rendered, int(i + 1));
        writer.AddPicture(root.filePath(pages[i]));
    }
    stopWhenCancelled(events);
    return {writer.PagesAdded(), writer.FirstPageSize(), pages.isEmpty(),
            skippedEntries(naturalPageOrder(others))};
}

bool TFolderSource::Recognises(const QString& fileName) const {
    if (!QFileInfo(fileName).isDir())
        return false;
    bool holdsPage = false;
    eachFile(fileName, [&holdsPage](const QString& path) {
        holdsPage = isPageImageName(path);
        return !holdsPage;
    });
    return holdsPage;
}

QStringList TFolderSource::FilterPatterns() const {
    return {};
}

TSourceManners TFolderSource::Manners() const {
    return {.RenderedMaximum = 0,
            .UsesEntries = false,
            .RebuildsTitleList = false,
            .DocumentDialog = false};
}

TSourcePreview TFolderSource::Preview(const QString& fileName) const {
    const QStringList pages = pagesOf(fileName);
    if (pages.isEmpty())
        return {};
    return {readPagePicture(QDir(fileName).filePath(pages.constFirst())), false};
}

std::unique_ptr<TPageProduction> TFolderSource::Prepare(const TImportRequest& request) const {
    return std::make_unique<TFolderProduction>(request);
}
