// The page image encoder against real picture files: every stored value is one zlib stream
// (proved by inflating with zlib itself) of a BMP file at the page's own size, with transparency
// turned white; decoder errors leave the constructor, worker failures surface in Stream.
#include "import/ImportRules.h"
#include "import/PageEncoder.h"
#include "store/PageImage.h"
#include "tests/support/Bytes.h"
#include "tests/support/ImportFixtures.h"
#include "tests/support/PageRows.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// Colours are compared per channel within the tolerance; alpha is ignored.
bool near(QColor a, QColor b, int tolerance) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// A fixture that cannot be written ends the whole run with qFatal, since every check after it
// would be meaningless.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

} // namespace

class TestEncoder : public QObject {
    Q_OBJECT
private slots:
    void fileIsStoredAtItsOwnSize_data();
    void fileIsStoredAtItsOwnSize();
    void transparencyBecomesWhite_data();
    void transparencyBecomesWhite();
    void pictureGivesTheSameBmpStreamEveryTime();
    void encoderKeepsItsOwnCopy();
    void decoderErrorLeavesNoEncoder_data();
    void decoderErrorLeavesNoEncoder();
    void workerFailureIsRaisedNotStored();
    void pagesTheReaderCannotShowAreRefused_data();
    void pagesTheReaderCannotShowAreRefused();

private:
    // One folder holds the files for every test; files written under the same name replace each
    // other.
    QTemporaryDir dir;
};

void TestEncoder::fileIsStoredAtItsOwnSize_data() {
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("lossless");
    QTest::newRow("bmp 1x1") << "bmp" << QSize(1, 1) << true;
    QTest::newRow("png odd width 3x5") << "png" << QSize(3, 5) << true;
    QTest::newRow("gif odd width 7x2") << "gif" << QSize(7, 2) << true;
    QTest::newRow("svg odd width 5x7") << "svg" << QSize(5, 7) << true;
    QTest::newRow("bmp odd width 13x4") << "bmp" << QSize(13, 4) << true;
    QTest::newRow("jpg 1x1") << "jpg" << QSize(1, 1) << false;
    QTest::newRow("jpeg odd width 17x9") << "jpeg" << QSize(17, 9) << false;
    QTest::newRow("webp odd width 9x16") << "webp" << QSize(9, 16) << false;
    // 300 x 40 is a GIF larger than one clear run, as the row name says.
    QTest::newRow("gif larger than one clear run 300x40") << "gif" << QSize(300, 40) << true;
    // Beyond Qt's default 128 MiB picture allocation limit.
    QTest::newRow("png at the longest side a page can have")
        << "png" << QSize(kMaxPageSide, 2) << true;
    QTest::newRow("png A4 scanned at 600 dpi") << "png" << QSize(4960, 7016) << true;
}

// Lossless formats: a red top-left pixel on blue shows that rows are stored bottom-up with
// their padding; lossy ones are one colour, compared with a tolerance.
void TestEncoder::fileIsStoredAtItsOwnSize() {
    QFETCH(QString, extension);
    QFETCH(QSize, size);
    QFETCH(bool, lossless);
    // A 1 x 1 page gets no marker, because its top-left pixel is also the last pixel checked
    // against blue.
    const bool marked = lossless && size != QSize(1, 1);
    QImage image = makePage(size.width(), size.height(), kBlue);
    if (marked)
        image.setPixelColor(0, 0, kRed);
    const QString path = writeFile(dir, "page." + extension, pictureFile(image, extension));

    // The rectangle starts with values the encoder must replace, proving it is set to the page's
    // full size from the origin.
    QRect rect(5, 5, 5, 5);
    TMyThread encoder(path, rect);
    QCOMPARE(rect, QRect(0, 0, size.width(), size.height()));
    const QByteArray stored = encoder.Stream();
    // 78 DA is the zlib header that marks a stream at the best compression level.
    QCOMPARE(stored.left(2), QByteArray("\x78\xDA"));

    const QByteArray bmp = inflateWithZlib(stored);
    const TBmpInfo info = bmpInfo(bmp);
    QVERIFY(info.Valid);
    QCOMPARE(QSize(info.Width, info.Height), size);
    // Either pixel depth is accepted here; pictureGivesTheSameBmpStreamEveryTime requires 24 bits
    // for pictures handed over directly.
    QVERIFY(info.BitsPerPixel == 24 || info.BitsPerPixel == 32);
    // Lossy formats may shift each channel by up to 12.
    const int tolerance = lossless ? 0 : 12;
    const QColor last = bmpPixel(bmp, size.width() - 1, size.height() - 1);
    QVERIFY2(near(last, kBlue, tolerance), qPrintable(last.name()));
    if (marked)
        QCOMPARE(bmpPixel(bmp, 0, 0), kRed);
}

void TestEncoder::transparencyBecomesWhite_data() {
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("png") << "png" << 0;
    QTest::newRow("gif") << "gif" << 0;
    QTest::newRow("svg") << "svg" << 0;
    QTest::newRow("webp") << "webp" << 12;
}

void TestEncoder::transparencyBecomesWhite() {
    QFETCH(QString, extension);
    QFETCH(int, tolerance);
    QImage image(6, 6, QImage::Format_ARGB32);
    // The top three rows stay transparent and the bottom three are filled with red.
    image.fill(Qt::transparent);
    for (int y = 3; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            image.setPixelColor(x, y, kRed);
    const QString path = writeFile(dir, "clear." + extension, pictureFile(image, extension));

    QRect rect;
    TMyThread encoder(path, rect);
    const QByteArray bmp = inflateWithZlib(encoder.Stream());
    QVERIFY(bmpInfo(bmp).Valid);
    // (1,0) and (5,1) lie in the transparent half, while (2,5) lies in the red half.
    QVERIFY2(near(bmpPixel(bmp, 1, 0), Qt::white, tolerance), "transparent part is not white");
    QVERIFY2(near(bmpPixel(bmp, 5, 1), Qt::white, tolerance), "transparent part is not white");
    QVERIFY2(near(bmpPixel(bmp, 2, 5), kRed, tolerance), "opaque part lost its colour");
}

// A page handed over as a picture (as PDF import does) is stored as a level-9 stream of a 24-bit
// BMP with its every pixel, and asking for Stream again gives the same bytes.
void TestEncoder::pictureGivesTheSameBmpStreamEveryTime() {
    QImage page(123, 45, QImage::Format_RGB888);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixelColor(x, y, QColor(x * 2, y * 5, (x * y) % 256));
    TMyThread encoder(page);
    const QByteArray first = encoder.Stream();
    // A second call must give identical bytes.
    QCOMPARE(encoder.Stream(), first);
    QCOMPARE(first.left(2), QByteArray("\x78\xDA"));
    const QByteArray bmp = inflateWithZlib(first);
    const TBmpInfo info = bmpInfo(bmp);
    QVERIFY(info.Valid);
    QCOMPARE(QSize(info.Width, info.Height), page.size());
    QCOMPARE(info.BitsPerPixel, 24);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            QCOMPARE(bmpPixel(bmp, x, y), page.pixelColor(x, y));
}

void TestEncoder::encoderKeepsItsOwnCopy() {
    QImage page = makePage(40, 30, kBlue);
    // The expected stream is made before the page is changed and released below, so this test
    // checks that the encoder's result does not follow later changes to the caller's image.
    const QByteArray expected = encodePageImage(page);
    TMyThread encoder(page);
    page.fill(kRed);
    page = QImage();
    QCOMPARE(encoder.Stream(), expected);
}

void TestEncoder::decoderErrorLeavesNoEncoder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("missing file") << "missing.png" << QByteArray();
    QTest::newRow("no decoder for the extension")
        << "page.tif" << pictureFile(makePage(4, 4, kBlue), "png");
    QTest::newRow("damaged png") << "bad.png" << QByteArray("\x89PNG\r\n\x1a\n garbage", 17);
    QTest::newRow("empty jpg") << "empty.jpg" << QByteArray("");
    QTest::newRow("text named svg") << "text.svg" << QByteArray("not a picture");
}

void TestEncoder::decoderErrorLeavesNoEncoder() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    // The missing file is the only row not written to disk.
    const QString path =
        name == QLatin1String("missing.png") ? dir.filePath(name) : writeFile(dir, name, bytes);
    // The rectangle starts at non-zero values so the check below shows a failed constructor leaves
    // it unchanged.
    QRect rect(1, 2, 3, 4);
    try {
        TMyThread encoder(path, rect);
        QFAIL("an encoder was made");
    } catch (const EPictureDecodeError& e) {
        // The error text must name the file's path.
        QVERIFY2(QString::fromUtf8(e.what()).contains(path), e.what());
    }
    QCOMPARE(rect, QRect(1, 2, 3, 4));
}

void TestEncoder::workerFailureIsRaisedNotStored() {
    // A null picture cannot be encoded; the braces pass it to the picture constructor.
    TMyThread encoder{QImage()};
    QVERIFY_THROWS_EXCEPTION(EPageEncodeError, encoder.Stream());
    // The second call must throw again: a failure is raised on each call, never kept as a stored
    // stream.
    QVERIFY_THROWS_EXCEPTION(EPageEncodeError, encoder.Stream());
}

void TestEncoder::pagesTheReaderCannotShowAreRefused_data() {
    QTest::addColumn<QString>("extension"); // empty: a rendered page, not a file
    QTest::addColumn<QSize>("size");
    QTest::newRow("png one pixel too wide") << "png" << QSize(kMaxPageSide + 1, 1);
    QTest::newRow("bmp one pixel too high") << "bmp" << QSize(1, kMaxPageSide + 1);
    QTest::newRow("gif one pixel too wide") << "gif" << QSize(kMaxPageSide + 1, 1);
    // An empty extension makes the test hand the picture over directly, as a rendered page.
    QTest::newRow("rendered page one pixel too wide") << "" << QSize(kMaxPageSide + 1, 1);
}

void TestEncoder::pagesTheReaderCannotShowAreRefused() {
    QFETCH(QString, extension);
    QFETCH(QSize, size);
    const QImage picture = makePage(size.width(), size.height(), kBlue);
    // The error text must state the refused size, for example kMaxPageSide + 1 followed by " x 1".
    const QString dimensions = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
    try {
        // A picture that is too large is expected to be refused by the constructor, whichever one
        // is used.
        if (extension.isEmpty()) {
            TMyThread encoder(picture);
        } else {
            const QString path =
                writeFile(dir, "wide." + extension, pictureFile(picture, extension));
            QRect rect;
            TMyThread encoder(path, rect);
        }
        QFAIL("an encoder was made");
    } catch (const EPageTooLargeError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(dimensions), e.what());
    }
}

QTEST_MAIN(TestEncoder)
#include "tst_import_encoder.moc"
