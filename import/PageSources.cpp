// The list of page sources and what is read from it.
#include "import/PageSources.h"

#include "import/ArchiveSource.h"
#include "import/FolderSource.h"
#include "import/PageSource.h"
#include "import/PdfSource.h"
#include "import/ZipSource.h"

#include <QStringList>

namespace {

// The order decides three things: recognisingSource takes the first match, sourceFor falls back to
// the first entry, and importFileFilter lists the patterns in this order.
std::vector<std::unique_ptr<TPageSource>> registeredSources() {
    std::vector<std::unique_ptr<TPageSource>> sources;
    sources.push_back(std::make_unique<TPdfSource>());
    sources.push_back(std::make_unique<TZipSource>());
    sources.push_back(std::make_unique<TArchiveSource>());
    sources.push_back(std::make_unique<TFolderSource>());
    return sources;
}

} // namespace

const std::vector<std::unique_ptr<TPageSource>>& pageSources() {
    // A function-local static, built on the first call and kept until the program ends.
    static const std::vector<std::unique_ptr<TPageSource>> sources = registeredSources();
    return sources;
}

const TPageSource* recognisingSource(const QString& fileName) {
    for (const std::unique_ptr<TPageSource>& source : pageSources()) {
        if (source->Recognises(fileName))
            return source.get();
    }
    return nullptr;
}

const TPageSource& sourceFor(const QString& fileName) {
    const TPageSource* source = recognisingSource(fileName);
    // A file no source recognises still gets a source, the PDF one at the front, rather than null.
    return source ? *source : *pageSources().front();
}

bool isImportableFileName(const QString& fileName) {
    return recognisingSource(fileName) != nullptr;
}

QString importFileFilter() {
    QStringList names;
    QStringList patterns;
    for (const std::unique_ptr<TPageSource>& source : pageSources()) {
        for (const QString& pattern : source->FilterPatterns()) {
            // The name is the text after the first dot: "*.PDF" gives "PDF"; a pattern without a
            // dot gives the whole pattern, since indexOf returns -1.
            names << pattern.mid(pattern.indexOf(QLatin1Char('.')) + 1);
            patterns << pattern;
        }
    }
    // The names are joined by comma and space, the patterns by one space, e.g. "PDF, ZIP (*.PDF
    // *.ZIP)".
    return QStringLiteral("%1 (%2)").arg(names.join(QStringLiteral(", ")), patterns.join(u' '));
}
