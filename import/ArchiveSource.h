// TArchiveSource: RAR, 7z and tar archives of page images (.rar/.cbr, .7z/.cb7, .tar/.cbt).
#pragma once

#include "import/ImportJob.h"
#include "import/PageSource.h"

class TArchiveSource final : public TPageSource {
public:
    bool Recognises(const QString& fileName) const override;
    QStringList FilterPatterns() const override;
    TSourceManners Manners() const override;
    // The first page image in natural order; raises when it cannot be read or decoded.
    TSourcePreview Preview(const QString& fileName) const override;
    std::unique_ptr<TPageProduction> Prepare(const TImportRequest& request) const override;
};

// Unpacks the archive's page images into the scratch folder under names of their own and hands
// them to the title writer in natural order of their paths; the caller commits. Each picture's
// size is read from the start of its entry before the rest is unpacked, and bounds it.
TImportResult importArchivePages(const QString& fileName, const QString& scratch,
                                 TTitleWriter& writer, const TImportEvents& events);
