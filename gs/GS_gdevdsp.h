// The display device's callback table (version 3) and the bits of its display format word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gs {

// Written into version_major and version_minor of the table given to the display device.
constexpr int DISPLAY_VERSION_MAJOR = 3;
constexpr int DISPLAY_VERSION_MINOR = 0;

// Each group has a mask, and a format word is one value from each group ORed together: RGB |
// DEPTH_8 | LITTLEENDIAN gives 0x10804.
enum : uint32_t {
    DISPLAY_COLORS_NATIVE = 0x1,
    DISPLAY_COLORS_GRAY = 0x2,
    DISPLAY_COLORS_RGB = 0x4,
    DISPLAY_COLORS_CMYK = 0x8,
    DISPLAY_COLORS_SEPARATION = 0x80000,
    // The mask covers the low four colour bits and also SEPARATION at 0x80000.
    DISPLAY_COLORS_MASK = 0x8000F,

    // ALPHA_NONE is zero, so "no alpha" means Alpha() returns 0.
    DISPLAY_ALPHA_NONE = 0,
    DISPLAY_ALPHA_FIRST = 0x10,
    DISPLAY_ALPHA_LAST = 0x20,
    DISPLAY_UNUSED_FIRST = 0x40,
    DISPLAY_UNUSED_LAST = 0x80,
    DISPLAY_ALPHA_MASK = 0xF0,

    DISPLAY_DEPTH_1 = 0x100,
    DISPLAY_DEPTH_4 = 0x400,
    DISPLAY_DEPTH_8 = 0x800,
    DISPLAY_DEPTH_16 = 0x2000,
    DISPLAY_DEPTH_MASK = 0xFF00,

    // BIGENDIAN, TOPFIRST and NATIVE_555 are zero: they are the absence of their group's bit and
    // are found by masking, never by testing the bit.
    DISPLAY_BIGENDIAN = 0,
    DISPLAY_LITTLEENDIAN = 0x10000,
    DISPLAY_ENDIAN_MASK = 0x10000,

    DISPLAY_TOPFIRST = 0,
    DISPLAY_BOTTOMFIRST = 0x20000,
    DISPLAY_FIRSTROW_MASK = 0x20000,

    DISPLAY_NATIVE_555 = 0,
    DISPLAY_NATIVE_565 = 0x40000,
    DISPLAY_555_MASK = 0x40000,
};

using display_open_t = int (*)(void* handle, void* device);
using display_preclose_t = int (*)(void* handle, void* device);
using display_close_t = int (*)(void* handle, void* device);
using display_presize_t = int (*)(void* handle, void* device, int width, int height, int raster,
                                  unsigned int format);
using display_size_t = int (*)(void* handle, void* device, int width, int height, int raster,
                               unsigned int format, unsigned char* pimage);
using display_sync_t = int (*)(void* handle, void* device);
using display_page_t = int (*)(void* handle, void* device, int copies, int flush);
using display_update_t = int (*)(void* handle, void* device, int x, int y, int w, int h);
using display_memalloc_t = void* (*)(void* handle, void* device, size_t size);
using display_memfree_t = int (*)(void* handle, void* device, void* mem);
using display_separation_t = int (*)(void* handle, void* device, int component,
                                     const char* component_name, unsigned short c, unsigned short m,
                                     unsigned short y, unsigned short k);
using display_adjust_band_height_t = int (*)(void* handle, void* device, int bandheight);
// Ghostscript also asks for the origin (ox, oy) of the rectangle it wants.
using display_rectangle_request_t = int (*)(void* handle, void* device, void** memory, int* ox,
                                            int* oy, int* raster, int* plane_raster, int* x, int* y,
                                            int* w, int* h);

// size holds sizeof(display_callback_s), and the two version fields hold DISPLAY_VERSION_MAJOR and
// MINOR.
struct display_callback_s {
    int32_t size;
    int32_t version_major;
    int32_t version_minor;
    display_open_t display_open;
    display_preclose_t display_preclose;
    display_close_t display_close;
    display_presize_t display_presize;
    display_size_t display_size;
    display_sync_t display_sync;
    display_page_t display_page;
    display_update_t display_update;
    display_memalloc_t display_memalloc;
    display_memfree_t display_memfree;
    display_separation_t display_separation;
    display_adjust_band_height_t display_adjust_band_height;
    display_rectangle_request_t display_rectangle_request;
};
// Three 32-bit fields take 12 bytes, 4 bytes of padding align the first pointer, and 13 eight-byte
// function pointers follow: 16 + 104 = 120. This holds only with 8-byte pointers.
static_assert(sizeof(display_callback_s) == 120);
// 12 bytes of integers plus 4 bytes of padding put the first callback at 16.
static_assert(offsetof(display_callback_s, display_open) == 16);

} // namespace gs
