// TZipSource: ZIP archives of page images (.zip, and .cbz comic book archives).
#pragma once

#include "import/PageSource.h"

class TZipSource final : public TPageSource {
public:
    bool Recognises(const QString& fileName) const override;
    QStringList FilterPatterns() const override;
    TSourceManners Manners() const override;
    // Every entry name in central-directory order; raises when the archive cannot be read.
    std::optional<QStringList> Entries(const QString& fileName) const override;
    // The first entry when it is a page image; raises when it cannot be decoded.
    TSourcePreview Preview(const QString& fileName) const override;
    std::unique_ptr<TPageProduction> Prepare(const TImportRequest& request) const override;
};
