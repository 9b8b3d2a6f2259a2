// Cost of sharp PDF pages in the import: render time per page and stored size per page, plain
// (no anti-aliasing, logical dpi, as pages were rendered before) next to the import's settings
// (anti-aliased at the physical pixel density) on this screen and on a screen of ratio 2, for the
// same text and image PDFs.
#include "bench/Bench.h"

#include "gs/GS_Converter.h"
#include "import/PageRendering.h"
#include "store/PageImage.h"
#include "tests/support/GsFixtures.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>

#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Number of pages each PostScript program emits; Measure divides by the page count the converter
// reports, not by these constants.
constexpr int kTextPages = 8;
constexpr int kImagePages = 4;

// A5 pages of body text, as in a novel.
QByteArray TextProgram() {
    QByteArray program = "%!PS\n/Times-Roman findfont 10 scalefont setfont\n";
    for (int page = 1; page <= kTextPages; ++page) {
        program += "<< /PageSize [420 595] >> setpagedevice\n";
        // The 48 baselines step down 11 points from 560, so the last one sits at 560 - 47 * 11 =
        // 43, still inside the 595-point A5 height.
        for (int line = 0; line < 48; ++line)
            program += QStringLiteral("40 %1 moveto (Line %2 of page %3: the quick brown fox jumps "
                                      "over the lazy dog again.) show\n")
                           .arg(560 - line * 11)
                           .arg(line)
                           .arg(page)
                           .toLatin1();
        program += "showpage\n";
    }
    return program;
}

// A5 pages that are each one scanned picture: soft gradients with grain, as a scan has.
QByteArray ImageProgram() {
    constexpr int kWidth = 420;
    constexpr int kHeight = 595;
    QByteArray hex;
    // Six hex digits per pixel (three channels, two digits each) plus one newline per row: 420 *
    // 595 * 6 + 595 = 1,499,995 bytes.
    hex.reserve(kWidth * kHeight * 6 + kHeight);
    // A fixed seed makes the grain identical on every run, so stored sizes can be compared between
    // runs.
    QRandomGenerator grain(17);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int noise = int(grain.bounded(24));
            // Red rises across the page, green rises down it and blue follows the diagonal from a
            // base of 100; the same 0..23 grain is added to all three channels.
            const int rgb[3] = {(x * 200 / kWidth + noise) % 256, (y * 180 / kHeight + noise) % 256,
                                ((x + y) * 120 / (kWidth + kHeight) + 100 + noise) % 256};
            for (int value : rgb)
                hex += QByteArray::number(value, 16).rightJustified(2, '0');
        }
        // ASCIIHexDecode skips whitespace, so the row breaks only keep the lines short.
        hex += '\n';
    }
    QByteArray program = "%!PS\n";
    for (int page = 1; page <= kImagePages; ++page) {
        program += "<< /PageSize [420 595] >> setpagedevice\n";
        // Scaling to 420 x 595 stretches the unit-square image over the whole page; the matrix
        // with -height and offset height puts the first data row at the top; 8 bits per component,
        // one data source (false), three components.
        program += QStringLiteral("420 595 scale %1 %2 8 [%1 0 0 -%2 0 %2] currentfile "
                                  "/ASCIIHexDecode filter false 3 colorimage\n")
                       .arg(kWidth)
                       .arg(kHeight)
                       .toLatin1();
        // The same hex data is reused on every page; '>' is the end-of-data mark for
        // ASCIIHexDecode.
        program += hex + ">\nshowpage\n";
    }
    return program;
}

struct TPageCost {
    double MsPerPage = 0;
    double KiBPerPage = 0;
};

// Best of two renderings (the machine is shared); stored size of the pages of the last one.
TPageCost Measure(const QString& pdf, const std::function<void(TGSParams&)>& settings) {
    TPageCost cost;
    for (int run = 0; run < 2; ++run) {
        // Each run uses a new converter, so the second rendering cannot reuse anything the first
        // one left behind.
        TGS_PdfConverter converter;
        settings(*converter.Params);
        QElapsedTimer timer;
        // Only the conversion is timed; encoding the bitmaps below falls outside the timed span.
        timer.start();
        converter.ToPdf(QStringList{pdf}, QString(), false);
        const int pages = converter.GSDisplay->PageCount();
        // A conversion that yields no pages returns an all-zero cost instead of dividing by zero.
        if (pages == 0)
            return {};
        // Time per page, e.g. 240 ms for 8 pages gives 30 ms/page.
        const double ms = double(timer.nsecsElapsed()) / 1e6 / pages;
        cost.MsPerPage = run == 0 ? ms : std::min(cost.MsPerPage, ms);
        qint64 bytes = 0;
        for (int i = 0; i < pages; ++i)
            bytes += encodePageImage(converter.GSDisplay->GetPage(i)->Bitmap()).size();
        cost.KiBPerPage = double(bytes) / 1024 / pages;
    }
    return cost;
}

void ReportDocument(const QString& name, const QString& pdf) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Logical dpi rounded to a whole number, e.g. 96.
    const int logical = int(std::lround(screen->logicalDotsPerInchY()));
    // Floor setting: the display device at logical dpi, with every other parameter left at the
    // converter's defaults.
    const TPageCost plain = Measure(pdf, [logical](TGSParams& p) {
        p.Device = QStringLiteral("display");
        p.DDpi = logical;
    });
    const TPageCost sharp =
        Measure(pdf, [screen](TGSParams& p) { setStoredPageRendering(p, screen); });
    // The import's settings, but at twice the physical density, standing in for a screen of ratio
    // 2.
    const TPageCost dense = Measure(pdf, [screen](TGSParams& p) {
        setStoredPageRendering(p, screen);
        p.DDpi = 2 * physicalPixelDensity(screen);
    });
    // Only %1 is filled here, with the document name; each setting fills %2 with its dpi, e.g.
    // "text PDF, 96 dpi".
    const QString at = QStringLiteral("%1, %2 dpi").arg(name);
    const int physical = physicalPixelDensity(screen);
    // The plain setting has to stay first: the ratio line below is skipped only for the front
    // entry.
    const std::vector<std::pair<QString, TPageCost>> settings{
        {at.arg(logical) + QStringLiteral(", plain (floor)"), plain},
        {at.arg(physical) + QStringLiteral(", anti-aliased"), sharp},
        {at.arg(2 * physical) + QStringLiteral(", anti-aliased"), dense}};
    // Pointers to members let one loop print both figures from each TPageCost.
    const std::vector<std::tuple<QString, QString, double TPageCost::*>> figures{
        {QStringLiteral("render"), QStringLiteral("ms/page"), &TPageCost::MsPerPage},
        {QStringLiteral("stored"), QStringLiteral("KiB/page"), &TPageCost::KiBPerPage}};
    using kivaro::bench::report;
    // The outer loop runs over figures, so every render line prints before any stored-size line.
    for (const auto& [figure, unit, field] : figures) {
        for (const auto& [label, cost] : settings) {
            report(label + QStringLiteral(": ") + figure, cost.*field, unit);
            // Comparing addresses skips the ratio of the floor to itself; e.g. 45 ms against a 15
            // ms floor prints 3x.
            if (&cost != &settings.front().second)
                report(QStringLiteral("  ratio to the floor"), cost.*field / plain.*field,
                       QStringLiteral("x"));
        }
    }
}

} // namespace

KIVARO_BENCHMARK(pdf_import_page_sharpness) {
    // The temporary directory and the PDFs in it are removed when dir goes out of scope.
    const QTemporaryDir dir;
    const QString text = gsfixtures::MakePdfFromProgram(dir.path(), "text", TextProgram());
    const QString image = gsfixtures::MakePdfFromProgram(dir.path(), "image", ImageProgram());
    // An empty path means the fixture could not build that PDF; the benchmark then warns and
    // reports nothing at all.
    if (text.isEmpty() || image.isEmpty()) {
        qWarning("pdf_import_page_sharpness: could not make the PDFs (is Ghostscript installed?)");
        return;
    }
    ReportDocument(QStringLiteral("text PDF"), text);
    ReportDocument(QStringLiteral("image PDF"), image);
}
