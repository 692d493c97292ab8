#!/usr/bin/env python3
"""Draws the pictures of the engine's own dialogs and console into data/ (standard library only).

Every picture is a flat RGBA rectangle with a border; the output is the same on every run.
Usage: tools/make-framework-images.py [data folder]
"""
import os
import struct
import sys
import zlib


def png(width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def framed(width, height, fill, border, thickness=2):
    def pixel(x, y):
        edge = min(x, y, width - 1 - x, height - 1 - y)
        return border if edge < thickness else fill
    return png(width, height, pixel)


PICTURES = {
    # Sizes in texture pixels; scene units are twice as many.
    "Dialogs/Looks/Panel.png": (320, 170, (40, 44, 52, 255), (200, 200, 210, 255)),
    "Dialogs/Looks/ButtonDefault.png": (100, 32, (70, 90, 130, 255), (180, 190, 220, 255)),
    "Dialogs/Looks/ButtonHover.png": (100, 32, (90, 115, 165, 255), (230, 235, 255, 255)),
    "Dialogs/Looks/ButtonPressed.png": (100, 32, (50, 65, 95, 255), (230, 235, 255, 255)),
    "Dialogs/Looks/TextBoxDefault.png": (280, 28, (20, 22, 26, 255), (150, 150, 160, 255)),
    "Dialogs/Looks/TextBoxEditing.png": (280, 28, (20, 22, 26, 255), (240, 240, 120, 255)),
    "Dialogs/Looks/Cursor.png": (2, 18, (240, 240, 240, 255), (240, 240, 240, 255)),
    "Common/Empty/ObjectWithSprite.png": (4, 4, (255, 255, 255, 255), (255, 255, 255, 255)),
    "Console/Cursor.png": (2, 14, (240, 240, 240, 255), (240, 240, 240, 255)),
}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
    for name, (width, height, fill, border) in sorted(PICTURES.items()):
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(framed(width, height, fill, border))


if __name__ == "__main__":
    main()
