// Fuzzes the stored page codec: stored bytes as read from column IMAGE, or a BMP file of the
// fuzzer's making compressed the way the encoder stores it. Damaged input may only be refused
// with EPageImageError (or EPageMemoryError for a page too large for memory); what decodes must
// survive being stored and decoded again.
#include "fuzz/FuzzSupport.h"
#include "store/PageImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the form: odd numbers give a BMP file to compress first, which
    // reaches the BMP reader far more often than random zlib streams do.
    const bool bmpFile = data[0] % 2 == 1;
    const QByteArray rest = fuzz::bytesOf(data + 1, size - 1);
    QImage page;
    try {
        page = decodePageImage(bmpFile ? zlibCompress(rest) : rest);
    } catch (const EPageImageError&) {
        return 0;
    } catch (const EPageMemoryError&) {
        return 0;
    }
    if (page.isNull())
        fuzz::fail("decodePageImage returned an empty picture without an error");
    // Storing a large page again costs seconds; the small ones show any round-trip fault.
    if (qint64(page.width()) * page.height() > 1024 * 1024)
        return 0;
    const QImage again = decodePageImage(encodePageImage(page));
    if (again.size() != page.size())
        fuzz::fail("a decoded page changed its size when stored again");
    return 0;
}
