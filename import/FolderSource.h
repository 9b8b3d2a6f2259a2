// TFolderSource: a folder of page images, read where they lie; the images of its subfolders too.
#pragma once

#include "import/ImportJob.h"
#include "import/PageSource.h"

// A folder path is the source's when it is a folder that holds a page image at any depth.
class TFolderSource final : public TPageSource {
public:
    bool Recognises(const QString& fileName) const override;
    // A folder is dropped or named, never picked in the file chooser.
    QStringList FilterPatterns() const override;
    TSourceManners Manners() const override;
    // The first page image in natural order.
    TSourcePreview Preview(const QString& fileName) const override;
    std::unique_ptr<TPageProduction> Prepare(const TImportRequest& request) const override;
};

// Hands every page image below the folder to the title writer, in natural order of the paths
// relative to it; the caller commits. Other files are reported as skipped.
TImportResult importFolderPages(const QString& folder, TTitleWriter& writer,
                                const TImportEvents& events);
