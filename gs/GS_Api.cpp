// The Ghostscript API object, its revision record, worker thread, display device and page
// images.
#include "gs/GS_Api.h"

#include "gs/GS_Dll.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>

using namespace gs;

namespace {

// Passed as argv[0] ahead of the caller's arguments and used as the first word of the debug
// command line; only its text is used, and no program of that name is started.
const QString PROGRAM_NAME = QStringLiteral("gswin64c.exe");

// Ghostscript must never see a C++ exception: a failing callback answers with an error code.
template <typename Body> int Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        // Every exception type is caught, not only std::exception, so the noexcept function always
        // hands Ghostscript an int.
        return ErrorCode(gs_error_unknownerror);
    }
}

// Appends text to a line list the way a list's Text property splits it: CR LF, CR and LF each
// end a line, and a final line break adds no empty line.
void AppendLines(QStringList& lines, const QString& text) {
    // start marks the first character of the current line. Example: "a\r\nb\n" yields "a" at the
    // CR, skips the LF, then yields "b" at the final LF, leaving start at the end; "a\n\nb" yields
    // "a", "" and "b".
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR followed by LF is one break: the LF is skipped so it does not end an extra empty
        // line.
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Only text after the last break becomes a line, so an empty text, or one ending in a break,
    // adds nothing here.
    if (start < size)
        lines.append(text.mid(start));
}

} // namespace

// ---- TGS_ImageData ----

void TGS_ImageData::SetDataAndSize(int32_t AWidth, int32_t AHeight, int32_t ARaster,
                                   uint32_t AFormat, uchar* PImage) {
    // Only stores the values, including the raster pointer; the pixels are copied only when a
    // TGS_Image is built from this record.
    Width = AWidth;
    Height = AHeight;
    Raster = ARaster;
    Format = AFormat;
    ImageData = PImage;
}

// ---- TGS_Image ----

TGS_Image::TGS_Image(TGS_Display* ADisplays, int32_t AWidth, int32_t AHeight, int32_t ARaster,
                     uint32_t AFormat, const uchar* PImage)
    : FDisplay(ADisplays) {
    // The format is set before SetupHeader, which derives the bit count from it, and the raster
    // before LoadRaster, which steps through the source by it.
    FGS_Format.Format = AFormat;
    FGS_Raster = ARaster;
    SetupHeader(AWidth, AHeight);
    LoadRaster(PImage);
}

// Delegates, so a page built from the list's record is converted exactly like one built from
// separate values.
TGS_Image::TGS_Image(TGS_Display* ADisplays, const TGS_ImageData& AData)
    : TGS_Image(ADisplays, AData.Width, AData.Height, AData.Raster, AData.Format, AData.ImageData) {
}

// Splits a 5-5-5 word into blue (bits 0-4), green (5-9) and red (10-14), written in B, G, R order.
// Each 5-bit value is scaled to 8 bits by shifting left three and filling the low bits from its
// top bits: 31 gives 248 + 7 = 255, 16 gives 128 + 4 = 132, and 0 stays 0.
void TGS_Image::Convert555(uint16_t word, uchar* bgr) {
    const auto widen5 = [](unsigned v) { return static_cast<uchar>(v * 8 + v / 4); };
    bgr[0] = widen5(word & 0x1F);
    bgr[1] = widen5((word >> 5) & 0x1F);
    bgr[2] = widen5((word >> 10) & 0x1F);
}

// As Convert555, but with six green bits (5-10) and red at 11-15; a 6-bit value becomes v*4 +
// v/16, so 63 gives 252 + 3 = 255.
void TGS_Image::Convert565(uint16_t word, uchar* bgr) {
    const auto widen5 = [](unsigned v) { return static_cast<uchar>(v * 8 + v / 4); };
    const auto widen6 = [](unsigned v) { return static_cast<uchar>(v * 4 + v / 16); };
    bgr[0] = widen5(word & 0x1F);
    bgr[1] = widen6((word >> 5) & 0x3F);
    bgr[2] = widen5((word >> 11) & 0x1F);
}

// Rounds a header bit count up to a depth the QImage side handles: 2 or 3 become 4, 16 becomes 24,
// anything above 24 becomes 32, and zero or less gives 0, which PixelFormatOf treats like 32.
int32_t TGS_Image::BitsPerPixelOf(int32_t ABitCount) const {
    if (ABitCount <= 0)
        return 0;
    if (ABitCount <= 1)
        return 1;
    if (ABitCount <= 4)
        return 4;
    if (ABitCount <= 8)
        return 8;
    if (ABitCount <= 24)
        return 24;
    return 32;
}

// Picks the QImage format LoadRaster allocates; ConvertRow then writes three bytes per pixel into
// a 24-bit target and four into a 32-bit one.
QImage::Format TGS_Image::PixelFormatOf(int32_t ABitsPerPixel) const {
    switch (ABitsPerPixel) {
    case 1:
        return QImage::Format_Mono;
    case 4: // QImage has no 4-bit format: the nibbles are widened to bytes.
    case 8:
        return QImage::Format_Indexed8;
    case 24:
        return QImage::Format_BGR888;
    default: // 32 bits, and the screen's own format for a raster that is not recognised
        return QImage::Format_RGB32;
    }
}

// The header's bit count says how the page will be held, not how Ghostscript delivers it:
// little-endian native 16-bit pixels and bottom-first 8-bit gray are both held as 24-bit, and CMYK
// or separation output is recorded as 24-bit.
void TGS_Image::SetupHeader(int32_t AWidth, int32_t AHeight) {
    // Zeroed first, so fields not set below, and the bit count of an unrecognised format, are
    // zero; a zero bit count later selects the 32-bit format.
    FBmpInfoHeader = {};
    FBmpInfoHeader.biSize = sizeof(TBitmapInfoHeader);
    FBmpInfoHeader.biWidth = AWidth;
    FBmpInfoHeader.biHeight = AHeight;
    FBmpInfoHeader.biPlanes = 1;

    const uint32_t depth = FGS_Format.Depth();
    const bool bottomFirst = FGS_Format.FirstRow() == DISPLAY_BOTTOMFIRST;
    uint16_t bitCount = 0;
    uint32_t colorsUsed = 0;
    switch (FGS_Format.Colors()) {
    case DISPLAY_COLORS_NATIVE:
        // A little-endian 16-bit native pixel keeps 16 here, which BitsPerPixelOf widens to 24 for
        // ConvertRow's 5-5-5 or 5-6-5 expansion.
        if (depth == DISPLAY_DEPTH_1)
            bitCount = 1, colorsUsed = 2;
        else if (depth == DISPLAY_DEPTH_4)
            bitCount = 4, colorsUsed = 16;
        else if (depth == DISPLAY_DEPTH_8)
            bitCount = 8, colorsUsed = 96;
        else if (depth == DISPLAY_DEPTH_16)
            bitCount = FGS_Format.Endian() == DISPLAY_LITTLEENDIAN ? 16 : 24;
        break;
    case DISPLAY_COLORS_GRAY:
        if (depth == DISPLAY_DEPTH_1)
            bitCount = 1, colorsUsed = 2;
        else if (depth == DISPLAY_DEPTH_4)
            bitCount = 4, colorsUsed = 16;
        else if (depth == DISPLAY_DEPTH_8 && bottomFirst)
            bitCount = 24;
        else if (depth == DISPLAY_DEPTH_8)
            bitCount = 8, colorsUsed = 256;
        break;
    case DISPLAY_COLORS_RGB:
        if (depth == DISPLAY_DEPTH_8)
            bitCount = FGS_Format.Alpha() == DISPLAY_UNUSED_FIRST && bottomFirst ? 32 : 24;
        break;
    case DISPLAY_COLORS_CMYK:
    case DISPLAY_COLORS_SEPARATION:
        bitCount = 24;
        break;
    default:
        break;
    }
    FBmpInfoHeader.biBitCount = bitCount;
    FBmpInfoHeader.biClrUsed = colorsUsed;
    FBmpInfoHeader.biClrImportant = colorsUsed;
    // FBitsPerPixel, not biBitCount, selects the QImage format and the row conversion.
    FBitsPerPixel = BitsPerPixelOf(bitCount);
}

// A missing raster, or a non-positive size or stride, leaves FBitmap null: the page exists but
// holds no picture.
void TGS_Image::LoadRaster(const uchar* PImage) {
    if (!PImage)
        return;
    const int width = FBmpInfoHeader.biWidth;
    const int height = FBmpInfoHeader.biHeight;
    if (width <= 0 || height <= 0 || FGS_Raster <= 0)
        return;
    // The page is copied into memory owned by the QImage, so nothing here keeps pointing at
    // Ghostscript's raster once the constructor returns.
    FBitmap = QImage(width, height, PixelFormatOf(FBitsPerPixel));
    // A null QImage here means the allocation failed; std::bad_alloc then leaves through the
    // display callback, whose guard turns it into an error code.
    if (FBitmap.isNull())
        throw std::bad_alloc();
    const bool bottomFirst = FGS_Format.FirstRow() == DISPLAY_BOTTOMFIRST;
    // The fallback copy takes the shorter row length, so it neither reads past a source row nor
    // writes past a target row; with a shorter stride, the rest of the target row keeps its
    // allocated contents.
    const auto copyBytes = std::min<qsizetype>(FBitmap.bytesPerLine(), FGS_Raster);
    for (int row = 0; row < height; ++row) {
        // Bottom-first rasters are flipped: for a height of 3, target rows 0, 1 and 2 come from
        // source rows 2, 1 and 0.
        const int sourceRow = bottomFirst ? height - 1 - row : row;
        const uchar* source = PImage + static_cast<qsizetype>(sourceRow) * FGS_Raster;
        if (!ConvertRow(source, row))
            std::memcpy(FBitmap.scanLine(row), source, static_cast<size_t>(copyBytes));
    }
}

// Returns true when it has written the whole target row itself, and false when the caller should
// copy the raw bytes; every branch checks its source size before writing anything.
bool TGS_Image::ConvertRow(const uchar* ASource, int ARow) {
    uchar* target = FBitmap.scanLine(ARow);
    const qsizetype width = FBitmap.width();
    // Never read past the source row: a stride too short for the format is copied instead.
    const auto sourceHolds = [&](qsizetype bytesPerPixel) {
        // Example: a 100-pixel row of 16-bit pixels needs 200 source bytes, so a stride of 199
        // fails this test and the row is copied instead.
        return width * bytesPerPixel <= FGS_Raster;
    };
    const uint32_t colors = FGS_Format.Colors();
    const uint32_t depth = FGS_Format.Depth();
    const bool little = FGS_Format.Endian() == DISPLAY_LITTLEENDIAN;

    // Each source byte holds two pixels, high nibble first, and each nibble becomes one index byte
    // in the 8-bit target; a width of 5 needs (5 + 1) / 2 = 3 source bytes.
    if (FBitsPerPixel == 4) {
        if ((width + 1) / 2 > FGS_Raster)
            return false;
        for (qsizetype x = 0; x < width; ++x) {
            const uchar pair = ASource[x / 2];
            target[x] = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
        }
        return true;
    }

    // 24-bit bitmaps take B, G, R; 32-bit ones B, G, R and an opaque fourth byte.
    const int step = FBitsPerPixel == 24 ? 3 : FBitsPerPixel == 32 ? 4 : 0;
    // 1- and 8-bit targets share the source's layout and are copied.
    if (step == 0)
        return false;
    const auto finish = [&](uchar* pixel) {
        if (step == 4)
            pixel[3] = 0xFF;
    };

    // Only little-endian 16-bit words are expanded here, low byte first in the source.
    if (colors == DISPLAY_COLORS_NATIVE && depth == DISPLAY_DEPTH_16 && little && sourceHolds(2)) {
        const bool is565 = FGS_Format.Native555() == DISPLAY_NATIVE_565;
        for (qsizetype x = 0; x < width; ++x) {
            const auto word = static_cast<uint16_t>(ASource[2 * x] | ASource[2 * x + 1] << 8);
            uchar* pixel = target + x * step;
            is565 ? Convert565(word, pixel) : Convert555(word, pixel);
            finish(pixel);
        }
        return true;
    }
    if (colors == DISPLAY_COLORS_GRAY && depth == DISPLAY_DEPTH_8 && sourceHolds(1)) {
        for (qsizetype x = 0; x < width; ++x) {
            uchar* pixel = target + x * step;
            pixel[0] = pixel[1] = pixel[2] = ASource[x];
            finish(pixel);
        }
        return true;
    }
    // b, g and r pick the colour bytes out of each source pixel. Example: big-endian with the
    // extra byte first stores X, R, G, B, giving b = 3, g = 2, r = 1; little-endian with it last
    // stores B, G, R, X, giving b = 0, g = 1, r = 2.
    if (colors == DISPLAY_COLORS_RGB && depth == DISPLAY_DEPTH_8) {
        const uint32_t alpha = FGS_Format.Alpha();
        const bool extraFirst = alpha == DISPLAY_ALPHA_FIRST || alpha == DISPLAY_UNUSED_FIRST;
        const bool extraLast = alpha == DISPLAY_ALPHA_LAST || alpha == DISPLAY_UNUSED_LAST;
        // Source byte of blue, green, red, and the source pixel size.
        int b = 0, g = 1, r = 2, size = 3;
        if (extraFirst)
            size = 4, b = little ? 1 : 3, g = 2, r = little ? 3 : 1;
        else if (extraLast)
            size = 4, b = little ? 0 : 2, g = 1, r = little ? 2 : 0;
        else if (!little)
            b = 2, r = 0;
        else if (step == 3)
            return false; // already B, G, R: copied as it is
        // The check uses the source pixel size, which may be 4 even when the target takes 3 bytes
        // per pixel.
        if (!sourceHolds(size))
            return false;
        for (qsizetype x = 0; x < width; ++x) {
            const uchar* in = ASource + x * size;
            uchar* pixel = target + x * step;
            pixel[0] = in[b];
            pixel[1] = in[g];
            pixel[2] = in[r];
            finish(pixel);
        }
        return true;
    }
    return false;
}

// ---- TGS_ImageList ----

TGS_ImageList::TGS_ImageList(TGS_Display* ADisplays)
    : FDisplays(ADisplays) {}

// Builds the page from the record filled by the latest size callback and returns its index, which
// is the last one.
int32_t TGS_ImageList::AddFromImageData() {
    FImages.push_back(std::make_unique<TGS_Image>(FDisplays, FImageData));
    return Count() - 1;
}

// A new device starts from an empty record, so no size or raster from an earlier device carries
// over before the next size callback.
void TGS_ImageList::InitImageData(void* ADevice) {
    FImageData = {};
    FImageData.Device = ADevice;
}

void TGS_ImageList::SetDataAndSize(int32_t AWidth, int32_t AHeight, int32_t ARaster,
                                   uint32_t AFormat, uchar* PImage) {
    FImageData.SetDataAndSize(AWidth, AHeight, ARaster, AFormat, PImage);
}

// ---- TGS_Display ----

namespace {

// The handle is the caller handle given out in Callout, the display object; a null one throws, and
// the entry's guard turns that into an error code.
TGS_Display* DisplayOf(void* handle) {
    if (!handle)
        throw std::invalid_argument("display callback without a handle");
    return static_cast<TGS_Display*>(handle);
}

// One table entry: hands Ghostscript's arguments unchanged to the display object's handler.
// The argument types come from the table's function pointer the entry is assigned to.
template <auto Handler, typename... Args>
int DisplayEntry(void* handle, void* device, Args... args) {
    // Guarded also catches what DisplayOf throws, so no exception from a handler reaches
    // Ghostscript.
    return Guarded([&] { return (DisplayOf(handle)->*Handler)(device, args...); });
}

} // namespace

// The callback table is filled once here; Callout later hands it to Ghostscript together with this
// object as the handle.
TGS_Display::TGS_Display(TGS_Api* AApi)
    : FApi(AApi) {
    InitDisplay();
    FImageList = std::make_unique<TGS_ImageList>(this);
}

TGS_Display::~TGS_Display() = default;

void TGS_Display::InitDisplay() {
    // Zeroing first leaves every callback field not assigned below empty.
    FCallback = {};
    FCallback.size = sizeof(display_callback_s);
    FCallback.version_major = DISPLAY_VERSION_MAJOR;
    FCallback.version_minor = DISPLAY_VERSION_MINOR;
    FCallback.display_open = DisplayEntry<&TGS_Display::EventOpen>;
    FCallback.display_preclose = DisplayEntry<&TGS_Display::EventPreclose>;
    FCallback.display_close = DisplayEntry<&TGS_Display::EventClose>;
    FCallback.display_presize = DisplayEntry<&TGS_Display::EventPresize>;
    FCallback.display_size = DisplayEntry<&TGS_Display::EventSize>;
    FCallback.display_sync = DisplayEntry<&TGS_Display::EventSync>;
    FCallback.display_page = DisplayEntry<&TGS_Display::EventPage>;
    FCallback.display_update = DisplayEntry<&TGS_Display::EventUpdate>;
    // Ghostscript allocates and owns the raster memory.
    FCallback.display_memalloc = nullptr;
    FCallback.display_memfree = nullptr;
    FCallback.display_separation = DisplayEntry<&TGS_Display::EventSeparation>;
    FCallback.display_adjust_band_height = DisplayEntry<&TGS_Display::EventAdjustBandHeight>;
    FCallback.display_rectangle_request = DisplayEntry<&TGS_Display::EventRectangleRequest>;
}

// Drops every page held so far; RegisterCallbacks calls it when a new instance is set up.
void TGS_Display::Clear() {
    FImageList->Clear();
}

// Out-of-range indices give nullptr; the page stays owned by the list.
TGS_Image* TGS_Display::GetPage(int AIdx) const {
    if (AIdx < 0 || AIdx >= PageCount())
        return nullptr;
    return FImageList->Items(AIdx);
}

// Unlike GetPage, this hands ownership of the page to the caller.
std::unique_ptr<TGS_Image> TGS_Display::TakePage(int AIdx) {
    if (AIdx < 0 || AIdx >= PageCount())
        return nullptr;
    return FImageList->Take(AIdx);
}

int TGS_Display::PageCount() const {
    return FImageList->Count();
}

// Traces go through the API object's debug log, which writes only when its own debug flag is set.
void TGS_Display::Trace(const QString& line) const {
    if (FApi)
        FApi->DebugLog(line);
}

int TGS_Display::EventAdjustBandHeight(void* ADevice, int ABandHeight) {
    if (Debug)
        Trace(QString::asprintf("TGSDisplays.EventAdjustBandHeight: device=%p bandheight=%d",
                                ADevice, ABandHeight));
    // Every event answers with its handler's result, or 0 when no handler is set.
    return OnAdjustBandHeight ? OnAdjustBandHeight(ADevice, ABandHeight) : 0;
}

int TGS_Display::EventClose(void* ADevice) {
    if (Debug)
        Trace(QString::asprintf("TGSDisplays.EventClose: close device %p", ADevice));
    return OnClose ? OnClose(ADevice) : 0;
}

int TGS_Display::EventMemAlloc(void* ADevice, size_t ASize) {
    return OnMemAlloc ? OnMemAlloc(ADevice, ASize) : 0;
}

int TGS_Display::EventMemFree(void* ADevice, void* AMem) {
    return OnMemFree ? OnMemFree(ADevice, AMem) : 0;
}

int TGS_Display::EventOpen(void* ADevice) {
    if (Debug)
        Trace(QString::asprintf("TGSDisplays.EventOpen: open device %p", ADevice));
    // Opening a device resets the page record before any size callback arrives.
    FImageList->InitImageData(ADevice);
    return OnOpen ? OnOpen(ADevice) : 0;
}

int TGS_Display::EventPage(void* ADevice, int ACopies, int AFlush) {
    if (Debug)
        Trace(QString::asprintf("TGSDisplays.EventPage: copies=%d flush=%d", ACopies, AFlush));
    // Each page callback adds one page built from the last size callback's raster, before the
    // handler runs.
    FImageList->AddFromImageData();
    return OnPage ? OnPage(ADevice, ACopies, AFlush) : 0;
}

int TGS_Display::EventPreclose(void* ADevice) {
    if (Debug)
        Trace(QString::asprintf("TGSDisplays.EventPreclose: device=%p", ADevice));
    return OnPreclose ? OnPreclose(ADevice) : 0;
}

int TGS_Display::EventPresize(void* ADevice, int AWidth, int AHeight, int ARaster,
                              uint32_t AFormat) {
    if (Debug)
        Trace(QString::asprintf("TGSDisplays.EventPresize: width=%d height=%d raster=%d format=%d",
                                AWidth, AHeight, ARaster, static_cast<int>(AFormat)));
    return OnPresize ? OnPresize(ADevice, AWidth, AHeight, ARaster, AFormat) : 0;
}

int TGS_Display::EventRectangleRequest(void* ADevice, void** AMemory, int* AOx, int* AOy,
                                       int* ARaster, int* APlaneRaster, int* X, int* Y, int* W,
                                       int* H) {
    // Without a handler the request is answered with 0 and none of the pointers is read.
    if (!OnRectangleRequest)
        return 0;
    if (!AMemory || !AOx || !AOy || !ARaster || !APlaneRaster || !X || !Y || !W || !H)
        return ErrorCode(gs_error_unknownerror);
    // The handler gets the pointed-to values; the trace after the call shows them as they stand
    // once the handler has returned.
    const int result =
        OnRectangleRequest(ADevice, *AMemory, *AOx, *AOy, *ARaster, *APlaneRaster, *X, *Y, *W, *H);
    if (Debug)
        Trace(QString::asprintf("TGSDisplays.EventRectangleRequest: memory=%p raster=%d "
                                "plane_raster=%d x=%d y=%d w=%d h=%d",
                                static_cast<void*>(AMemory), *ARaster, *APlaneRaster, *X, *Y, *W,
                                *H));
    return result;
}

int TGS_Display::EventSeparation(void* ADevice, int AComponent, const char* AComponentName,
                                 uint16_t C, uint16_t M, uint16_t Y, uint16_t K) {
    // A null name becomes a null QString, so neither the handler nor the trace sees a null
    // pointer.
    const QString name = AComponentName ? QString::fromLocal8Bit(AComponentName) : QString();
    if (Debug)
        Trace(QString::asprintf("TGSDisplays.EventSeparation: device=%p component=%d name=%s "
                                "c=%d m=%d y=%d k=%d",
                                ADevice, AComponent, qUtf8Printable(name), C, M, Y, K));
    return OnSeparation ? OnSeparation(ADevice, AComponent, name, C, M, Y, K) : 0;
}

int TGS_Display::EventSize(void* ADevice, int AWidth, int AHeight, int ARaster, uint32_t AFormat,
                           uchar* PImage) {
    if (Debug)
        Trace(QString::asprintf("TGSDisplays.EventSize: device=%p width=%d height=%d raster=%d "
                                "format=%d pimage=%p",
                                ADevice, AWidth, AHeight, ARaster, static_cast<int>(AFormat),
                                static_cast<void*>(PImage)));
    // Only the size and raster pointer are stored here; the pixels are read when the page callback
    // builds the page.
    FImageList->SetDataAndSize(AWidth, AHeight, ARaster, AFormat, PImage);
    return OnSize ? OnSize(ADevice, AWidth, AHeight, ARaster, AFormat, PImage) : 0;
}

int TGS_Display::EventSync(void* ADevice) {
    if (Debug)
        Trace(QString::asprintf("TGSDisplays.EventSync: sync device=%p", ADevice));
    return OnSync ? OnSync(ADevice) : 0;
}

int TGS_Display::EventUpdate(void* ADevice, int X, int Y, int W, int H) {
    // Called very often while a page renders: no trace line.
    return OnUpdate ? OnUpdate(ADevice, X, Y, W, H) : 0;
}

// ---- TGS_Revision ----

TGS_Revision::TGS_Revision(TGS_Api* AApi)
    : FApi(AApi) {
    // The revision is read during construction, so a failure there, including a refused revision,
    // is thrown out of the constructor.
    GetRevision(AApi);
}

// Splits the decimal revision into major, minor and patch, with a two-digit major from 10000 on:
// 9540 gives "9.54.0" and 10051 gives "10.05.1".
QString TGS_Revision::FormatRevision() const {
    const QString digits = QString::number(FRevision);
    const int majorLength = FRevision < 10000 ? 1 : 2;
    return QStringLiteral("%1.%2.%3")
        .arg(digits.left(majorLength), digits.mid(majorLength, 2), digits.mid(majorLength + 2));
}

// The minimum is compared with the raw number, such as 10051, not with the formatted text.
void TGS_Revision::CheckRevision() const {
    if (FRevision < GS_MINIMUM_REVISION)
        throw std::runtime_error("This Ghostscript version is not supported by the API");
}

void TGS_Revision::GetRevision(TGS_Api* AApi) {
    try {
        gsapi_revision_t record{};
        const int result = gsapi_revision(&record, sizeof(record));
        AApi->FLastErrorCode = result;
        // 0 means the record was filled; a positive result is reported as a size mismatch, and a
        // negative one is only left in FLastErrorCode.
        if (result == 0) {
            FProduct = QString::fromLocal8Bit(record.product);
            FCopyright = QString::fromLocal8Bit(record.copyright);
            FRevision = static_cast<int32_t>(record.revision);
            FRevisionStr = FormatRevision();
            FRevisionDate = static_cast<int32_t>(record.revisiondate);
            // Checked last, so the fields above are set even when the revision is refused.
            CheckRevision();
        } else if (result > 0) {
            FApi->ReportError(QStringLiteral("Error on GetRevsion: wrong structure size"), 0);
        }
    } catch (const std::exception& error) {
        const QString text =
            QStringLiteral("Error on TGS_Revision.GetRevision: ") + ExceptionMessage(error);
        AApi->ReportError(text, GS_BINDING_ERROR);
        // The original exception stays nested inside the one thrown, so a caller can unwrap it.
        std::throw_with_nested(std::runtime_error(text.toStdString()));
    }
}

// ---- TStrSyncObject ----

TStrSyncObject::TStrSyncObject(TGSEvent_Std AEvent, QString AStr)
    : FEvent(std::move(AEvent))
    , FStr(std::move(AStr)) {}

void TStrSyncObject::Execute() const {
    FEvent(FStr);
}

// ---- TGS_ApiThread ----

struct TGS_ApiThread::TLink {
    // Lock guards Detached, Done and each pending call's Finished and Failure; Changed is
    // signalled whenever any of them changes.
    std::mutex Lock;
    std::condition_variable Changed;
    // The API object has let go: nothing more is relayed to it or written into it.
    bool Detached = false;
    // The worker has done its last step with the API object.
    bool Done = false;
    // Compared with the current thread to tell when code runs on the worker.
    QThread* Thread = nullptr;
};

namespace {

// One method waiting to run on the main thread. It is owned jointly by the worker and the
// queued call, so either side may go first.
struct TMainThreadCall {
    // Method runs on the main thread; an exception it throws is kept in Failure and rethrown on
    // the worker.
    std::function<void()> Method;
    std::exception_ptr Failure;
    bool Finished = false;
};

} // namespace

// FLink is made here and shared with the API object by Start, so it lives until whichever side
// lets go last.
TGS_ApiThread::TGS_ApiThread(TGS_Api* AApi, QStringList Args)
    : FArgs(std::move(Args))
    , FApi(AApi)
    , FLink(std::make_shared<TLink>()) {
    FLink->Thread = this;
}

TGS_ApiThread::~TGS_ApiThread() = default;

TGS_ApiThread* TGS_ApiThread::Start(TGS_Api* AApi, QStringList Args) {
    // Owned by Qt from here on: it is deleted on the main thread once it has finished.
    auto* worker = new TGS_ApiThread(AApi, std::move(Args));
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Everything the worker relays goes through the main thread, so FThread is set first.
    AApi->FThread = worker;
    // Sharing the link lets the API object's destructor detach and wait even after the worker
    // object has been deleted.
    AApi->FWorkerLink = worker->FLink;
    // The thread starts only after both fields are set, so its first relayed text already goes
    // through Synchronize.
    worker->start();
    return worker;
}

// Read under the lock: once WaitForWorker has set Detached this returns nullptr, and the worker
// stops touching the API object.
TGS_Api* TGS_ApiThread::Api() const {
    const std::lock_guard lock(FLink->Lock);
    return FLink->Detached ? nullptr : FApi;
}

// Runs AMethod on the application's main thread and blocks until it has run or the API object has
// detached; without an application, or when already on the main thread, it runs at once.
void TGS_ApiThread::Synchronize(std::function<void()> AMethod) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        AMethod();
        return;
    }
    const auto call = std::make_shared<TMainThreadCall>();
    call->Method = std::move(AMethod);
    // A detached API object gets nothing more: the method is dropped without being queued.
    if (!Api())
        return;
    QMetaObject::invokeMethod(
        app,
        [link = FLink, call] {
            // Detached is checked again when the call runs, since the API object may have let go
            // while the call waited in the queue; the method is then skipped but still marked
            // finished.
            bool detached = false;
            {
                const std::lock_guard lock(link->Lock);
                detached = link->Detached;
            }
            std::exception_ptr failure;
            if (!detached) {
                try {
                    call->Method();
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            {
                const std::lock_guard lock(link->Lock);
                call->Finished = true;
                call->Failure = failure;
            }
            link->Changed.notify_all();
        },
        Qt::QueuedConnection);
    // Waking on Detached as well keeps the worker from waiting forever while the main thread is
    // blocked in WaitForWorker and cannot run the queued call.
    std::unique_lock lock(FLink->Lock);
    FLink->Changed.wait(lock, [&] { return call->Finished || FLink->Detached; });
    // A failure is rethrown only when the method actually ran; after a detach the worker returns
    // without waiting for the call, which stays valid through its shared record.
    if (call->Finished && call->Failure)
        std::rethrow_exception(call->Failure);
}

void TGS_ApiThread::run() {
    // The API object stays valid until this run ends: its destructor waits for it.
    if (TGS_Api* api = Api(); api && !isInterruptionRequested()) {
        try {
            // On the worker OnWorker is true, so InitWithArgs leaves the end handler to the
            // relayed step below.
            api->InitWithArgs(FArgs);
        } catch (const std::exception& error) {
            try {
                api->ReportError(QStringLiteral("Error on TGS_ApiThread.Execute: ") +
                                     ExceptionMessage(error),
                                 GS_BINDING_ERROR);
            } catch (...) {
                // The error handler itself failed; the end handler still runs.
            }
        }
    }
    try {
        // The end handler may free the API object; it lets go of this worker first.
        Synchronize([this] {
            // Api() is asked again on the main thread, since the object may have detached after
            // the run ended.
            if (TGS_Api* api = Api())
                api->ThreadTerminated(api);
        });
    } catch (const std::exception& error) {
        // An exception from the end handler is only logged; the worker still marks itself done.
        qWarning("OnAfterExecute failed: %s", error.what());
    }
    FArgs = {};
    const std::lock_guard lock(FLink->Lock);
    // FThreadUsed is touched only when not detached, since a detached API object may already be
    // freed; Done is set last, so a waiting destructor returns only after this.
    if (!FLink->Detached)
        FApi->FThreadUsed = false;
    FLink->Done = true;
    FLink->Changed.notify_all();
}

// ---- TGS_Api: set-up and destruction ----

TGS_Api::TGS_Api()
    : TGS_Api(QString()) {}

// If set-up fails, a created instance is deleted before the exception leaves, because the
// destructor does not run for an object whose constructor threw.
TGS_Api::TGS_Api(const QString& ADllPath) {
    try {
        InitApi(ADllPath);
    } catch (...) {
        DeleteInstance();
        throw;
    }
}

TGS_Api::~TGS_Api() {
    // Waiting first means no worker is inside this object while it is torn down.
    WaitForWorker();
    // Ghostscript wants an initialised interpreter ended before its instance is deleted.
    if (FInstance && FInitWithArgs && !FExit) {
        try {
            gsapi_exit(FInstance);
        } catch (const std::exception&) {
        }
    }
    // The instance goes first so that no callback can reach the objects freed below.
    try {
        DeleteInstance();
    } catch (const std::exception&) {
    }
    FDefaultDeviceList.reset();
    GSDisplay.reset();
    FDebugParams.reset();
    FRevision.reset();
}

// Returns at once when no worker was ever started or the last one is done.
void TGS_Api::WaitForWorker() {
    const std::shared_ptr<TGS_ApiThread::TLink> link = FWorkerLink;
    if (!link)
        return;
    std::unique_lock lock(link->Lock);
    if (link->Done)
        return;
    // Waiting here on the worker's own thread would never end, because only that thread sets Done.
    if (QThread::currentThread() == link->Thread)
        qFatal("A Ghostscript API object was freed by its own worker thread during its run");
    // The worker no longer waits for the main thread, which may be inside a relayed handler
    // that is freeing this object; the interpreter stops at its next poll.
    FClosing = true;
    // Detached makes the worker's Api() return nullptr and releases it from any Synchronize wait.
    link->Detached = true;
    link->Changed.notify_all();
    link->Changed.wait(lock, [&] { return link->Done; });
}

// True only while a worker run is flagged and the caller is on that worker's thread; a call on any
// other thread, or after the worker has reset FThreadUsed, gives false.
bool TGS_Api::OnWorker() const {
    const std::shared_ptr<TGS_ApiThread::TLink> link = FWorkerLink;
    return link && FThreadUsed && QThread::currentThread() == link->Thread;
}

// The library is located before any gsapi call, and the display object exists before
// CreateInstance, whose registration clears its pages and whose callout hands it out.
void TGS_Api::InitApi(const QString& ADllPath) {
    CreateLogs();
    SetDefaults();
    LocateLibrary(ADllPath);
    FDebugParams = std::make_unique<TGSDebugParams>();
    GSDisplay = std::make_unique<TGS_Display>(this);
    CreateInstance();
}

void TGS_Api::LocateLibrary(const QString& ADllPath) {
    // Example: "/opt/gs" becomes "/opt/gs/", and the library is looked for there under
    // GS_LIBRARY_NAME.
    QString folder = ADllPath.trimmed();
    if (folder.isEmpty()) {
        // No folder: the system's library search decides, as for any shared library.
        if (!LoadLibrary())
            throw EFileNotFoundException(FormatMessage(
                QStringLiteral("couldn't find the Ghostscript Dll at %s"), {GS_LIBRARY_NAME}));
        return;
    }
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString path = folder + GS_LIBRARY_NAME;
    // A folder that does not hold the library must not steer later loads.
    if (!QFileInfo::exists(path))
        throw EFileNotFoundException(
            FormatMessage(QStringLiteral("couldn't find the Ghostscript Dll at %s"), {path}));
    // The folder is set and remembered only once the file has been found in it.
    SetLibraryFolder(folder);
    FDllPath = folder;
}

void TGS_Api::CreateLogs() {}

// Sets the flags that CreateInstance, RunInit and Exit test, before any instance exists.
void TGS_Api::SetDefaults() {
    FDebug = false;
    FDefaultDeviceList.reset();
    FInstance = nullptr;
    FLastError.clear();
    FLastErrorCode = 0;
    FArgumentEncoding = GS_ARG_ENCODING_UTF8;
    FInitWithArgs = false;
    FExit = false;
}

// A null value is ignored, so once InitApi has set FDebugParams, which AddDebugParams uses, it
// never becomes null.
void TGS_Api::SetDebugParams(std::unique_ptr<TGSDebugParams> value) {
    if (value)
        FDebugParams = std::move(value);
}

// ---- TGS_Api: instance ----

void TGS_Api::CreateInstance() {
    // An instance not yet initialised is reused; an initialised one is deleted and replaced, so
    // each later run starts on a new instance.
    if (FInstance && !FInitWithArgs)
        return;
    DeleteInstance();
    // This object becomes the instance's caller handle.
    FLastErrorCode = gsapi_new_instance(&FInstance, this);
    if (FLastErrorCode < 0) {
        FInstance = nullptr;
        throw EGS_ApiException(QStringLiteral("GS Instance couldn't be created!"), QString(),
                               FLastErrorCode);
    }
    // The revision record is made once and only refreshed for later instances; a refused revision
    // throws out of here after the instance exists.
    if (!FRevision)
        FRevision = std::make_unique<TGS_Revision>(this);
    else
        FRevision->GetRevision(this);
    RegisterCallbacks();
}

void TGS_Api::RegisterCallbacks() {
    // Every callback gets this object as its handle, which ApiOf turns back into the API object.
    if (gsapi_set_stdio_with_handle(FInstance, GSStdIn, GSStdOut, GSStdErr, this) != 0)
        throw std::runtime_error("Could not set stdio functions");
    if (gsapi_set_poll_with_handle(FInstance, GSPoll, this) != 0)
        throw std::runtime_error("Could not set poll function");
    // The display device crashes Ghostscript when nobody answers its callout.
    if (gsapi_register_callout(FInstance, GSCallout, this) != 0)
        throw std::runtime_error("Could not register callout handler");
    // Pages from an earlier run are dropped when a new instance is set up.
    GSDisplay->Clear();
}

void TGS_Api::DeleteInstance() {
    if (!FInstance)
        return;
    // The callout is deregistered before the instance goes, and the run flags are reset, so
    // CanRunString refuses until the next InitWithArgs.
    gsapi_deregister_callout(FInstance, GSCallout, this);
    gsapi_delete_instance(FInstance);
    FInstance = nullptr;
    FExit = false;
    FInitWithArgs = false;
    FInterpreterStarted = false;
}

// ---- TGS_Api: running ----

QByteArray TGS_Api::EncodeArg(const QString& AText) const {
    // RunInit sets the same encoding on the instance, so arguments and file names reach
    // Ghostscript in the form it was told to expect.
    switch (FArgumentEncoding) {
    case GS_ARG_ENCODING_LOCAL:
        return AText.toLocal8Bit();
    case GS_ARG_ENCODING_UTF16LE: {
        // The string's UTF-16 code units are copied as raw bytes, two per character, in host byte
        // order.
        QByteArray bytes(reinterpret_cast<const char*>(AText.utf16()), AText.size() * 2);
        bytes.append('\0'); // with QByteArray's own terminator: a 16-bit zero
        return bytes;
    }
    case GS_ARG_ENCODING_UTF8:
    default:
        return AText.toUtf8();
    }
}

// Element 0 is the program name, as in a C argv, followed by the caller's arguments in order.
TAnsiStringArray TGS_Api::ToAnsiArgs(const QStringList& AStrings) const {
    TAnsiStringArray result;
    result.reserve(static_cast<size_t>(AStrings.size()) + 1);
    result.push_back(EncodeArg(PROGRAM_NAME));
    for (const QString& entry : AStrings)
        result.push_back(EncodeArg(entry));
    return result;
}

// The pointers point into AArgs' buffers, so AArgs must stay alive and unchanged while the result
// is used; InitWithArgs keeps both as locals for the whole run.
PArgv TGS_Api::ToArgv(TAnsiStringArray& AArgs) const {
    PArgv result;
    result.reserve(AArgs.size());
    for (QByteArray& arg : AArgs)
        result.push_back(arg.data());
    return result;
}

// Quotes only for the debug command line; the arguments passed to Ghostscript are never quoted.
// Examples: "-sOutputFile=my file.pdf" becomes -sOutputFile="my file.pdf", a plain my "x" file
// becomes "my ""x"" file", and a switch with a space but no '=' stays as it is.
QString TGS_Api::QuoteParam(const QString& AText) {
    if (!AText.contains(u' '))
        return AText;
    const auto quoted = [](QString text) {
        text.replace(u'"', QLatin1String("\"\""));
        return u'"' + text + u'"';
    };
    const qsizetype equals = AText.indexOf(u'=');
    if (equals >= 0)
        return AText.left(equals) + u'=' + quoted(AText.mid(equals + 1));
    if (!AText.startsWith(u'-'))
        return quoted(AText);
    return AText;
}

bool TGS_Api::InitWithArgs(const QStringList& AStrings) {
    // An empty list is refused before any log is cleared.
    if (AStrings.isEmpty())
        throw EGS_ApiException(QStringLiteral("No parameters set, operation canceled"),
                               QStringLiteral("InitWithArgs"), GS_NO_PARAMETERS);
    // Logs and the last error start empty for each run.
    ClearLogs();
    if (FDebug) {
        FDebugLastCmdArgs = PROGRAM_NAME;
        StdOutLine(QStringLiteral("---  Debug Init Parameters  ---"));
        for (const QString& entry : AStrings) {
            StdOutLine(QStringLiteral("SetParam: ") + entry);
            FDebugLastCmdArgs += u' ' + QuoteParam(entry);
        }
        StdOutLine(QStringLiteral("--- END ---"));
    }
    // Shows the line built above when FDebug is set; without FDebug it shows whatever line was
    // built last.
    if (FDebugShowCmdArgs) {
        StdOutLine(QStringLiteral("--- CMD Args ---"));
        StdOutLine(FDebugLastCmdArgs);
        StdOutLine(QStringLiteral("--- CMD Args END ---"));
    }
    TAnsiStringArray args = ToAnsiArgs(AStrings);
    PArgv argv = ToArgv(args);
    // Asked before the run: a worker run ends in the worker's end handler instead. A run on
    // the calling thread once the worker is done with the object (from its end handler, say)
    // ends here like any other.
    const bool onWorker = OnWorker();
    const bool result = RunInit(argv);
    if (!onWorker)
        ThreadTerminated(this);
    return result;
}

// One worker run at a time: while one is flagged this returns false and starts nothing; the worker
// resets the flag when it ends.
bool TGS_Api::InitWithArgsStart(const QStringList& AStrings) {
    if (FThreadUsed)
        return false;
    FThreadUsed = true;
    TGS_ApiThread::Start(this, AStrings);
    return true;
}

// A std::exception is reported and makes the run fail without calling Exit; any other exception
// marks the instance initialised and is rethrown.
bool TGS_Api::RunInit(PArgv& AArgv) {
    bool failed = false;
    try {
        CreateInstance();
        // Set before gsapi_init_with_args, which reads the arguments in this encoding.
        FLastErrorCode = gsapi_set_arg_encoding(FInstance, FArgumentEncoding);
        if (FLastErrorCode < 0)
            throw EGS_ApiException(QString(), QStringLiteral("gsapi_set_arg_encoding"),
                                   FLastErrorCode);
        FInterpreterStarted = true;
        const int result =
            gsapi_init_with_args(FInstance, static_cast<int>(AArgv.size()), AArgv.data());
        // A quit code becomes 0 after the interpreter is ended; any other code is kept.
        FLastErrorCode = CheckInitResult(result);
        // The after-init handler runs before FInitWithArgs is set and before Exit.
        DoAfterInitWithArgs();
    } catch (const std::exception& error) {
        ReportError(QStringLiteral("Error InitWithArgs: ") + ExceptionMessage(error),
                    GS_BINDING_ERROR);
        failed = true;
    } catch (...) {
        FInitWithArgs = true;
        throw;
    }
    // With FNoExit the interpreter stays running so RunString and RunFile can follow; otherwise a
    // successful run is ended at once.
    FInitWithArgs = true;
    if (!FNoExit && !failed)
        Exit();
    // Success means a final code of 0; an exception reported above stores its own code through
    // ReportError.
    return FLastErrorCode == 0;
}

// Ends the interpreter at most once: FExit is set only on success, so a failed exit may be tried
// again, while an exception counts as ended.
void TGS_Api::Exit() {
    if (FExit || !FInstance)
        return;
    try {
        const int result = gsapi_exit(FInstance);
        FExit = result >= 0;
        if (result >= 0)
            DebugLog(QStringLiteral("gsapi_exit called succesfully"));
        else
            ReportError(FormatMessage(QStringLiteral("Error(%d) on gsapi_exit"), {result}),
                        GS_BINDING_ERROR);
    } catch (const std::exception& error) {
        ReportError(QStringLiteral("Warning(-1) gsapi_exit failed: ") + ExceptionMessage(error), 0);
        FExit = true;
    }
}

// The quit code counts as success: the interpreter is ended and 0 is returned.
int32_t TGS_Api::CheckInitResult(int32_t ACode) {
    if (ACode != ErrorCode(gs_error_Quit))
        return ACode;
    Exit();
    return 0;
}

// Codes above the fatal code, and the codes asking for more input or a file, come back unchanged;
// any other code ends the interpreter and gives 0.
int32_t TGS_Api::CheckRunResult(int32_t ACode) {
    if (ACode > ErrorCode(gs_error_Fatal) || ACode == ErrorCode(gs_error_NeedInput) ||
        ACode == ErrorCode(gs_error_NeedFile))
        return ACode;
    Exit();
    return 0;
}

// All three flags must hold; otherwise an error is reported and nothing reaches Ghostscript.
bool TGS_Api::CanRunString() {
    if (FInitWithArgs && FInterpreterStarted && !FExit)
        return true;
    ReportError(QStringLiteral(
                    "RunString* operations have to be called after InitWithArgs and before Exit"),
                GS_BINDING_ERROR);
    return false;
}

// Only negative results replace FLastErrorCode; a zero or positive code leaves the previous one in
// place.
int32_t TGS_Api::FinishRun(int32_t ACode) {
    const int32_t result = CheckRunResult(ACode);
    if (result < 0)
        FLastErrorCode = result;
    return result;
}

template <typename Call> int32_t TGS_Api::GuardedRun(Call&& ACall) {
    // Ghostscript crashes running anything on an instance that is not initialised or has ended.
    if (!CanRunString())
        return GS_BINDING_ERROR;
    return FinishRun(ACall());
}

int32_t TGS_Api::RunText(TRunTextFunction AFunction, const QString& AStr, uint32_t ALength,
                         int32_t AUserErrors, int32_t& AExitCode) {
    // The UTF-8 bytes live in the lambda until the call returns, so the pointer handed over stays
    // valid.
    return GuardedRun([&] {
        const QByteArray text = AStr.toUtf8();
        // Never hand Ghostscript more bytes than the text holds.
        const auto length = std::min<uint32_t>(ALength, static_cast<uint32_t>(text.size()));
        return AFunction(FInstance, text.constData(), length, AUserErrors, &AExitCode);
    });
}

int32_t TGS_Api::RunFile(const QString& AFile, int32_t AUserErrors, int32_t& AExitCode) {
    return GuardedRun([&] {
        // File names use the argument encoding, like the command-line arguments, not fixed UTF-8.
        const QByteArray file = EncodeArg(AFile);
        return gsapi_run_file(FInstance, file.constData(), AUserErrors, &AExitCode);
    });
}

int32_t TGS_Api::RunString(const QString& AStr, int32_t AUserErrors, int32_t& AExitCode) {
    return GuardedRun([&] {
        const QByteArray text = AStr.toUtf8();
        return gsapi_run_string(FInstance, text.constData(), AUserErrors, &AExitCode);
    });
}

int32_t TGS_Api::RunStringBegin(int32_t AUserErrors, int32_t& AExitCode) {
    // Begin, Continue and End make up one run, and each goes through the same check.
    return GuardedRun([&] { return gsapi_run_string_begin(FInstance, AUserErrors, &AExitCode); });
}

int32_t TGS_Api::RunStringContinue(const QString& AStr, uint32_t ALength, int32_t AUserErrors,
                                   int32_t& AExitCode) {
    return RunText(gsapi_run_string_continue, AStr, ALength, AUserErrors, AExitCode);
}

int32_t TGS_Api::RunStringEnd(int32_t AUserErrors, int32_t& AExitCode) {
    return GuardedRun([&] { return gsapi_run_string_end(FInstance, AUserErrors, &AExitCode); });
}

int32_t TGS_Api::RunStringWithLength(const QString& AStr, uint32_t ALength, int32_t AUserErrors,
                                     int32_t& AExitCode) {
    return RunText(gsapi_run_string_with_length, AStr, ALength, AUserErrors, AExitCode);
}

// ---- TGS_Api: default device list ----

const QStringList* TGS_Api::DefaultDeviceList() {
    // Read once and cached; later calls return the cached list, even after a new instance.
    if (FDefaultDeviceList)
        return FDefaultDeviceList.get();
    // A fresh instance when the current one has been initialised.
    CreateInstance();
    char* list = nullptr;
    int length = 0;
    // A failed read returns nullptr and caches nothing, so the next call tries again.
    FLastErrorCode = CheckInitResult(gsapi_get_default_device_list(FInstance, &list, &length));
    if (FLastErrorCode != 0) {
        ReportError(FormatMessage(QStringLiteral("Error on GetDefaultDeviceList: error_code=%d"),
                                  {FLastErrorCode}),
                    0);
        return nullptr;
    }
    // Split on any whitespace with empty parts dropped: "display x11\n  bbox" gives three devices.
    const QString text = list && length > 0 ? QString::fromLocal8Bit(list, length) : QString();
    FDefaultDeviceList = std::make_unique<QStringList>(
        text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts));
    return FDefaultDeviceList.get();
}

void TGS_Api::SetDefaultDeviceList(const QStringList& value) {
    // Assigning the cached list to itself does nothing, not even the call to Ghostscript.
    if (&value == FDefaultDeviceList.get())
        return;
    // Replaced in place: a list handed out by DefaultDeviceList stays valid.
    if (FDefaultDeviceList)
        *FDefaultDeviceList = value;
    else
        FDefaultDeviceList = std::make_unique<QStringList>(value);
    // Ghostscript receives the names as one space-separated line in the local 8-bit encoding.
    const QByteArray text = value.join(u' ').toLocal8Bit();
    FLastErrorCode = CheckInitResult(
        gsapi_set_default_device_list(FInstance, text.constData(), static_cast<int>(text.size())));
    // A failure is stored without the error handler being called.
    if (FLastErrorCode < 0)
        StoreError(QStringLiteral("Error on SetDefaultDeviceList"), FLastErrorCode);
}

// ---- TGS_Api: reporting ----

QString TGS_Api::LastErrors() const {
    // Each stored error ends in a newline; no errors give an empty text.
    QString text;
    for (const QString& entry : FLastErrors)
        text += entry + u'\n';
    return text;
}

bool TGS_Api::IsError(int32_t ACode, gs_error_type AError) const {
    return ACode == ErrorCode(AError);
}

void TGS_Api::ClearLogs() {
    FLastErrors.clear();
    FLastError.clear();
    FLastErrorCode = 0;
    FLogStdIn.clear();
    FLogStdOut.clear();
}

void TGS_Api::DebugLog(const QString& AText) {
    if (FDebug)
        StdOutLine(AText);
}

// The line break is added before HandleStdOut, which turns it into CR LF.
void TGS_Api::StdOutLine(const QString& AText) {
    HandleStdOut(AText + u'\n');
}

// Empty text, or no handler, relays nothing. Without a worker the handler runs on the calling
// thread; during a worker run it runs on the main thread while the worker waits.
void TGS_Api::RelayText(const TGSEvent_Std& AEvent, const QString& AText) {
    if (!AEvent || AText.isEmpty())
        return;
    TGS_ApiThread* worker = FThread.load();
    if (!worker) {
        AEvent(AText);
        return;
    }
    // The call owns its copy of event and text: the worker may stop waiting before the main
    // thread has finished with them.
    worker->Synchronize([sync = TStrSyncObject(AEvent, AText)] { sync.Execute(); });
}

// Empty text is ignored entirely; a code of 0 keeps the previous error code.
void TGS_Api::ReportError(const QString& AText, int32_t ACode) {
    if (AText.isEmpty())
        return;
    StoreError(AText, ACode);
    if (OnStdError)
        OnStdError(AText);
}

// FLastError holds the latest text, FLastErrors every text since ClearLogs.
void TGS_Api::StoreError(const QString& AText, int32_t ACode) {
    FLastError = AText;
    FLastErrors.append(AText);
    if (ACode != 0)
        FLastErrorCode = ACode;
}

void TGS_Api::ReportGSError(const QString& AText, gs_error_type AError) {
    ReportError(AText, ErrorCode(AError));
}

void TGS_Api::SetLastGSError(gs_error_type AError) {
    FLastErrorCode = ErrorCode(AError);
}

void TGS_Api::HandleStdOut(const QString& AText) {
    // The log and the handler get CR LF breaks; HandleStdErr gets the original text.
    QString display = AText;
    display.replace(u'\n', QLatin1String("\r\n"));
    // Output mentioning "error" is also treated as error output, where HandleStdErr may still drop
    // it as banner text.
    if (display.contains(QLatin1String("error")))
        HandleStdErr(AText);
    // AppendLines counts CR LF as one break, so "a\nb\n" gives the lines "a" and "b".
    AppendLines(FLogStdOut, display);
    RelayText(OnStdOut, display);
}

void TGS_Api::HandleStdErr(const QString& AText) {
    // Both stay empty until a revision has been read.
    const QString product = FRevision ? FRevision->Product() : QString();
    const QString revision = FRevision ? FRevision->RevisionStr() : QString();
    // Ghostscript's banner and its ": " separators are not errors.
    if (AText.startsWith(product) || AText.startsWith(revision) || AText == QLatin1String(": "))
        return;
    QString display = AText;
    // A doubled LF becomes a single CR LF before the remaining LFs are converted: "a\n\nb\n"
    // becomes "a\r\nb\r\n".
    display.replace(QLatin1String("\n\n"), QLatin1String("\r\n"));
    display.replace(u'\n', QLatin1String("\r\n"));
    // The unconverted text is stored; only the handler sees CR LF.
    StoreError(AText, 0);
    RelayText(OnStdError, display);
}

// GSStdIn calls this with an empty string each time Ghostscript asks for input.
void TGS_Api::HandleStdIn(const QString& AText) {
    FLogStdIn.append(AText);
    if (OnStdIn)
        OnStdIn(AText);
}

int TGS_Api::DoPoll() {
    return OnPoll ? OnPoll(this) : 0;
}

void TGS_Api::DoAfterExecute() {
    // Called through a copy: the handler may free this object, and the handler with it.
    if (const TNotifyEvent event = OnAfterExecute)
        event(this);
}

void TGS_Api::DoAfterInitWithArgs() {
    if (OnAfterInitWithArgs)
        OnAfterInitWithArgs(this);
}

// Clearing FThread makes later text go straight to its handler; FRunsEnded counts each run before
// the end handler runs.
void TGS_Api::ThreadTerminated(TGS_Api*) {
    FThread = nullptr;
    ++FRunsEnded;
    DoAfterExecute();
}

void TGS_Api::AddDebugParams(QStringList& AParams) {
    FDebugParams->SetParams(AParams);
}

// Only the display device's callout with id 0 and a reply buffer is answered; any other callout
// gets -1. The reply holds the display's callback table and the display object as the handle that
// DisplayOf turns back.
int TGS_Api::Callout(const char* ADeviceName, int AId, void* AData) {
    if (!ADeviceName || std::strcmp(ADeviceName, "display") != 0 || AId != 0 || !AData)
        return -1;
    auto* reply = static_cast<gs_display_get_callback_t*>(AData);
    reply->callback = GSDisplay->Callback();
    reply->caller_handle = GSDisplay.get();
    DebugLog(QStringLiteral("TGSDisplay: Display structure initialized"));
    return 0;
}

// ---- Callbacks registered with Ghostscript ----

namespace {

// The null-handle exception is caught by the surrounding Guarded, which answers with an error
// code.
TGS_Api* ApiOf(void* handle) {
    if (!handle)
        throw EGS_ApiException(QStringLiteral("TGS_Api object not found"),
                               QStringLiteral("GSCallout"), GS_BINDING_ERROR);
    return static_cast<TGS_Api*>(handle);
}

} // namespace

// No input is supplied: the buffer gets an empty string and 0 bytes are reported as read.
int GSStdIn(void* handle, char* buffer, int length) {
    return Guarded([&] {
        ApiOf(handle)->HandleStdIn(QString());
        if (buffer && length > 0)
            buffer[0] = '\0';
        return 0;
    });
}

// Returning count reports every byte as taken; the bytes are decoded as local 8-bit text.
int GSStdOut(void* handle, const char* bytes, int count) {
    return Guarded([&] {
        if (count <= 0 || !bytes)
            return 0;
        ApiOf(handle)->HandleStdOut(QString::fromLocal8Bit(bytes, count));
        return count;
    });
}

int GSStdErr(void* handle, const char* bytes, int count) {
    return Guarded([&] {
        if (count <= 0 || !bytes)
            return 0;
        ApiOf(handle)->HandleStdErr(QString::fromLocal8Bit(bytes, count));
        return count;
    });
}

int GSPoll(void* handle) {
    return Guarded([&] {
        TGS_Api* api = ApiOf(handle);
        // Freed during a worker run: stop the interpreter rather than finish the job.
        return api->Closing() ? ErrorCode(gs_error_interrupt) : api->DoPoll();
    });
}

// The callout handle arrives as the second argument: the API object passed to
// gsapi_register_callout.
int GSCallout(void*, void* handle, const char* deviceName, int id, int, void* data) {
    // Without a handle there is no API object to report to.
    if (!handle) {
        qWarning("Error(%d) on GSCallout: TGS_Api object not found", GS_BINDING_ERROR);
        return GS_BINDING_ERROR;
    }
    return Guarded([&] { return static_cast<TGS_Api*>(handle)->Callout(deviceName, id, data); });
}
