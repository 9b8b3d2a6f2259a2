// Page images made from display-device rasters: bitmap description, pixel conversions, row
// order, and rasters whose rows or formats do not fit the bitmap.
#include "gs/GS_Api.h"

#include <QtTest>

namespace {

// Builds TGS_Image objects directly from small hand-made rasters and checks the result: the bitmap
// header, the QImage format, pixel bytes after conversion, row order, and what happens with short
// strides or missing input. The constructor gets a null first argument throughout, followed by
// width, height, bytes between rows, a Ghostscript format word and a raster pointer. Every raster
// holds at least height times stride bytes. Bytes turns ints into a raster, and RowBytes pulls the
// leading bytes of one bitmap row for comparison.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

// count must stay within the converted bitmap's bytesPerLine, since only that row is read.
QByteArray RowBytes(const QImage& image, int row, int count) {
    return QByteArray(reinterpret_cast<const char*>(image.constScanLine(row)), count);
}

// Format words assembled from Ghostscript's flags.
constexpr uint32_t kBottom = gs::DISPLAY_BOTTOMFIRST;
constexpr uint32_t kLittle = gs::DISPLAY_LITTLEENDIAN;
// These hold only colour and depth flags; the rows add the alpha, endian and row-order flags as
// needed.
constexpr uint32_t kRgb8 = gs::DISPLAY_COLORS_RGB | gs::DISPLAY_DEPTH_8;
constexpr uint32_t kNative16 = gs::DISPLAY_COLORS_NATIVE | gs::DISPLAY_DEPTH_16;
constexpr uint32_t kGray8 = gs::DISPLAY_COLORS_GRAY | gs::DISPLAY_DEPTH_8;

} // namespace

class TestGsImage : public QObject {
    Q_OBJECT

private slots:
    // bitCount and colorsUsed are what the header must report, and bitsPerPixel is what the image
    // reports. They differ where the source is widened: the 16-bit screen format reports 16 in the
    // header but 24 in the image. Palette formats report their palette size, such as 16 or 2; all
    // others report 0.
    void bitmapDescription_data() {
        QTest::addColumn<uint>("format");
        QTest::addColumn<int>("bitCount");
        QTest::addColumn<int>("bitsPerPixel");
        QTest::addColumn<int>("colorsUsed");
        QTest::addColumn<int>("imageFormat");
        QTest::newRow("32-bit screen") << 198788u << 24 << 24 << 0 << int(QImage::Format_BGR888);
        QTest::newRow("24-bit screen") << 198660u << 24 << 24 << 0 << int(QImage::Format_BGR888);
        QTest::newRow("16-bit screen") << 204801u << 16 << 24 << 0 << int(QImage::Format_BGR888);
        QTest::newRow("8-bit screen") << 198657u << 8 << 8 << 96 << int(QImage::Format_Indexed8);
        QTest::newRow("4-bit screen") << 197633u << 4 << 4 << 16 << int(QImage::Format_Indexed8);
        QTest::newRow("1-bit screen") << 196865u << 1 << 1 << 2 << int(QImage::Format_Mono);
        // Grey depends on row order. Bottom first becomes 24-bit BGR888, while top first stays
        // indexed with 256 colours.
        QTest::newRow("grey, bottom first")
            << (kGray8 | kBottom) << 24 << 24 << 0 << int(QImage::Format_BGR888);
        QTest::newRow("grey, top first") << kGray8 << 8 << 8 << 256 << int(QImage::Format_Indexed8);
        QTest::newRow("xRGB, bottom first") << (kRgb8 | gs::DISPLAY_UNUSED_FIRST | kBottom) << 32
                                            << 32 << 0 << int(QImage::Format_RGB32);
        QTest::newRow("native 16, big-endian")
            << (kNative16 | kBottom) << 24 << 24 << 0 << int(QImage::Format_BGR888);
        QTest::newRow("CMYK") << uint(gs::DISPLAY_COLORS_CMYK | gs::DISPLAY_DEPTH_8) << 24 << 24
                              << 0 << int(QImage::Format_BGR888);
        // A layout with no description gets a zero bit count but still an RGB32 bitmap.
        QTest::newRow("not described: 16-bit RGB")
            << uint(gs::DISPLAY_COLORS_RGB | gs::DISPLAY_DEPTH_16) << 0 << 0 << 0
            << int(QImage::Format_RGB32);
    }

    void bitmapDescription() {
        QFETCH(uint, format);
        QFETCH(int, bitCount);
        QFETCH(int, bitsPerPixel);
        QFETCH(int, colorsUsed);
        QFETCH(int, imageFormat);
        // Two zeroed rows of 32 bytes are enough for a 3x2 image in any of these formats.
        const QByteArray raster(64, '\0');
        const TGS_Image image(nullptr, 3, 2, 32, format,
                              reinterpret_cast<const uchar*>(raster.constData()));
        const TBitmapInfoHeader& header = image.BmpInfoHeader();
        // 40 is the size of a BITMAPINFOHEADER record.
        QCOMPARE(header.biSize, 40u);
        QCOMPARE(header.biWidth, 3);
        QCOMPARE(header.biHeight, 2);
        QCOMPARE(header.biPlanes, 1);
        QCOMPARE(int(header.biBitCount), bitCount);
        QCOMPARE(int(header.biClrUsed), colorsUsed);
        QCOMPARE(int(header.biClrImportant), colorsUsed);
        QCOMPARE(image.BitsPerPixel(), bitsPerPixel);
        QCOMPARE(int(image.Bitmap().format()), imageFormat);
        QCOMPARE(image.Bitmap().size(), QSize(3, 2));
        // The format word and stride are expected back exactly as given.
        QCOMPARE(image.GS_Format().Format, format);
        QCOMPARE(image.GS_Raster(), 32);
    }

    // Each row gives the raw bytes of one pixel and the three bytes expected at the start of the
    // bitmap row, in the blue, green, red order that BGR888 stores.
    void singlePixel_data() {
        QTest::addColumn<uint>("format");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("pixel");
        QTest::newRow("5-5-5 white") << 204801u << Bytes({0xFF, 0x7F}) << Bytes({255, 255, 255});
        QTest::newRow("5-5-5 blue") << 204801u << Bytes({0x1F, 0x00}) << Bytes({255, 0, 0});
        // 0x4000 sets only the top bit of the 5-bit red field, so red comes out near half, at 132,
        // and blue and green stay 0.
        QTest::newRow("5-5-5 mid red") << 204801u << Bytes({0x00, 0x40}) << Bytes({0, 0, 132});
        QTest::newRow("5-6-5 red")
            << (204801u | gs::DISPLAY_NATIVE_565) << Bytes({0x00, 0xF8}) << Bytes({0, 0, 255});
        QTest::newRow("5-6-5 green")
            << (204801u | gs::DISPLAY_NATIVE_565) << Bytes({0xE0, 0x07}) << Bytes({0, 255, 0});
        // BGRx keeps its first three bytes and drops the fourth.
        QTest::newRow("BGRx little-endian")
            << 198788u << Bytes({0x11, 0x22, 0x33, 0x00}) << Bytes({0x11, 0x22, 0x33});
        // With the big-endian flag the bytes are alpha, red, green, blue. They come out reversed,
        // with the alpha byte dropped.
        QTest::newRow("ARGB big-endian")
            << (kRgb8 | gs::DISPLAY_ALPHA_FIRST | kBottom) << Bytes({0x00, 0x11, 0x22, 0x33})
            << Bytes({0x33, 0x22, 0x11});
        // The one grey byte is repeated into all three channels.
        QTest::newRow("grey") << (kGray8 | kLittle | kBottom) << Bytes({0x80})
                              << Bytes({0x80, 0x80, 0x80});
        QTest::newRow("BGR copied") << 198660u << Bytes({1, 2, 3}) << Bytes({1, 2, 3});
        QTest::newRow("RGB big-endian")
            << (kRgb8 | kBottom) << Bytes({1, 2, 3}) << Bytes({3, 2, 1});
        // The leading unused byte is skipped, and the next three are kept in order.
        QTest::newRow("xBGR little-endian") << (kRgb8 | gs::DISPLAY_UNUSED_FIRST | kLittle)
                                            << Bytes({0, 1, 2, 3}) << Bytes({1, 2, 3});
    }

    void singlePixel() {
        QFETCH(uint, format);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, pixel);
        QByteArray raster = source;
        // Padding to the 8-byte stride keeps even 4-byte formats inside the buffer.
        raster.resize(8, '\0');
        const TGS_Image image(nullptr, 1, 1, 8, format,
                              reinterpret_cast<const uchar*>(raster.constData()));
        QCOMPARE(RowBytes(image.Bitmap(), 0, 3), pixel);
    }

    // This format gives an RGB32 image, so the pixel value is compared instead of row bytes. qRgb
    // sets alpha to 255, so the unused leading byte must not turn into transparency.
    void xrgbBecomesOpaque32Bit() {
        const QByteArray raster = Bytes({0x00, 0x11, 0x22, 0x33, 0, 0, 0, 0});
        const TGS_Image image(nullptr, 1, 1, 8, kRgb8 | gs::DISPLAY_UNUSED_FIRST | kBottom,
                              reinterpret_cast<const uchar*>(raster.constData()));
        QCOMPARE(image.Bitmap().pixel(0, 0), qRgb(0x11, 0x22, 0x33));
    }

    // firstBytes lists the fill values expected in bitmap rows 0, 1 and 2: reversed for the
    // bottom-first format, kept as they are for the top-first one.
    void rowsTurnedTopFirst_data() {
        QTest::addColumn<uint>("format");
        QTest::addColumn<QList<int>>("firstBytes");
        QTest::newRow("bottom first") << 198660u << QList<int>{30, 20, 10};
        QTest::newRow("top first") << uint(kRgb8 | kLittle) << QList<int>{10, 20, 30};
    }

    void rowsTurnedTopFirst() {
        QFETCH(uint, format);
        QFETCH(QList<int>, firstBytes);
        // Three rows of two pixels, 8 bytes apart; each row filled with its own value.
        QByteArray raster;
        for (const int value : {10, 20, 30})
            raster += QByteArray(6, char(value)) + QByteArray(2, '\xEE');
        const TGS_Image image(nullptr, 2, 3, 8, format,
                              reinterpret_cast<const uchar*>(raster.constData()));
        for (int row = 0; row < 3; ++row)
            QCOMPARE(RowBytes(image.Bitmap(), row, 6), QByteArray(6, char(firstBytes.at(row))));
    }

    void unconvertedRowsAreCutToTheBitmapRow() {
        // CMYK has no conversion: its 4-byte pixels are copied as far as the 24-bit row holds.
        const QByteArray raster = QByteArray("ABCDEFGHIJKLMNOP", 16);
        const TGS_Image image(nullptr, 2, 1, 16, gs::DISPLAY_COLORS_CMYK | gs::DISPLAY_DEPTH_8,
                              reinterpret_cast<const uchar*>(raster.constData()));
        // 2 pixels times 3 bytes is 6, rounded up to 8 by QImage's 4-byte row alignment. The
        // raster bytes ABCDEFGH fill it, and IJKLMNOP are dropped.
        QCOMPARE(image.Bitmap().bytesPerLine(), 8);
        QCOMPARE(RowBytes(image.Bitmap(), 0, 8), QByteArray("ABCDEFGH"));
    }

    void strideTooShortForTheFormatIsNotOverread() {
        // Four BGRx pixels need 16 bytes a row; a stride of 8 must not be read beyond.
        const QByteArray raster = QByteArray("abcdefgh", 8);
        const TGS_Image image(nullptr, 4, 1, 8, 198788,
                              reinterpret_cast<const uchar*>(raster.constData()));
        // The bitmap row is 12 bytes, 4 pixels times 3, but only the 8 bytes the stride holds are
        // expected, copied unconverted.
        QCOMPARE(RowBytes(image.Bitmap(), 0, 8), QByteArray("abcdefgh"));
    }

    void fourBitPixelsWidened() {
        // 0x12 0x30 hold the nibbles 1, 2, 3 and 0. The three pixels take the first three, high
        // nibble first, each widened to one byte.
        const QByteArray raster = Bytes({0x12, 0x30, 0, 0, 0, 0, 0, 0});
        const TGS_Image image(nullptr, 3, 1, 8, 197633,
                              reinterpret_cast<const uchar*>(raster.constData()));
        QCOMPARE(RowBytes(image.Bitmap(), 0, 3), Bytes({1, 2, 3}));
    }

    // Top-first grey keeps its bytes as 8-bit indices, unchanged, unlike bottom-first grey, which
    // becomes BGR888.
    void greyTopFirstStaysEightBit() {
        const QByteArray raster = Bytes({7, 8, 9, 0, 0, 0, 0, 0});
        const TGS_Image image(nullptr, 3, 1, 8, kGray8,
                              reinterpret_cast<const uchar*>(raster.constData()));
        QCOMPARE(image.Bitmap().format(), QImage::Format_Indexed8);
        QCOMPARE(RowBytes(image.Bitmap(), 0, 3), Bytes({7, 8, 9}));
    }

    void missingRasterGivesEmptyImage_data() {
        QTest::addColumn<bool>("withRaster");
        QTest::addColumn<int>("width");
        QTest::newRow("null raster") << false << 4;
        QTest::newRow("no width") << true << 0;
    }

    // Both a null raster and a zero width must give a null bitmap with a reported size of 0x0,
    // even though the height passed is 2.
    void missingRasterGivesEmptyImage() {
        QFETCH(bool, withRaster);
        QFETCH(int, width);
        const QByteArray raster(32, '\0');
        const auto* pixels =
            withRaster ? reinterpret_cast<const uchar*>(raster.constData()) : nullptr;
        const TGS_Image image(nullptr, width, 2, 16, 198788, pixels);
        QVERIFY(image.Bitmap().isNull());
        QCOMPARE(image.Width(), 0);
        QCOMPARE(image.Height(), 0);
    }
};

QTEST_GUILESS_MAIN(TestGsImage)
#include "tst_gs_image.moc"
