// The stored page image codec: what it writes is a level-9 zlib stream of a BMP file that zlib
// itself inflates; what it reads back is the page; damaged bytes raise, never crash.
#include "store/PageImage.h"
#include "tests/support/Bytes.h"
#include "tests/support/PageRows.h"

#include <QFile>
#include <QtEndian>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

// GCC names the address sanitizer with a macro, Clang through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIVARO_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef KIVARO_ADDRESS_SANITIZER
#define KIVARO_ADDRESS_SANITIZER 0
#endif

class TestPageImage : public QObject {
    Q_OBJECT
private slots:
    void encodedPageIsZlibOfABmpFile_data();
    void encodedPageIsZlibOfABmpFile();
    void storedBytesFromZlibDecode();
    void damagedBytesRaise_data();
    void damagedBytesRaise();
    void pageAtTheSideLimitDecodes();
    void errorsNameTheTitleAndPage();
};

void TestPageImage::encodedPageIsZlibOfABmpFile_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1 x 1") << QSize(1, 1);
    QTest::newRow("odd width pads rows") << QSize(3, 5);
    QTest::newRow("landscape") << QSize(301, 7);
    QTest::newRow("page") << QSize(425, 550);
    // Beyond Qt's default 128 MiB picture allocation limit.
    QTest::newRow("A4 scanned at 600 dpi") << QSize(4960, 7016);
}

void TestPageImage::encodedPageIsZlibOfABmpFile() {
    QFETCH(QSize, size);
    const QImage page = makePage(size.width(), size.height(), QColor(10, 200, 30), 7);
    const QByteArray stored = encodePageImage(page);
    QCOMPARE(quint8(stored[0]), quint8(0x78));
    QCOMPARE(quint8(stored[1]), quint8(0xDA));

    const TBmpInfo bmp = bmpInfo(inflateWithZlib(stored));
    QVERIFY(bmp.Valid);
    QCOMPARE(bmp.Width, size.width());
    QCOMPARE(bmp.Height, size.height()); // bottom-up rows

    const QImage back = decodePageImage(stored);
    QCOMPARE(back.size(), size);
    QCOMPARE(back.convertToFormat(QImage::Format_RGB32),
             page.convertToFormat(QImage::Format_RGB32));
}

void TestPageImage::storedBytesFromZlibDecode() {
    const QImage page = makePage(40, 30, Qt::blue, 3);
    const QImage back = decodePageImage(storedPageBytes(page));
    QCOMPARE(back.convertToFormat(QImage::Format_RGB32),
             page.convertToFormat(QImage::Format_RGB32));
}

namespace {

// A BMP file of the page with its size field set to `size`.
QByteArray bmpClaiming(const QImage& page, quint32 size) {
    QByteArray bmp = pageToBmp(page);
    qToLittleEndian<quint32>(size, bmp.data() + 2);
    return bmp;
}

// A BMP file whose last `missing` bytes of pixel rows are cut off, its size field matching.
QByteArray bmpWithRowsCutShort(const QImage& page, int missing) {
    QByteArray bmp = pageToBmp(page);
    bmp.chop(missing);
    qToLittleEndian<quint32>(quint32(bmp.size()), bmp.data() + 2);
    return bmp;
}

// A 24-bit BMP of width x height pixels, made without Qt, top-down for a negative height; the
// last `missing` bytes of its rows are left out.
QByteArray bmpOfSize(int width, int height, int missing = 0) {
    const qsizetype stride = (qsizetype(width) * 3 + 3) / 4 * 4;
    QByteArray bmp(54 + stride * std::abs(height) - missing, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    qToLittleEndian<quint32>(quint32(bmp.size()), bmp.data() + 2);
    qToLittleEndian<quint32>(54, bmp.data() + 10);
    qToLittleEndian<quint32>(40, bmp.data() + 14);
    qToLittleEndian<qint32>(width, bmp.data() + 18);
    qToLittleEndian<qint32>(height, bmp.data() + 22);
    qToLittleEndian<quint16>(1, bmp.data() + 26);
    qToLittleEndian<quint16>(24, bmp.data() + 28);
    return bmp;
}

} // namespace

void TestPageImage::damagedBytesRaise_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("reason");
    const QImage page = makePage(50, 50, Qt::red);
    const QByteArray good = storedPageBytes(page);
    QByteArray flipped = good;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x5A);

    QTest::newRow("empty") << QByteArray() << "not a zlib stream";
    QTest::newRow("not zlib") << QByteArray("plain text, no stream at all") << "not a zlib stream";
    QTest::newRow("cut short") << good.left(good.size() / 2) << "";
    QTest::newRow("bit damage") << flipped << "";
    // Its "size field" would ask for some 700 MiB.
    QTest::newRow("zlib of text") << zlibLevel9(QByteArray("hello, this is no bitmap").repeated(10))
                                  << "do not hold a BMP file";
    QTest::newRow("BMP size field lies")
        << zlibLevel9(bmpClaiming(makePage(4, 4), 0xFFFFFFF0u)) << "more than a page can be";
    // A row of some 20 bytes that would have a page's worth of memory reserved for it.
    QTest::newRow("tiny row claims a large page")
        << zlibLevel9(bmpClaiming(makePage(4, 4), 900'000'000u).left(14))
        << "more than 19 stored bytes can hold";
    QTest::newRow("size field claims more than the stream inflates to")
        << zlibLevel9(bmpClaiming(page, quint32(pageToBmp(page).size() + 1))) << "cut short";
    QTest::newRow("size field claims less than the stream inflates to")
        << zlibLevel9(bmpClaiming(page, quint32(pageToBmp(page).size() - 1))) << "inflate to more";
    QTest::newRow("BMP header only") << zlibLevel9(pageToBmp(makePage(4, 4)).left(20)) << "";
    QTest::newRow("last pixel row missing")
        << zlibLevel9(bmpWithRowsCutShort(page, 50 * 3)) << "rows are incomplete";
    QTest::newRow("one byte of the rows missing")
        << zlibLevel9(bmpWithRowsCutShort(makePage(3, 5), 1)) << "rows are incomplete";
    QTest::newRow("wider than a page can be")
        << zlibLevel9(bmpOfSize(kMaxPageSide + 1, 2)) << "16385 x 2 pixels";
    QTest::newRow("higher than a page can be")
        << zlibLevel9(bmpOfSize(2, kMaxPageSide + 1)) << "2 x 16385 pixels";
    QTest::newRow("top-down, one byte of the rows missing")
        << zlibLevel9(bmpOfSize(3, -5, 1)) << "rows are incomplete";
    QTest::newRow("top-down, higher than a page can be")
        << zlibLevel9(bmpOfSize(2, -(kMaxPageSide + 1))) << "2 x 16385 pixels";
}

void TestPageImage::damagedBytesRaise() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, reason);
    try {
        decodePageImage(stored);
        QFAIL("damaged bytes were decoded");
    } catch (const EPageImageError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(reason), e.what());
    }
}

void TestPageImage::pageAtTheSideLimitDecodes() {
    const QImage back = decodePageImage(zlibLevel9(bmpOfSize(kMaxPageSide, 2)));
    QCOMPARE(back.size(), QSize(kMaxPageSide, 2));
}

// Errors of a page being read name its title and page number, a lack of memory included.
void TestPageImage::errorsNameTheTitleAndPage() {
    try {
        decodePageImage(QByteArray("junk"), QStringLiteral("Vol. 2"), 7);
        QFAIL("junk was decoded");
    } catch (const EPageImageError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).startsWith("Page 7 of \"Vol. 2\""), e.what());
    }
#if defined(__SANITIZE_ADDRESS__) || KIVARO_ADDRESS_SANITIZER
    QSKIP("the sanitizer's allocator aborts instead of failing an allocation");
#else
    // 64 MiB of address space beyond what the process holds cannot take a 200 MiB page.
    const QByteArray stored = zlibLevel9(bmpOfSize(kMaxPageSide, 4300));
    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_AS, &saved) == 0);
    QFile status("/proc/self/statm");
    QVERIFY(status.open(QIODevice::ReadOnly));
    const qint64 mapped = status.readAll().split(' ').first().toLongLong() * sysconf(_SC_PAGESIZE);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(mapped + 64 * 1024 * 1024);
    QVERIFY(setrlimit(RLIMIT_AS, &tight) == 0);
    QString failure;
    try {
        decodePageImage(stored, QStringLiteral("Vol. 2"), 8);
    } catch (const EPageMemoryError& e) {
        failure = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        failure = QStringLiteral("wrong error: ") + QString::fromUtf8(e.what());
    }
    setrlimit(RLIMIT_AS, &saved);
    QVERIFY2(failure.startsWith("Page 8 of \"Vol. 2\""), qPrintable(failure));
    QVERIFY2(failure.contains("not enough memory"), qPrintable(failure));
#endif
}

QTEST_MAIN(TestPageImage)
#include "tst_pageimage.moc"
