// Desk figures with a real library of 200 titles: the first fill of the title list (every first
// page decoded once) and one repaint of the desk.
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "bench/Bench.h"
#include "reader/LibraryView.h"
#include "store/PageStore.h"
#include "tests/support/PageRows.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>

KIVARO_BENCHMARK(desk_repaint_200_titles) {
    TempHome home;
    const QByteArray page = storedPageBytes(makePage(850, 1100, QColor(230, 220, 200), 1));
    // All 200 rows carry the same stored page, under the titles "Title 0" to "Title 199".
    for (int i = 0; i < 200; ++i)
        appendRawRow(home.databasePath(), {i + 1, 1, page, i + 1, QString("Title %1").arg(i), 0});

    QElapsedTimer clock;
    // Timed from opening the store to the built windows, which is where the first fill of the
    // title list happens.
    clock.start();
    DataModule4 = std::make_unique<TDataModule4>();
    auto windows = std::make_unique<TWindows>(*DataModule4, QString());
    kivaro::bench::report("start-up with first fill of 200 titles", clock.elapsed(), "ms");

    Form1->show();
    // Lets the shown window handle its pending events before waiting for the desk.
    QCoreApplication::processEvents();
    Form1->LibraryView->WaitForDesk();
    Form1->LibraryView->SelectTitle(100);
    QWidget* desk = Form1->findChild<QWidget*>(QStringLiteral("PaintBox1"));
    std::vector<double> times;
    // repaint paints at once rather than queuing, so each sample is one full paint of the desk.
    for (int i = 0; i < 20; ++i) {
        clock.restart();
        desk->repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // After sorting, index 10 of the 20 samples is taken as the median.
    kivaro::bench::report("desk repaint, 200 titles (median of 20)", times[times.size() / 2], "ms");
    // The windows go before the store, which must outlive them.
    windows.reset();
    DataModule4.reset();
}
