#!/usr/bin/env python3
"""Writes small cursor files: a static .cur (one 32x32 32-bit image) and an animated .ani (two
frames, a rate and a sequence).

    tools/make-cursors.py OUT_FOLDER [--name NAME]

OUT_FOLDER/NAME.cur and OUT_FOLDER/NAME.ani are written (NAME defaults to "System")."""

import argparse
import os
import struct


def dib(size, colour, hot_square):
    """A 32-bit DIB with its AND mask; pixels inside hot_square (x0, y0, x1, y1) are opaque."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = bytearray()
    for y in reversed(range(size)):
        for x in range(size):
            x0, y0, x1, y1 = hot_square
            inside = x0 <= x < x1 and y0 <= y < y1
            rows += struct.pack("<I", colour if inside else 0)
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray(mask_row * size)
    for row in range(size):
        y = size - 1 - row
        for x in range(size):
            x0, y0, x1, y1 = hot_square
            if not (x0 <= x < x1 and y0 <= y < y1):
                mask[row * mask_row + x // 8] |= 0x80 >> (x % 8)
    return header + bytes(rows) + bytes(mask)


def cur(size, colour, hot, square):
    image = dib(size, colour, square)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, hot[0], hot[1], len(image), 6 + 16)
    return directory + entry + image


def chunk(tag, data):
    padded = data + (b"\0" if len(data) % 2 else b"")
    return tag + struct.pack("<I", len(data)) + padded


def ani(frames, rates, sequence):
    header = struct.pack("<IIIIIIIII", 36, len(frames), len(sequence), 0, 0, 0, 0, 6, 3)
    icons = b"".join(chunk(b"icon", frame) for frame in frames)
    body = b"ACON" + chunk(b"anih", header) + chunk(b"rate", struct.pack("<%dI" % len(rates), *rates))
    body += chunk(b"seq ", struct.pack("<%dI" % len(sequence), *sequence)) + chunk(b"LIST", b"fram" + icons)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("--name", default="System")
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    static = cur(32, 0xFFFF0000, (3, 5), (0, 0, 16, 16))
    with open(os.path.join(args.folder, args.name + ".cur"), "wb") as out:
        out.write(static)
    frames = [cur(32, 0xFF00FF00, (1, 2), (0, 0, 8, 8)), cur(32, 0xFF0000FF, (1, 2), (8, 8, 16, 16))]
    with open(os.path.join(args.folder, args.name + ".ani"), "wb") as out:
        out.write(ani(frames, [10, 20], [0, 1]))


if __name__ == "__main__":
    main()
