// PDF import end to end (File → Open of a 50-page PDF, rows written), pages per second and the
// process's peak memory; run it alone ("kivaro-bench pdf_import_50_pages") for a clean peak.
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "bench/Bench.h"
#include "import/ImportDialog.h"
#include "store/PageStore.h"
#include "tests/support/TempHome.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

namespace {

double peakMemoryMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

QString writeBook(const QString& folder, int pages) {
    const QString source = folder + QStringLiteral("/book.ps");
    QFile ps(source);
    ps.open(QIODevice::WriteOnly);
    ps.write(QStringLiteral("%!PS\n/Times-Roman findfont 11 scalefont setfont\n"
                            "1 1 %1 { /n exch def 0 1 60 { 72 exch 12 mul 40 add moveto "
                            "(The quick brown fox jumps over the lazy dog, page ) show n 4 string "
                            "cvs show } for 0.2 0.4 0.8 setrgbcolor 72 720 200 40 rectfill "
                            "0 setgray showpage } for\n")
                 .arg(pages)
                 .toLatin1());
    ps.close();
    const QString pdf = folder + QStringLiteral("/book.pdf");
    QProcess::execute(QStringLiteral("gs"), {"-q", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                                             "-sOutputFile=" + pdf, source});
    return pdf;
}

} // namespace

KIVARO_BENCHMARK(pdf_import_50_pages) {
    TempHome home;
    const QString pdf = writeBook(home.path(), 50);
    DataModule4 = std::make_unique<TDataModule4>();
    auto windows = std::make_unique<TWindows>(QString());
    const double before = peakMemoryMiB();

    QTimer::singleShot(0, [pdf] {
        OKRightDlg->SetFileName(pdf);
        OKRightDlg->Edit1->setText(QStringLiteral("Book"));
        OKRightDlg->CheckBox1->setChecked(false);
        OKRightDlg->OKBtn->click();
    });
    QElapsedTimer clock;
    clock.start();
    Form1->Open->trigger();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    kivaro::bench::report(QStringLiteral("PDF import, 50 pages, end to end (incl. preview)"),
                          50 / seconds, QStringLiteral("pages/s"));
    kivaro::bench::report(QStringLiteral("peak memory before the import"), before,
                          QStringLiteral("MiB"));
    kivaro::bench::report(QStringLiteral("peak memory after the import"), peakMemoryMiB(),
                          QStringLiteral("MiB"));
    kivaro::bench::report(QStringLiteral("pages stored"), DataModule4->CountPages(),
                          QStringLiteral("rows"));
    windows.reset();
    DataModule4.reset();
}
