// Ghostscript binding figures: a 50-page PDF rendered by the display device at 96 dpi, next to
// the gs command rendering the same file to a bitmap device.
#include "bench/Bench.h"

#include "gs/GS_Converter.h"
#include "tests/support/GsFixtures.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Both the display run and the gs command are checked and rated against this count, so the program
// below must end exactly this many pages with showpage.
constexpr int kPages = 50;

// A4 pages with text and shapes, so that rendering does some real work.
QByteArray PageProgram() {
    QByteArray program = "%!PS\n/Helvetica findfont 14 scalefont setfont\n";
    for (int page = 1; page <= kPages; ++page) {
        program += "<< /PageSize [595 842] >> setpagedevice\n";
        program += "0.9 0.9 1 setrgbcolor 40 40 515 762 rectfill\n";
        // Forty lines per page, their baselines stepping down 18 points from 780, so the last sits
        // at 78, inside the shaded rectangle that spans 40 to 802.
        for (int line = 0; line < 40; ++line)
            program += QStringLiteral("0 0 0 setrgbcolor 60 %1 moveto (Page %2, line %3: the "
                                      "quick brown fox jumps over the lazy dog) show\n")
                           .arg(780 - line * 18)
                           .arg(page)
                           .arg(line)
                           .toLatin1();
        program += "1 0 0 setrgbcolor 300 300 120 0 360 arc fill showpage\n";
    }
    return program;
}

} // namespace

// Best of three runs each: the machine is shared, and the best run shows the cost itself.
KIVARO_BENCHMARK(gs_render_50_pages) {
    const QTemporaryDir dir;
    const QString pdf =
        gsfixtures::MakePdfFromProgram(dir.path(), QStringLiteral("pages"), PageProgram());
    if (pdf.isEmpty()) {
        qWarning("gs_render_50_pages: could not make the PDF (is Ghostscript installed?)");
        return;
    }

    constexpr int kRuns = 3;
    // Both rates start at 0 so the first run always sets them; the higher pages per second wins,
    // and that is the fastest run.
    double bindingBest = 0;
    double commandBest = 0;
    qint64 bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        TGS_PdfConverter converter;
        converter.Params->Device = QStringLiteral("display");
        converter.Params->DDpi = 96;
        const bool ok = converter.ToPdf(pdf, QString(), false);
        // The time covers building and configuring the converter as well as the rendering itself.
        const double seconds = timer.nsecsElapsed() / 1e9;
        const int pages = converter.GSDisplay->PageCount();
        // A failed or short display run returns before any report, so not even the command figures
        // are printed.
        if (!ok || pages != kPages) {
            qWarning("gs_render_50_pages: display run gave %d pages", pages);
            return;
        }
        bindingBest = std::max(bindingBest, pages / seconds);
        // Reset on each run, so the reported size counts only the pages of the last run; at 96 dpi
        // an A4 page is about 794 x 1123 pixels.
        bytes = 0;
        for (int i = 0; i < pages; ++i)
            bytes += converter.GSDisplay->GetPage(i)->Bitmap().sizeInBytes();

        timer.restart();
        // Output to /dev/null leaves writing a file out of the command's time; a run that RunGs
        // reports as failed leaves commandBest as it was, and 0 if no run succeeds.
        if (gsfixtures::RunGs({QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"),
                               QStringLiteral("-dBATCH"), QStringLiteral("-sDEVICE=bmp16m"),
                               QStringLiteral("-r96"), QStringLiteral("-sOutputFile=/dev/null"),
                               pdf}))
            commandBest = std::max(commandBest, kPages / (timer.nsecsElapsed() / 1e9));
    }

    kivaro::bench::report(QStringLiteral("display device, 96 dpi"), bindingBest,
                          QStringLiteral("pages/s"));
    kivaro::bench::report(QStringLiteral("gs command, bmp16m to /dev/null, 96 dpi"), commandBest,
                          QStringLiteral("pages/s"));
    kivaro::bench::report(QStringLiteral("page images held after one run"), bytes / 1048576.0,
                          QStringLiteral("MiB"));
}
