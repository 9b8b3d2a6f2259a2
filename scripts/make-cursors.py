#!/usr/bin/env python3
"""Draws Kivaro's page-zone cursors: app/cursors/left.cur and right.cur (32x32, 32-bit)."""
import struct
from pathlib import Path

SIZE = 32


def arrow(pointing_left):
    """Rows top-down of (r, g, b, a): a black arrow with a white outline."""
    inside = set()
    for y in range(SIZE):
        for x in range(SIZE):
            dx = x if pointing_left else SIZE - 1 - x
            dy = abs(y - 15.5)
            head = 2 <= dx <= 15 and dy <= dx - 1.5
            shaft = 15 <= dx <= 29 and dy <= 4
            if head or shaft:
                inside.add((x, y))
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if (x, y) in inside:
                edge = any((x + i, y + j) not in inside for i in (-1, 0, 1) for j in (-1, 0, 1))
                row.append((255, 255, 255, 255) if edge else (0, 0, 0, 255))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def cur_file(rows, hotspot):
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row_bytes = 4  # 32 bits, already a multiple of 4 bytes
    mask = b"".join(
        bytes(
            sum((0x80 >> bit) for bit in range(8) if row[byte * 8 + bit][3] == 0)
            for byte in range(mask_row_bytes)
        )
        for row in reversed(rows)
    )
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = info + pixels + mask
    header = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    return header + entry + image


folder = Path(__file__).resolve().parent.parent / "app" / "cursors"
folder.mkdir(parents=True, exist_ok=True)
(folder / "left.cur").write_bytes(cur_file(arrow(True), (2, 16)))
(folder / "right.cur").write_bytes(cur_file(arrow(False), (29, 16)))
