#!/usr/bin/python3
"""Writes the small texture fixtures of tests/data/textures.

Every lossless file holds the same 4 x 2 picture, so that tests compare one table of pixels:
top row red, green, blue, white; bottom row black, transparent (where the format has alpha),
grey, yellow. The JPEG is 16 x 16, red above blue, since JPEG blurs single pixels.
Needs Debian's python3-pil (tools/install-deps.sh installs it).
"""
import os
import struct
import sys

from PIL import Image

TOP = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)]
BOTTOM = [(0, 0, 0, 255), (0, 0, 0, 0), (128, 128, 128, 255), (255, 255, 0, 255)]


def box(mode):
    image = Image.new("RGBA", (4, 2))
    image.putdata(TOP + BOTTOM)
    return image if mode == "RGBA" else image.convert(mode)


def paletted():
    # Entries 0-2 carry the tRNS alpha values 0, 128, 255; entries 3 and up are opaque.
    image = Image.new("P", (4, 2))
    palette = [0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255] + [255, 255, 255] * 252
    image.putpalette(palette)
    image.putdata([0, 1, 2, 3, 3, 2, 1, 0])
    return image


def grey16():
    image = Image.new("I;16", (2, 2))
    image.putdata([0x0000, 0x8000, 0xFF00, 0xFFFF])
    return image


def mono():
    # One bit per pixel: a depth the decoder converts to 32 bits.
    image = Image.new("1", (4, 2))
    image.putdata([255, 0, 255, 0, 0, 255, 0, 255])
    return image


def dds_argb(path):
    # Uncompressed A8R8G8B8: a 124-byte header after the magic, then B, G, R, A rows top-down.
    width, height = 4, 2
    header = struct.pack("<7I44x", 124, 0x100F, height, width, width * 4, 0, 1)
    pixel_format = struct.pack("<8I", 32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    caps = struct.pack("<4I4x", 0x1000, 0, 0, 0)
    pixels = b"".join(struct.pack("4B", b, g, r, a) for r, g, b, a in TOP + BOTTOM)
    with open(path, "wb") as out:
        out.write(b"DDS " + header + pixel_format + caps + pixels)


def jpeg(path):
    image = Image.new("RGB", (16, 16), (255, 0, 0))
    image.paste((0, 0, 255), (0, 8, 16, 16))
    image.save(path, quality=95)


def main(folder):
    os.makedirs(os.path.join(folder, "order"), exist_ok=True)
    box("RGBA").save(os.path.join(folder, "rgba.png"))
    box("RGB").save(os.path.join(folder, "rgb.png"))
    paletted().save(os.path.join(folder, "palette.png"), transparency=bytes([0, 128, 255]))
    grey16().save(os.path.join(folder, "grey16.png"))
    mono().save(os.path.join(folder, "mono.bmp"))
    box("RGB").save(os.path.join(folder, "box.bmp"))
    box("RGB").save(os.path.join(folder, "box.dib"), format="BMP")
    box("RGBA").save(os.path.join(folder, "box.tga"))
    dds_argb(os.path.join(folder, "box.dds"))
    jpeg(os.path.join(folder, "box.jpg"))
    # The same name with two extensions (the PNG must win), and a PNG under a TGA name.
    box("RGBA").save(os.path.join(folder, "order", "Box.png"))
    jpeg(os.path.join(folder, "order", "Box.jpg"))
    box("RGBA").save(os.path.join(folder, "order", "Disguised.tga"), format="PNG")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "data", "textures"))
