// Library scale: opening and reading a 300-page title of scan-sized pages (about 1 GB of rows),
// page turns with read-ahead, jumps, lookups and numbering on that file, and start-up with 2,000
// titles with and without the thumbnail cache. Each figure is printed beside its floor: one
// inflate + decode of the same kind of page, measured in the same run.
#include "bench/Bench.h"

#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "reader/ReaderView.h"
#include "reader/DeskThumbnails.h"
#include "reader/LibraryView.h"
#include "store/PageCache.h"
#include "store/PageImage.h"
#include "store/PageStore.h"
#include "store/TitleFetch.h"
#include "tests/support/TempHome.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QSlider>

#include <algorithm>
#include <vector>

namespace {

using kivaro::bench::percentile;
using kivaro::bench::report;
using kivaro::bench::resetPeakMemory;
using kivaro::bench::statusMiB;
const QString kMs = QStringLiteral("ms");

constexpr int kScanWidth = 2480; // A4 at 300 dpi
constexpr int kScanHeight = 3508;
// The title cycles kDistinctPages stored images over 300 pages; at 2480 x 3508 in RGB888, each
// page is 26,099,520 bytes before compression.
constexpr int kTitlePages = 300;
constexpr int kDistinctPages = 4;

// A scanned photo page: smooth tones with grain, which compresses like a real scan.
QImage photoPage(int number) {
    // Three bytes per pixel, written straight into each scan line as red, green and blue. Grain of
    // 0 to 3 falls on every fourth column only, and number * 20 shifts the red ramp so the
    // distinct pages differ; & 0xff wraps, so x = 2479 on page 4 gives 254 + 80 = 334, stored as
    // 78.
    QImage page(kScanWidth, kScanHeight, QImage::Format_RGB888);
    QRandomGenerator random{quint32(number)};
    for (int y = 0; y < kScanHeight; ++y) {
        uchar* line = page.scanLine(y);
        for (int x = 0; x < kScanWidth; ++x) {
            const int grain = (x & 3) == 0 ? int(random.bounded(4)) : 0;
            line[3 * x] = uchar((x * 255 / kScanWidth + grain + number * 20) & 0xff);
            line[3 * x + 1] = uchar((y * 255 / kScanHeight + grain) & 0xff);
            line[3 * x + 2] = uchar(((x + y) / 30 + grain) & 0xff);
        }
    }
    return page;
}

// A scanned text page: paper, lines of print and a little noise.
QImage textPage(int number) {
    QImage page(kScanWidth, kScanHeight, QImage::Format_RGB888);
    page.fill(QColor(250, 248, 240));
    QPainter painter(&page);
    QFont font(QStringLiteral("Serif"));
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    for (int line = 0; line < 60; ++line)
        painter.drawText(200, 250 + line * 52,
                         QStringLiteral("Page %1, line %2: the quick brown fox jumps over the lazy "
                                        "dog while the reader turns the page.")
                             .arg(number)
                             .arg(line));
    painter.end();
    // Seeded by the page number, so each page gets the same noise in every run.
    QRandomGenerator random{quint32(number)};
    for (int i = 0; i < 40000; ++i)
        page.setPixel(random.bounded(kScanWidth), random.bounded(kScanHeight), qRgb(120, 120, 120));
    return page;
}

double elapsedMs(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

// Writes a title straight into the store in one transaction, cycling a few pre-compressed pages:
// every row is still read and decoded on its own when shown.
void writeTitle(const QString& title, const std::vector<QByteArray>& stored, int pages) {
    // Ids continue after the largest ones already stored, so a second title written to the same
    // store gets fresh page and title ids: after a first title with page ids 1 to 300, the next
    // title starts at 301.
    const qint32 firstId = qint32(DataModule4->MaxId()) + 1;
    const qint32 titleId = qint32(DataModule4->MaxTitleId()) + 1;
    const std::unique_ptr<TPageInsert> insert = DataModule4->BeginInsert();
    // Page numbers are 1-based, and the stored images repeat every stored.size() pages; a single
    // Commit covers all the rows.
    for (int page = 0; page < pages; ++page)
        insert->Add(
            {firstId + page, page + 1, stored[size_t(page) % stored.size()], titleId, title, 0});
    insert->Commit();
}

double floorMs(const std::vector<QByteArray>& stored) {
    std::vector<double> times;
    QElapsedTimer clock;
    // Five decodes over the distinct pages, the fifth reusing the first; taking the median keeps a
    // single slow or fast decode out of the floor.
    for (int i = 0; i < 5; ++i) {
        clock.start();
        const QImage page = decodePageImage(stored[size_t(i) % stored.size()]);
        times.push_back(elapsedMs(clock));
    }
    return percentile(times, 0.5);
}

void openTitle(const QString& title) {
    // Selects the title by name, then runs the double-click handler, the same path a user takes to
    // open a title.
    Form1->LibraryView->SelectTitle(Form1->LibraryView->FindTitle(title));
    Form1->ListBox1DblClick();
}

// Turns on through the open title one screen at a time; read-ahead settles between turns, as
// it does while a reader looks at a page. Returns the time of each turn.
std::vector<double> turnThrough(int turns) {
    std::vector<double> times;
    QElapsedTimer clock;
    // Stops after the requested number of turns or at the slider's maximum, whichever comes first,
    // so asking for 300 turns on a shorter title simply ends early.
    for (int turn = 0; turn < turns && Form1->findChild<QSlider*>(QStringLiteral("TrackBar1"))->value() < Form1->findChild<QSlider*>(QStringLiteral("TrackBar1"))->maximum();
         ++turn) {
        // Waiting before the clock starts keeps read-ahead work out of the measured turn; only
        // what setValue does before it returns is timed.
        Form1->Reader().Session().PageCache().WaitIdle();
        clock.start();
        Form1->findChild<QSlider*>(QStringLiteral("TrackBar1"))->setValue(Form1->findChild<QSlider*>(QStringLiteral("TrackBar1"))->value() + 1);
        times.push_back(elapsedMs(clock));
    }
    return times;
}

void reportTurns(const QString& what, const std::vector<double>& times, double floor) {
    report(what + QStringLiteral(" turn, median (target 3 ms; floor ") +
               QString::number(floor, 'f', 1) + QStringLiteral(" ms)"),
           percentile(times, 0.5), kMs);
    report(what + QStringLiteral(" turn, p95"), percentile(times, 0.95), kMs);
}

// Jumps to far pages none of which is cached: the spread's two pages decode side by side.
double medianJump(double floor) {
    std::vector<double> times;
    QElapsedTimer clock;
    const int maximum = Form1->findChild<QSlider*>(QStringLiteral("TrackBar1"))->maximum();
    for (int jump = 0; jump < 6; ++jump) {
        Form1->Reader().Session().PageCache().WaitIdle();
        // Each target lies about half the title away, moved on 7 pages per jump and wrapped into
        // 0..maximum: with a maximum of 299 and the slider at 0, the first jump goes to 149 and
        // the second to (149 + 149 + 7) % 300 = 5.
        const int target = (Form1->findChild<QSlider*>(QStringLiteral("TrackBar1"))->value() + maximum / 2 + jump * 7) % (maximum + 1);
        clock.start();
        Form1->findChild<QSlider*>(QStringLiteral("TrackBar1"))->setValue(target);
        times.push_back(elapsedMs(clock));
    }
    Q_UNUSED(floor);
    return percentile(times, 0.5);
}

} // namespace

KIVARO_BENCHMARK(library_reading) {
    TempHome home;
    QStringList errors;
    SetErrorReportHandler([&errors](const QString& message) { errors << message; });
    DataModule4 = std::make_unique<TDataModule4>();
    std::vector<QByteArray> photos;
    std::vector<QByteArray> texts;
    for (int i = 1; i <= kDistinctPages; ++i) {
        photos.push_back(encodePageImage(photoPage(i)));
        texts.push_back(encodePageImage(textPage(i)));
    }
    writeTitle(QStringLiteral("Scans"), photos, kTitlePages);
    writeTitle(QStringLiteral("Text"), texts, 60);
    const double fileMiB = double(QFile(DataModule4->FileName()).size()) / (1 << 20);
    report(QStringLiteral("library file"), fileMiB, QStringLiteral("MiB"));
    report(QStringLiteral("stored photo page"), double(photos.front().size()) / (1 << 20),
           QStringLiteral("MiB"));
    report(QStringLiteral("stored text page"), double(texts.front().size()) / (1 << 20),
           QStringLiteral("MiB"));
    const double photoFloor = floorMs(photos);
    const double textFloor = floorMs(texts);
    report(QStringLiteral("floor: inflate + decode, photo page"), photoFloor, kMs);
    report(QStringLiteral("floor: inflate + decode, text page"), textFloor, kMs);
    // The encoded pages are dropped before the window opens, so they do not count towards the peak
    // memory measured later.
    photos.clear();
    texts.clear();

    QElapsedTimer clock;
    clock.start();
    const std::vector<TPageRow> rows = TTitleFetch(DataModule4->FileName()).Run("Scans");
    report(QStringLiteral("title lookup on the file (rows of 300 pages)"), elapsedMs(clock), kMs);
    clock.start();
    // The sum itself is unused; only the time the two queries take is reported.
    const qint64 maxId = DataModule4->MaxId() + DataModule4->MaxTitleId();
    report(QStringLiteral("numbering MAX(id) + MAX(title_id)"), elapsedMs(clock), kMs);
    Q_UNUSED(maxId);
    {
        // Scoped so that the windows, which are built on *DataModule4, are destroyed before the
        // store is reset at the end.
        TWindows windows{*DataModule4, QString()};
        Form1->show();
        // Waiting for the desk keeps its thumbnail work from running into the timing of opening
        // the title.
        Form1->LibraryView->WaitForDesk();

        // The peak is reset once the library is shown, so the later VmHWM reading covers opening
        // and reading the title, and residentBefore gives the level it started from.
        resetPeakMemory();
        const double residentBefore = statusMiB("VmHWM:");
        clock.start();
        openTitle(QStringLiteral("Scans"));
        report(QStringLiteral("open 300-page title to first page (target 300 ms; floor ") +
                   QString::number(photoFloor, 'f', 1) + QStringLiteral(" ms)"),
               elapsedMs(clock), kMs);
        reportTurns(QStringLiteral("photo single"), turnThrough(kTitlePages), photoFloor);
        report(QStringLiteral("peak resident memory reading the title through (target 400 MiB; "
                              "before opening ") +
                   QString::number(residentBefore, 'f', 0) + QStringLiteral(" MiB)"),
               statusMiB("VmHWM:"), QStringLiteral("MiB"));
        // Back to the first page, so the spread run starts at the beginning and has room for its
        // 40 turns.
        Form1->findChild<QSlider*>(QStringLiteral("TrackBar1"))->setValue(0);
        Form1->doubleScreen->trigger();
        reportTurns(QStringLiteral("photo spread"), turnThrough(40), photoFloor);
        report(QStringLiteral("jump in spread view, median (target 1.2 x floor = ") +
                   QString::number(1.2 * photoFloor, 'f', 1) + QStringLiteral(" ms)"),
               medianJump(photoFloor), kMs);
        // Each trigger that starts a spread run is matched by a second one once that run is done.
        Form1->doubleScreen->trigger();
        Form1->BackExecute();

        // The text title is measured against its own floor, textFloor, so photo turns and text
        // turns are each compared with their own kind of page.
        openTitle(QStringLiteral("Text"));
        reportTurns(QStringLiteral("text single"), turnThrough(40), textFloor);
        Form1->findChild<QSlider*>(QStringLiteral("TrackBar1"))->setValue(0);
        Form1->doubleScreen->trigger();
        reportTurns(QStringLiteral("text spread"), turnThrough(25), textFloor);
        Form1->doubleScreen->trigger();
        Form1->BackExecute();
    }
    DataModule4.reset();
    // Errors are only collected during the run and are printed after all the figures, once the
    // handler has been cleared.
    SetErrorReportHandler({});
    for (const QString& error : errors)
        qWarning("library_reading: %s", qPrintable(error));
}

KIVARO_BENCHMARK(library_startup) {
    constexpr int kTitles = 2000;
    TempHome home;
    QStringList errors;
    SetErrorReportHandler([&errors](const QString& message) { errors << message; });
    DataModule4 = std::make_unique<TDataModule4>();
    // Full-width first pages of a manga volume size; a few distinct ones cycled.
    std::vector<QByteArray> firsts;
    for (int i = 1; i <= kDistinctPages; ++i)
        firsts.push_back(encodePageImage(textPage(i).scaled(1240, 1754)));
    {
        const std::unique_ptr<TPageInsert> insert = DataModule4->BeginInsert();
        for (int title = 0; title < kTitles; ++title)
            insert->Add({title + 1, 1, firsts[size_t(title) % firsts.size()], title + 1,
                         QStringLiteral("Volume %1").arg(title + 1), 0});
        insert->Commit();
    }
    // Closing the store after writing makes each start-up run open the file from the beginning.
    DataModule4.reset();
    const double floor = floorMs(firsts);
    report(QStringLiteral("floor: inflate + decode of one first page"), floor, kMs);
    // The thumbnail cache folder is only removed after both runs, so the second run finds whatever
    // the first one left in it.
    for (const char* run : {"cold (no thumbnail cache)", "with the thumbnail cache"}) {
        QElapsedTimer clock;
        clock.start();
        // The clock starts before the store is opened, so both figures include the time taken to
        // open it.
        DataModule4 = std::make_unique<TDataModule4>();
        {
            TWindows windows{*DataModule4, QString()};
            Form1->show();
            QCoreApplication::processEvents();
            report(QStringLiteral("start-up with 2,000 titles, %1: window shown (target 500 ms)")
                       .arg(QString::fromLatin1(run)),
                   elapsedMs(clock), kMs);
            // The second figure reads the same clock, so it is the total time from start to all
            // thumbnails, not the time since the window was shown.
            Form1->LibraryView->WaitForDesk();
            report(QStringLiteral("start-up with 2,000 titles, %1: all thumbnails (target 1000 ms "
                                  "with the cache)")
                       .arg(QString::fromLatin1(run)),
                   elapsedMs(clock), kMs);
        }
        DataModule4.reset();
    }
    // Removing the cache folder leaves the next benchmark a cold start.
    QDir(TThumbnailCache::DefaultFolder()).removeRecursively();
    SetErrorReportHandler({});
    for (const QString& error : errors)
        qWarning("library_startup: %s", qPrintable(error));
}
