// TPdfSource: PDF files, rendered page by page by Ghostscript.
#pragma once

#include "import/PageSource.h"

class TPdfSource final : public TPageSource {
public:
    bool Recognises(const QString& fileName) const override;
    QStringList FilterPatterns() const override;
    TSourceManners Manners() const override;
    // Page 1 rendered small; empty when Ghostscript is missing or renders no page.
    TSourcePreview Preview(const QString& fileName) const override;
    std::unique_ptr<TPageProduction> Prepare(const TImportRequest& request) const override;
};
