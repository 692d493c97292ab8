#!/usr/bin/env python3
"""Writes the demo scene's sprite pictures (demo/Scenes/Demo/*.png): plain shapes in one colour
with an alpha edge, made with the standard library only."""
import math
import os
import struct
import sys
import zlib


def png(width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def disc(size, colour):
    r = size / 2.0

    def pixel(x, y):
        d = math.hypot(x + 0.5 - r, y + 0.5 - r)
        alpha = max(0.0, min(1.0, r - d))
        return colour + (int(round(alpha * 255)),)

    return png(size, size, pixel)


def square(size, colour):
    return png(size, size, lambda x, y: colour + (255,))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    pictures = {
        "Sun.png": disc(96, (250, 200, 40)),
        "Ball.png": disc(64, (220, 60, 50)),
        "Player.png": square(80, (60, 110, 230)),
    }
    for name, data in pictures.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "demo", "Scenes", "Demo"))
