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

struct TUnpackedPages {
    // The pictures' files in the folder, in natural order of their entries' paths.
    QStringList Files;
    // Their entries' names, in the same order.
    QStringList Names;
    // Entries that give no page, folders left out, in the archive's order.
    QList<TSkippedEntry> Skipped;
};

// Unpacks the archive's page images into the folder under names of their own (the entries'
// names never become paths). Each picture's size is read from the start of its entry before the
// rest is unpacked, and bounds it; what the headers declare must fit on the disk first. Raises,
// naming the entry, when the archive is damaged; asks events.Cancelled between entries.
TUnpackedPages unpackArchivePages(const QString& fileName, const QString& folder,
                                  const TImportEvents& events);

// Unpacks the archive's page images into the scratch folder and hands them to the title writer
// in natural order of their paths; the caller commits.
TImportResult importArchivePages(const QString& fileName, const QString& scratch,
                                 TTitleWriter& writer, const TImportEvents& events);
