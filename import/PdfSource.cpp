// PDF files: the preview and the import through Kivaro's own Ghostscript binding.
#include "import/PdfSource.h"

#include "import/ImportRules.h"
#include "import/PageRendering.h"

#include "gs/GS_Converter.h"

namespace {

// Enough to recognise the first page in a 161 x 217 box.
constexpr int kPreviewDpi = 24;

class TPdfProduction final : public TPageProduction {
public:
    TPdfProduction(const TImportRequest& request)
        : FFileName(request.FileName)
        , FConverter(std::make_unique<TGS_PdfConverter>()) {
        setStoredPageRendering(*FConverter->Params, request.Screen);
        FConverter->UserParams().clear();
    }
    TImportResult Produce(TTitleWriter& writer, const TImportEvents& events) override {
        return importPdfPages(*FConverter, FFileName, writer, events);
    }

private:
    QString FFileName;
    std::unique_ptr<TGS_PdfConverter> FConverter;
};

} // namespace

bool TPdfSource::Recognises(const QString& fileName) const {
    return fileExtension(fileName).toLower() == QLatin1String(".pdf");
}

QStringList TPdfSource::FilterPatterns() const {
    return {QStringLiteral("*.PDF")};
}

TSourceManners TPdfSource::Manners() const {
    return {.RenderedMaximum = 0,
            .UsesEntries = false,
            .RebuildsTitleList = false,
            .DocumentDialog = true};
}

// A preview is a convenience: when Ghostscript is missing or the file renders no page, the box
// simply stays empty, and the import itself reports what is wrong with the file.
TSourcePreview TPdfSource::Preview(const QString& fileName) const {
    TSourcePreview preview{{}, true};
    try {
        TGS_PdfConverter renderer;
        renderer.Params->Device = QStringLiteral("display");
        renderer.Params->DDpi = kPreviewDpi;
        renderer.UserParams() = {QStringLiteral("-dFirstPage=1"), QStringLiteral("-dLastPage=1")};
        renderer.ToPdf(QStringList{fileName}, QString(), false);
        if (renderer.GSDisplay->PageCount() > 0)
            preview.Picture = renderer.GSDisplay->GetPage(0)->Bitmap().copy();
    } catch (const std::exception&) {
    }
    return preview;
}

// A missing or too old Ghostscript library raises here, before anything has changed.
std::unique_ptr<TPageProduction> TPdfSource::Prepare(const TImportRequest& request) const {
    return std::make_unique<TPdfProduction>(request);
}
