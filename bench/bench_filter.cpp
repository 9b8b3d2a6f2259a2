// A library of 10,000 titles: start-up until the window shows and until the desk is complete
// (cold, then with the thumbnail cache), a keystroke in the title filter, and the process's peak
// memory. Each figure is printed beside its target and a floor measured in the same run.
#include "bench/Bench.h"

#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "reader/DeskThumbnails.h"
#include "reader/LibraryView.h"
#include "reader/TitleFilter.h"
#include "reader/TitleListModel.h"
#include "store/PageStore.h"
#include "tests/support/PageRows.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>

#include <vector>

#include <sys/resource.h>

namespace {

using kivaro::bench::percentile;
using kivaro::bench::report;
using kivaro::bench::resetPeakMemory;
using kivaro::bench::statusMiB;

constexpr int kTitles = 10000;
const QString kMs = QStringLiteral("ms");

// Series names as a library of comics and manga has them: Latin, full-width and half-width forms.
const QStringList kSeries{QStringLiteral("Moon Knight"),    QStringLiteral("ＡＫＩＲＡ"),
                          QStringLiteral("ｶﾞﾝﾀﾞﾑ 外伝"),    QStringLiteral("進撃の巨人"),
                          QStringLiteral("Blacksad"),       QStringLiteral("ワンピース"),
                          QStringLiteral("Tintin"),         QStringLiteral("ﾄﾞﾗｺﾞﾝﾎﾞｰﾙ"),
                          QStringLiteral("Saga"),           QStringLiteral("ＢＥＲＳＥＲＫ"),
                          QStringLiteral("Astérix"),        QStringLiteral("名探偵コナン"),
                          QStringLiteral("Watchmen"),       QStringLiteral("ﾅﾙﾄ"),
                          QStringLiteral("Sandman"),        QStringLiteral("鋼の錬金術師"),
                          QStringLiteral("Hellboy"),        QStringLiteral("Bone"),
                          QStringLiteral("ＭＯＮＳＴＥＲ"), QStringLiteral("Usagi Yojimbo")};

QString titleOf(int i) {
    return QStringLiteral("%1 %2 (%3)")
        .arg(kSeries[i % kSeries.size()])
        .arg(i / kSeries.size() + 1)
        .arg(i);
}

double elapsedMs(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

// CPU time of every thread of the process so far: beside the wall time on a busy machine, what
// the work itself costs (on n free cores it takes at least this / n).
double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// A scanned cover: paper, lines of print and grain, so that its thumbnail is no flat picture.
QImage coverPage(int number) {
    QImage page(800, 1130, QImage::Format_RGB32);
    page.fill(QColor(245, 240, 228 - 10 * number));
    QPainter painter(&page);
    QFont font(QStringLiteral("Serif"));
    font.setPixelSize(26);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    for (int line = 0; line < 30; ++line)
        painter.drawText(
            60, 80 + line * 34,
            QStringLiteral("Volume %1, line %2: the reader turns the page.").arg(number).arg(line));
    painter.fillRect(QRect(100, 700 + 20 * number, 600, 300), QColor(40 * number, 90, 160));
    painter.end();
    QRandomGenerator random{quint32(number)};
    for (int i = 0; i < 20000; ++i)
        page.setPixel(random.bounded(800), random.bounded(1130), qRgb(120, 120, 120));
    return page;
}

// Every title with one first page, four distinct pages cycled.
void writeLibrary() {
    DataModule4 = std::make_unique<TDataModule4>();
    std::vector<QByteArray> firsts;
    for (int i = 1; i <= 4; ++i)
        firsts.push_back(storedPageBytes(coverPage(i)));
    {
        const std::unique_ptr<TPageInsert> insert = DataModule4->BeginInsert();
        for (int title = 0; title < kTitles; ++title)
            insert->Add({title + 1, 1, firsts[size_t(title) % firsts.size()], title + 1,
                         titleOf(title), 0});
        insert->Commit();
    }
    DataModule4.reset();
}

// Types one character into the field as a user's key or input method does.
void typeCharacter(QLineEdit* field, QChar c) {
    QInputMethodEvent commit;
    commit.setCommitString(QString(c));
    QCoreApplication::sendEvent(field, &commit);
}

struct TKeystrokes {
    std::vector<double> Filter;
    std::vector<double> Painted;
};

// Types each text character by character and empties the field after each: the filtering of each
// keystroke, and the same with the list and the desk painted.
TKeystrokes typeSearches(const QStringList& searches) {
    QLineEdit* field = Form1->findChild<QLineEdit*>(QStringLiteral("FilterEdit"));
    QListView* list = Form1->findChild<QListView*>(QStringLiteral("ListBox1"));
    QWidget* desk = Form1->findChild<QWidget*>(QStringLiteral("PaintBox1"));
    TKeystrokes times;
    QElapsedTimer clock;
    for (const QString& search : searches) {
        for (const QChar c : search) {
            clock.start();
            typeCharacter(field, c);
            times.Filter.push_back(elapsedMs(clock));
            list->viewport()->repaint();
            desk->repaint();
            times.Painted.push_back(elapsedMs(clock));
        }
        field->clear();
        QCoreApplication::processEvents();
    }
    return times;
}

// What no filter can go below: every folded title searched once for a typed text.
double searchFloorMs(const QString& typed) {
    std::vector<QString> keys;
    keys.reserve(kTitles);
    for (int i = 0; i < kTitles; ++i)
        keys.push_back(foldForSearch(titleOf(i)));
    std::vector<double> times;
    QElapsedTimer clock;
    for (int run = 0; run < 9; ++run) {
        clock.start();
        const QString needle = foldForSearch(typed);
        int found = 0;
        for (const QString& key : keys)
            found += key.contains(needle) ? 1 : 0;
        times.push_back(elapsedMs(clock));
        Q_UNUSED(found);
    }
    return percentile(times, 0.5);
}

double deskQueryFloorMs() {
    QElapsedTimer clock;
    clock.start();
    TDataModule4 store;
    store.OpenDeskQuery();
    const size_t rows = store.DeskRows().size();
    Q_UNUSED(rows);
    return elapsedMs(clock);
}

} // namespace

KIVARO_BENCHMARK(library_10000_titles) {
    TempHome home;
    QStringList errors;
    SetErrorReportHandler([&errors](const QString& message) { errors << message; });
    writeLibrary();
    resetPeakMemory();
    report(QStringLiteral("floor: open the store and its desk query of 10,000 titles"),
           deskQueryFloorMs(), kMs);
    for (const char* run : {"cold (no thumbnail cache)", "with the thumbnail cache"}) {
        const QString prefix =
            QStringLiteral("start-up with 10,000 titles, %1: ").arg(QString::fromLatin1(run));
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = cpuMs();
        DataModule4 = std::make_unique<TDataModule4>();
        auto windows = std::make_unique<TWindows>(*DataModule4, QString());
        Form1->show();
        QCoreApplication::processEvents();
        report(prefix + QStringLiteral("window shown (target 300 ms)"), elapsedMs(clock), kMs);
        // The window's own loop places the thumbnails as they come, as it does after a start.
        const TTitleListModel& titles = Form1->LibraryView->Model();
        int placed = 0;
        for (int row = 0; row < titles.rowCount(); ++row)
            placed += titles.Entry(row).State == TThumbnailState::Pending ? 0 : 1;
        const QMetaObject::Connection counting =
            QObject::connect(&titles, &QAbstractItemModel::dataChanged, [&placed] { ++placed; });
        while (placed < titles.rowCount())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QObject::disconnect(counting);
        Form1->LibraryView->WaitForDesk();
        report(prefix + QStringLiteral("desk complete (target 2000 ms with the cache)"),
               elapsedMs(clock), kMs);
        report(prefix + QStringLiteral("desk complete, CPU time of all threads (%1 cores)")
                            .arg(QThread::idealThreadCount()),
               cpuMs() - cpuStart, kMs);
        if (QString::fromLatin1(run).startsWith(QStringLiteral("with"))) {
            Form1->LibraryView->SelectTitle(4321);
            const QStringList searches{QStringLiteral("moon 12"), QStringLiteral("ｶﾞﾝﾀﾞﾑ 3"),
                                       QStringLiteral("ａｋｉｒａ"), QStringLiteral("(4321)")};
            const TKeystrokes times = typeSearches(searches);
            const double floor = searchFloorMs(QStringLiteral("ｶﾞﾝ"));
            report(QStringLiteral("keystroke in the title filter, 10,000 titles, median (target "
                                  "10 ms; floor ") +
                       QString::number(floor, 'f', 2) + QStringLiteral(" ms)"),
                   percentile(times.Filter, 0.5), kMs);
            report(QStringLiteral("keystroke in the title filter, p95"),
                   percentile(times.Filter, 0.95), kMs);
            report(QStringLiteral("keystroke with the list and desk painted, median"),
                   percentile(times.Painted, 0.5), kMs);
            report(QStringLiteral("keystroke with the list and desk painted, p95"),
                   percentile(times.Painted, 0.95), kMs);
        }
        windows.reset();
        DataModule4.reset();
    }
    report(QStringLiteral("peak resident memory, 10,000 titles (target 600 MiB)"),
           statusMiB("VmHWM:"), QStringLiteral("MiB"));
    QDir(TThumbnailCache::DefaultFolder()).removeRecursively();
    SetErrorReportHandler({});
    for (const QString& error : errors)
        qWarning("library_10000_titles: %s", qPrintable(error));
}
