// The reading view on real windows over a real page store: pages drawn from pictures shrunk
// with an averaging filter, fit width with scrolling into the next page, zoom by keys and wheel,
// panning, full screen and the list of keys.
#include "app/ErrorReport.h"
#include "app/KeysHelp.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "reader/LibraryView.h"
#include "reader/PagePicture.h"
#include "reader/ReaderView.h"
#include "store/PageCache.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/PageRows.h"
#include "tests/support/WindowFixture.h"

#include <QAction>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTableWidget>
#include <QtTest>

namespace {

// One-pixel black and white stripes: shrunk severalfold by averaging they turn an even grey;
// sampled, they alias into bars of black and white.
QImage stripes(int width, int height) {
    // Even columns are white and odd ones black, so any filter averaging across several
    // neighbouring columns lands near mid grey (about 128), which is the 100 to 155 band the
    // shrinking test accepts.
    QImage page(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            page.setPixel(x, y, x % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return page;
}

QColor pageColour(int page) {
    // Hue steps of 53 wrap modulo 360: page 1 gets 53, page 2 gets 106 and page 7 gets 371 mod 360
    // = 11. The nine hues that shownPage scans are all different, so one pixel tells the pages
    // apart.
    return QColor::fromHsv((page * 53) % 360, 200, 200);
}

TImage* image(const char* name) {
    return Form1->findChild<TImage*>(QLatin1String(name));
}

QSlider* trackBar() {
    return Form1->findChild<QSlider*>(QStringLiteral("TrackBar1"));
}

// Page number whose colour the single page shows.
int shownPage() {
    // Reads the source picture held by Image1, not what is drawn on screen, and checks only its
    // top-left pixel. The result is 0 when the picture is null or matches none of pages 1 to 9.
    const QImage& picture = image("Image1")->Picture();
    for (int page = 1; page <= 9; ++page)
        if (!picture.isNull() && picture.pixel(0, 0) == pageColour(page).rgb())
            return page;
    return 0;
}

// The grey levels drawn where the page is, lowest and highest.
std::pair<int, int> drawnGreys(TImage* picture) {
    // Pending paint events are handled first, so grab() renders the current state rather than a
    // frame that is still queued.
    QCoreApplication::processEvents();
    const QImage drawn = picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The page's rectangle in device pixels, clipped to the grabbed image so that pixel() is never
    // asked for a point outside it.
    const QRect place =
        QRect(picture->DeviceCorner(picture->Target()).toPoint(), picture->TargetDeviceSize())
            .intersected(drawn.rect());
    // Only the green channel is read; the stripes are black and white, so every channel shrinks to
    // the same grey.
    int lowest = 255;
    int highest = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x) {
            lowest = std::min(lowest, qGreen(drawn.pixel(x, y)));
            highest = std::max(highest, qGreen(drawn.pixel(x, y)));
        }
    return {lowest, highest};
}

void wheel(QWidget* widget, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           QPoint pos = {10, 10}) {
    // A vertical angle delta of 120 is one wheel notch in Qt's units; negative values scroll down.
    // The pixel delta stays empty, as a mouse wheel would send it.
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

void mouse(QWidget* widget, QEvent::Type type, QPoint pos) {
    // A press carries the left button. A move reports no button but the left one still held, as
    // during a drag. A release reports the left button with none left held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                     : type == QEvent::MouseMove        ? Qt::LeftButton
                                                                        : button;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

enum class TScroll { Down, PageDown, Space, Wheel };

} // namespace

// Registering the enum lets QTest::addColumn and QFETCH carry TScroll values in the data table.
Q_DECLARE_METATYPE(TScroll)

class TestReadingView : public TWindowFixture {
    Q_OBJECT
private slots:
    void pagesAreShrunkByAveraging_data();
    void pagesAreShrunkByAveraging();
    void fitWidthScrollsThenTurns_data();
    void fitWidthScrollsThenTurns();
    void zoomByKeysAndWheel();
    void dragPansAPageLargerThanTheView();
    void fullScreenLeavesFirstOnEsc();
    void f1ListsTheReadersKeys();

private:
    // Adds the title to the database before the windows open, then selects the first library row
    // and double-clicks it, just as a user opens a book.
    void open(const std::vector<TFixturePage>& pages) {
        appendTitle(home->databasePath(), QStringLiteral("Book"), pages);
        openWindows();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        library().SelectTitle(0);
        Form1->ListBox1DblClick();
        QVERIFY(Form1->Reader().Session().IsOpen());
    }
    void openColoured(int count, int width, int height) {
        std::vector<TFixturePage> pages;
        for (int page = 1; page <= count; ++page)
            pages.push_back({makePage(width, height, pageColour(page), page)});
        open(pages);
    }
    static void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Every key is clicked on the TrackBar1 slider. The cast turns the int back into the
        // Qt::Key that QTest expects.
        QTest::keyClick(trackBar(), Qt::Key(key), modifiers);
    }
};

void TestReadingView::pagesAreShrunkByAveraging_data() {
    QTest::addColumn<bool>("spreads");
    QTest::addColumn<QSize>("resize");
    QTest::newRow("single page") << false << QSize();
    QTest::newRow("single page, after a resize") << false << QSize(700, 500);
    QTest::newRow("spread") << true << QSize();
}

void TestReadingView::pagesAreShrunkByAveraging() {
    QFETCH(bool, spreads);
    QFETCH(QSize, resize);
    // A 2400-pixel-wide page must be drawn under 480 pixels, a shrink of more than fivefold. Each
    // drawn pixel then averages at least five stripes, and sampling would show up as near-black or
    // near-white.
    const QImage page = stripes(2400, 3200);
    open({{page}, {page}});
    if (spreads)
        Form1->doubleScreen->trigger();
    if (resize.isValid())
        Form1->resize(resize);
    // With spreads on, two pages sit side by side in Image2 and Image3; a single page is drawn in
    // Image1.
    for (const char* name : spreads ? std::vector{"Image2", "Image3"} : std::vector{"Image1"}) {
        TImage* picture = image(name);
        QVERIFY(picture->TargetDeviceSize().width() < 2400 / 5);
        const auto even = [picture] {
            const auto [lowest, highest] = drawnGreys(picture);
            return lowest > 100 && highest < 155;
        };
        // Retried until it holds or times out, since the smooth version of the page may be drawn
        // after the window settles.
        QTRY_VERIFY2(even(), name);
    }
    QVERIFY(reports.isEmpty());
}

void TestReadingView::fitWidthScrollsThenTurns_data() {
    QTest::addColumn<TScroll>("scroll");
    QTest::newRow("Down") << TScroll::Down;
    QTest::newRow("Page Down") << TScroll::PageDown;
    QTest::newRow("Space") << TScroll::Space;
    QTest::newRow("wheel") << TScroll::Wheel;
}

void TestReadingView::fitWidthScrollsThenTurns() {
    QFETCH(TScroll, scroll);
    openColoured(3, 60, 80);
    key(Qt::Key_W);
    QCOMPARE(Form1->Reader().Viewport().Fit(), TFitMode::Width);
    TImage* picture = image("Image1");
    // Fit width makes the drawn page exactly as wide as the widget. A 60 by 80 page is then taller
    // than the view, which leaves room to scroll.
    QCOMPARE(picture->Target().width(), double(picture->width()));
    QVERIFY(picture->Target().height() > picture->height());
    const auto step = [&](bool back) {
        switch (scroll) {
        case TScroll::Down:
            key(back ? Qt::Key_Up : Qt::Key_Down);
            break;
        case TScroll::PageDown:
            key(back ? Qt::Key_PageUp : Qt::Key_PageDown);
            break;
        case TScroll::Space:
            key(Qt::Key_Space, back ? Qt::ShiftModifier : Qt::NoModifier);
            break;
        case TScroll::Wheel:
            wheel(picture, back ? 120 : -120);
            break;
        }
    };
    int scrolls = 0;
    // Steps forward until the colour changes, capped at 100 presses so a reader that never turns
    // fails the test instead of hanging.
    while (shownPage() == 1 && scrolls < 100) {
        step(false);
        ++scrolls;
    }
    QCOMPARE(shownPage(), 2);
    QVERIFY2(scrolls > 1, "the first press scrolls, the one at the end turns");
    // A page reached going on starts at its top; going back, at its bottom.
    QCOMPARE(picture->Target().top(), 0.0);
    step(true);
    QCOMPARE(shownPage(), 1);
    QCOMPARE(picture->Target().bottom(), double(picture->height()));
    // The fit mode holds from page to page.
    QCOMPARE(picture->Target().width(), double(picture->width()));
    QVERIFY(reports.isEmpty());
}

void TestReadingView::zoomByKeysAndWheel() {
    openColoured(2, 600, 800);
    TReaderView& reader = Form1->Reader();
    TImage* picture = image("Image1");
    // The scale at which fit draws the page. Ctrl+Plus multiplies it by 1.25 and Ctrl+Minus
    // divides by 1.25. For a fit of 0.5, one plus gives 0.625, and two minuses from there give
    // 0.4.
    const double fit = picture->Target().width() / 600;
    key(Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(reader.Viewport().Zoom());
    QVERIFY(qFuzzyCompare(*reader.Viewport().Zoom(), fit * 1.25));
    key(Qt::Key_Minus, Qt::ControlModifier);
    key(Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(qFuzzyCompare(*reader.Viewport().Zoom(), fit / 1.25));
    // Thirty halvings-by-1.25 would go far below any sensible scale, so the zoom must stop at
    // TPageViewport::MinZoom.
    for (int step = 0; step < 30; ++step)
        key(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(*reader.Viewport().Zoom(), TPageViewport::MinZoom);
    key(Qt::Key_0, Qt::ControlModifier);
    // Ctrl+0 leaves the optional zoom empty, returning to the fit scale exactly.
    QVERIFY(!reader.Viewport().Zoom());
    QCOMPARE(picture->Target().width() / 600, fit);
    // "+" typed with Shift, as most keyboards have it.
    key(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(reader.Viewport().Zoom());
    key(Qt::Key_0, Qt::ControlModifier);

    // Ctrl+wheel zooms around the pointer: the page point under it stays under it.
    key(Qt::Key_W);
    const QPoint pointer(picture->width() / 3, picture->height() / 3);
    // The pointer's page position, with both axes divided by the target width. It is a fraction of
    // the page that should not move when the zoom changes.
    const QPointF before =
        (QPointF(pointer) - picture->Target().topLeft()) / picture->Target().width();
    wheel(picture, 120, Qt::ControlModifier, pointer);
    const QRectF after = picture->Target();
    QVERIFY(after.width() > picture->width());
    const QPointF point = (QPointF(pointer) - after.topLeft()) / after.width();
    QVERIFY(qAbs(point.x() - before.x()) < 1e-6 && qAbs(point.y() - before.y()) < 1e-6);
    QCOMPARE(shownPage(), 1);
    QVERIFY(reports.isEmpty());
}

void TestReadingView::dragPansAPageLargerThanTheView() {
    openColoured(2, 600, 800);
    TImage* picture = image("Image1");
    // Five zoom steps, 1.25 to the fifth or about 3.05 times the fit, so the page overflows the
    // view and can be dragged.
    for (int step = 0; step < 5; ++step)
        key(Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(picture->Target().width() > picture->width());
    const QPoint middle(Form1->PageControl1->width() / 2, picture->height() / 2);
    const QPoint window = Form1->pos();
    const QString hint = picture->toolTip();
    const QPointF corner = picture->Target().topLeft();
    mouse(picture, QEvent::MouseMove, middle);
    mouse(picture, QEvent::MouseButtonPress, middle);
    mouse(picture, QEvent::MouseMove, middle + QPoint(-15, -25));
    mouse(picture, QEvent::MouseButtonRelease, middle + QPoint(-15, -25));
    // A drag pans the page by exactly the pointer's movement. The window stays where it was, and
    // the tooltip stays the same, showing the drag did not count as a click.
    QCOMPARE(Form1->pos(), window);
    QCOMPARE(picture->Target().topLeft(), corner + QPointF(-15, -25));
    QCOMPARE(picture->toolTip(), hint);
    QCOMPARE(shownPage(), 1);
    // A click that does not move still toggles the page turn.
    mouse(picture, QEvent::MouseButtonPress, middle);
    mouse(picture, QEvent::MouseButtonRelease, middle);
    QVERIFY(picture->toolTip() != hint);
    QVERIFY(reports.isEmpty());
}

void TestReadingView::fullScreenLeavesFirstOnEsc() {
    openColoured(2, 60, 80);
    // F11 hides the menu bar and the slider panel. The first Escape only leaves full screen, and
    // the title stays open.
    key(Qt::Key_F11);
    QVERIFY(Form1->isFullScreen());
    QVERIFY(Form1->menuBar()->isHidden());
    QVERIFY(Form1->Reader().SliderPanel()->isHidden());
    key(Qt::Key_Escape);
    QVERIFY(!Form1->isFullScreen());
    QVERIFY(!Form1->menuBar()->isHidden());
    QVERIFY(!Form1->Reader().SliderPanel()->isHidden());
    QVERIFY(Form1->Reader().Session().IsOpen());
    // Left in full screen, the reader's slider stays hidden, and stays so after full screen.
    key(Qt::Key_F11);
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    // After the first Escape leaves full screen, the further presses close the reader, so the
    // window is back on the library page.
    QCOMPARE(Form1->ActivePage(), int(TForm1::pgLibrary));
    QVERIFY(reports.isEmpty());
}

void TestReadingView::f1ListsTheReadersKeys() {
    openColoured(1, 60, 80);
    QStringList keys;
    QObject driver;
    // The handler runs when the keys dialog opens modally. It copies the first column of each row,
    // then rejects the dialog so the keyClick call returns.
    whenModal<TKeysHelp>(&driver, [&keys](TKeysHelp* dialog) {
        const auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("KeyList"));
        for (int row = 0; row < table->rowCount(); ++row)
            keys << table->item(row, 0)->text();
        dialog->reject();
    });
    key(Qt::Key_F1);
    // One row is expected for each entry of readerKeyHelp().
    QCOMPARE(keys.size(), int(readerKeyHelp().size()));
    QVERIFY(keys.contains(QStringLiteral("F11")));
    // The help page keeps its own two lines.
    QCOMPARE(Form1->Memo1->toPlainText().count(QLatin1Char('\n')), 1);
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestReadingView)
#include "tst_reading_view.moc"
