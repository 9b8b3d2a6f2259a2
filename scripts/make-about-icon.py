#!/usr/bin/env python3
"""Draws the about box picture: app/resources/ProgramIcon.bmp, 32x32 with 16 colours (an open book)."""
import struct
from pathlib import Path

SIZE = 32
palette = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
SKY, COVER, PAGE, INK, LINE = 14, 4, 15, 0, 8


def pixel(x, y):
    if not (4 <= y <= 27 and 2 <= x <= 29):
        return SKY
    if y >= 25 or x <= 3 or x >= 28:
        return COVER                      # the binding around both pages
    if x in (15, 16):
        return INK                        # the spine
    if y % 3 == 0 and (5 <= x <= 13 or 18 <= x <= 26) and 7 <= y <= 22:
        return LINE                       # text lines
    return PAGE


rows = []
for y in reversed(range(SIZE)):           # BMP rows run bottom-up
    row = bytearray()
    for x in range(0, SIZE, 2):
        row.append(pixel(x, y) << 4 | pixel(x + 1, y))
    rows.append(bytes(row))               # 16 bytes: already a multiple of 4
data = b"".join(rows)
colours = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
offset = 14 + 40 + len(colours)
header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 4, 0, len(data), 2835, 2835, 16, 0)
target = Path(__file__).resolve().parent.parent / "app" / "resources" / "ProgramIcon.bmp"
target.write_bytes(header + info + colours + data)
