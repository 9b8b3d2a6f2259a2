// Argument encoding, argument arrays and the records shared with Ghostscript's C API:
// the revision record, the callout reply and the callback signatures.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace gs {

struct display_callback_s;

// Values are Ghostscript's own; passed as a 32-bit integer.
enum GS_ARG_ENCODING : int32_t {
    GS_ARG_ENCODING_LOCAL = 0,
    GS_ARG_ENCODING_UTF8 = 1,
    GS_ARG_ENCODING_UTF16LE = 2,
};

// One encoded, NUL-terminated argument per entry, the program name first.
using TAnsiStringArray = std::vector<QByteArray>;
// Pointers into a TAnsiStringArray; must not outlive it.
using PArgv = std::vector<char*>;

// Filled by gsapi_revision; the strings belong to the library. The numbers are C longs, so the
// record is 24 bytes where long has 32 bits and 32 bytes on 64-bit Linux; Ghostscript refuses a
// record of the wrong size.
struct gsapi_revision_t {
    const char* product;
    const char* copyright;
    long revision;
    long revisiondate;
};
static_assert(sizeof(gsapi_revision_t) == 2 * sizeof(void*) + 2 * sizeof(long));

// The reply the display device expects when it asks its caller for a callback table.
struct gs_display_get_callback_t {
    display_callback_s* callback;
    void* caller_handle;
};
static_assert(sizeof(gs_display_get_callback_t) == 16);

using TStdInCallback = int (*)(void* handle, char* buffer, int length);
using TStdOutCallback = int (*)(void* handle, const char* bytes, int count);
using TPollCallback = int (*)(void* handle);
using TCalloutCallback = int (*)(void* instance, void* calloutHandle, const char* deviceName,
                                 int id, int size, void* data);

} // namespace gs
