// The display device with real Ghostscript: one page image per rendered page, top row first,
// each of its own page's size; events, trace lines and failures inside handlers.
#include "gs/GS_Converter.h"
#include "tests/support/GsFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the converter with the display device and checks the page list it fills: how many pages,
// each page's image format and size, and corner pixels that show row order. Each test builds a
// fresh converter with MakeRenderer and runs ToPdf on a PDF that initTestCase made once in a
// temporary directory. It then reads GSDisplay's pages, the StdOutLog lines and the last error
// code. Handler tests replace OnPage, call event methods directly, or build a TGS_Display with no
// converter. kThreePages gives each page's size in points, which is also the expected pixel size.
const QList<QSize> kThreePages{{100, 150}, {200, 100}, {60, 90}};

// A converter that renders at 72 dpi, so that one point is one pixel.
std::unique_ptr<TGS_PdfConverter> MakeRenderer(int32_t format = 198788) {
    // The default format is the one the first data row of pagesArriveTopRowFirst uses, so tests
    // that don't pick a format render with it.
    auto converter = std::make_unique<TGS_PdfConverter>();
    converter->Params->Device = QStringLiteral("display");
    converter->Params->DisplayFormat = format;
    // For example, the first page of 100x150 points is expected as a 100x150 image.
    converter->Params->DDpi = 72;
    return converter;
}

QColor PixelAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

} // namespace

class TestGsDisplay : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test, and all tests share the two fixture paths. An empty path from
    // MakePdf fails the run here, not inside each test.
    void initTestCase() {
        QVERIFY(FDir.isValid());
        FThreePages = gsfixtures::MakePdf(FDir.path(), QStringLiteral("three"), kThreePages);
        FOnePage = gsfixtures::MakePdf(FDir.path(), QStringLiteral("one"), {{50, 70}});
        QVERIFY(!FThreePages.isEmpty());
        QVERIFY(!FOnePage.isEmpty());
    }

    // The three formats differ in bytes per pixel, yet every one must arrive as a BGR888 image.
    void pagesArriveTopRowFirst_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("32-bit screen, BGRx rows") << 198788;
        QTest::newRow("24-bit screen, BGR rows") << 198660;
        QTest::newRow("16-bit screen, 5-5-5 words") << 204801;
    }

    void pagesArriveTopRowFirst() {
        QFETCH(int, format);
        auto converter = MakeRenderer(format);
        QVERIFY(converter->ToPdf(FThreePages, QString(), false));
        // One page image is expected per PDF page, in page order, each sized from its own page
        // rather than the first.
        QCOMPARE(converter->GSDisplay->PageCount(), 3);
        for (int i = 0; i < 3; ++i) {
            const QImage& page = converter->GSDisplay->GetPage(i)->Bitmap();
            QCOMPARE(page.format(), QImage::Format_BGR888);
            QCOMPARE(page.size(), kThreePages.at(i));
            // The fixture pages are expected to be red at the top and blue at the bottom, so a
            // bottom-first result would swap these two probes. The bottom probe at height - 4 sits
            // 3 pixels from the edge, the same distance as the top probe.
            QCOMPARE(PixelAt(page, 3, 3), QColor(Qt::red));
            QCOMPARE(PixelAt(page, 3, page.height() - 4), QColor(Qt::blue));
            QCOMPARE(PixelAt(page, page.width() / 2, page.height() / 2), QColor(Qt::white));
        }
    }

    void getPageOutsideTheListIsNull() {
        auto converter = MakeRenderer();
        // Before any run the list is empty, so even index 0 gives null.
        QCOMPARE(converter->GSDisplay->GetPage(0), nullptr);
        QVERIFY(converter->ToPdf(FThreePages, QString(), false));
        const TGS_Display& display = *converter->GSDisplay;
        QCOMPARE(display.GetPage(-1), nullptr);
        // PageCount is one past the last valid index.
        QCOMPARE(display.GetPage(display.PageCount()), nullptr);
        QVERIFY(display.GetPage(0));
        QCOMPARE(display.GetPage(0)->Bitmap().size(), kThreePages.first());
    }

    // A second ToPdf on the same converter must replace the earlier pages, not add to them: the
    // count drops from 3 to 1, and page 0 has the one-page size of 50x70.
    void secondRunStartsWithoutPages() {
        auto converter = MakeRenderer();
        QVERIFY(converter->ToPdf(FThreePages, QString(), false));
        QCOMPARE(converter->GSDisplay->PageCount(), 3);
        QVERIFY(converter->ToPdf(FOnePage, QString(), false));
        QCOMPARE(converter->GSDisplay->PageCount(), 1);
        QCOMPARE(converter->GSDisplay->GetPage(0)->Bitmap().size(), QSize(50, 70));
    }

    void textFileRendersNoPage() {
        // The name ends in .pdf but the content is plain text, so the run is expected to fail and
        // leave no pages.
        const QString text = FDir.filePath(QStringLiteral("not-a-pdf.pdf"));
        QVERIFY(gsfixtures::WriteFile(text, "Just some words, no PDF at all.\n"));
        auto converter = MakeRenderer();
        QVERIFY(!converter->ToPdf(text, QString(), false));
        QCOMPARE(converter->GSDisplay->PageCount(), 0);
        // Run as PostScript, it fails with Ghostscript's fatal error.
        QCOMPARE(converter->LastErrorCode(), -100);
        // Ghostscript's own error line still reaches StdOutLog when the run fails.
        QVERIFY(converter->StdOutLog().contains(QStringLiteral("Error: /undefined")));
    }

    // drawingErrors is the number of page drawing error lines the log must hold. It is none when
    // OnPage answers 0, and one for each of the three pages when OnPage answers -1 or throws.
    void pageEventSeesTheNewPage_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("drawingErrors");
        QTest::newRow("success") << "0" << 0;
        // Ghostscript's PDF interpreter reports the failed page and goes on with the next.
        QTest::newRow("error code") << "-1" << 3;
        QTest::newRow("exception") << "throw" << 3;
    }

    void pageEventSeesTheNewPage() {
        QFETCH(QString, answer);
        QFETCH(int, drawingErrors);
        auto converter = MakeRenderer();
        QList<int> counts;
        TGS_Display* display = converter->GSDisplay.get();
        // Recording PageCount at each call and getting 1, 2, 3 shows that the new page is already
        // in the list when OnPage runs.
        display->OnPage = [&](void*, int, int) {
            counts.append(display->PageCount());
            if (answer == QLatin1String("throw"))
                throw std::runtime_error("no memory for the page");
            return answer.toInt();
        };
        // ToPdf must still succeed, and the finished line must still be logged, even when every
        // page handler fails or throws. A thrown exception therefore must not end the run.
        QVERIFY(converter->ToPdf(FThreePages, QString(), false));
        QCOMPARE(counts, QList<int>({1, 2, 3}));
        const QStringList log = converter->StdOutLog();
        const auto failed = std::count_if(log.begin(), log.end(), [](const QString& line) {
            return line.contains(QLatin1String("Error: Page drawing error occurred."));
        });
        QCOMPARE(failed, drawingErrors);
        QVERIFY(log.contains(GS_CONVERT_FINISHED));
    }

    void traceLinesNeedBothDebugFlags_data() {
        QTest::addColumn<bool>("displayDebug");
        QTest::addColumn<bool>("apiDebug");
        QTest::newRow("both") << true << true;
        QTest::newRow("display only") << true << false;
        QTest::newRow("api only") << false << true;
        QTest::newRow("neither") << false << false;
    }

    // Trace lines are expected only in the row where both flags are on.
    void traceLinesNeedBothDebugFlags() {
        QFETCH(bool, displayDebug);
        QFETCH(bool, apiDebug);
        auto converter = MakeRenderer();
        converter->GSDisplay->Debug = displayDebug;
        converter->SetDebug(apiDebug);
        QVERIFY(converter->ToPdf(FOnePage, QString(), false));
        const QStringList log = converter->StdOutLog();
        const auto traced = [&](const QString& start) {
            return std::any_of(log.begin(), log.end(),
                               [&](const QString& line) { return line.startsWith(start); });
        };
        const bool expected = displayDebug && apiDebug;
        QCOMPARE(traced(QStringLiteral("TGSDisplays.EventOpen: open device ")), expected);
        QCOMPARE(traced(QStringLiteral("TGSDisplays.EventSize: device=")), expected);
        QCOMPARE(traced(QStringLiteral("TGSDisplays.EventPage: copies=1 flush=")), expected);
        QCOMPARE(traced(QStringLiteral("TGSDisplays.EventClose: close device ")), expected);
        // The callout's own line depends on the API object's flag alone.
        QCOMPARE(log.contains(QStringLiteral("TGSDisplay: Display structure initialized")),
                 apiDebug);
    }

    // Called directly with no handle, the event must answer 0 and leave the memory pointer and all
    // eight out-values as they were. It must also write no trace line, even with both debug flags
    // on.
    void unansweredRectangleRequestTouchesNothing() {
        auto converter = MakeRenderer();
        converter->SetDebug(true);
        converter->GSDisplay->Debug = true;
        // Pointing memory at a local makes any write to it visible in the check below.
        void* memory = &converter;
        int ox = 1, oy = 2, raster = 3, planeRaster = 4, x = 5, y = 6, w = 7, h = 8;
        QCOMPARE(converter->GSDisplay->EventRectangleRequest(nullptr, &memory, &ox, &oy, &raster,
                                                             &planeRaster, &x, &y, &w, &h),
                 0);
        QCOMPARE(memory, static_cast<void*>(&converter));
        QCOMPARE(QList<int>({ox, oy, raster, planeRaster, x, y, w, h}),
                 QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
        QVERIFY(converter->StdOutLog().isEmpty());
    }

    // Driven only by EventOpen and EventPage, with no EventSize, the display still adds a page,
    // but its bitmap is null. Clear then empties the list.
    void pageWithoutSizeIsEmpty() {
        TGS_Display display(nullptr);
        QCOMPARE(display.EventOpen(nullptr), 0);
        QCOMPARE(display.EventPage(nullptr, 1, 0), 0);
        QCOMPARE(display.PageCount(), 1);
        QVERIFY(display.GetPage(0)->Bitmap().isNull());
        display.Clear();
        QCOMPARE(display.PageCount(), 0);
    }

private:
    QTemporaryDir FDir;
    QString FThreePages;
    QString FOnePage;
};

QTEST_MAIN(TestGsDisplay)
#include "tst_gs_display.moc"
