// The stored page image codec: what it writes is a level-9 zlib stream of a BMP file that zlib
// itself inflates; what it reads back is the page; damaged bytes raise, never crash.
#include "store/PageImage.h"
#include "tests/support/Bytes.h"
#include "tests/support/PageRows.h"

#include <QtEndian>
#include <QtTest>

class TestPageImage : public QObject {
    Q_OBJECT
private slots:
    void encodedPageIsZlibOfABmpFile_data();
    void encodedPageIsZlibOfABmpFile();
    void storedBytesFromZlibDecode();
    void damagedBytesRaise_data();
    void damagedBytesRaise();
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

void TestPageImage::damagedBytesRaise_data() {
    QTest::addColumn<QByteArray>("stored");
    const QByteArray good = storedPageBytes(makePage(50, 50, Qt::red));
    QByteArray flipped = good;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x5A);
    QByteArray hugeSize = pageToBmp(makePage(4, 4));
    qToLittleEndian<quint32>(0xFFFFFFF0u, hugeSize.data() + 2);

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not zlib") << QByteArray("plain text, no stream at all");
    QTest::newRow("cut short") << good.left(good.size() / 2);
    QTest::newRow("bit damage") << flipped;
    QTest::newRow("zlib of text") << zlibLevel9(
        QByteArray("hello, this is no bitmap").repeated(10));
    QTest::newRow("BMP size field lies") << zlibLevel9(hugeSize);
    QTest::newRow("BMP header only") << zlibLevel9(pageToBmp(makePage(4, 4)).left(20));
}

void TestPageImage::damagedBytesRaise() {
    QFETCH(QByteArray, stored);
    QVERIFY_THROWS_EXCEPTION(EPageImageError, decodePageImage(stored));
}

QTEST_MAIN(TestPageImage)
#include "tst_pageimage.moc"
