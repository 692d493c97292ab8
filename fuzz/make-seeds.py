#!/usr/bin/python3
"""Writes the seed inputs of the fuzz targets into <out>/<target>/: the test fixtures each reader
takes (models and other XML files, font descriptors, ZIP archives), and, where the fixtures are
built by the tests themselves, files of the same shapes (cursor files, HTTP replies of the XML
database). Usage: fuzz/make-seeds.py <out>"""

import pathlib
import shutil
import struct
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def copy(patterns, target):
    for pattern in patterns:
        for path in sorted(ROOT.glob(pattern)):
            if path.is_file():
                shutil.copy(path, target / path.name)


def dib(size, bits):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    palette = struct.pack("<II", 0, 0xFFFFFF) if bits == 1 else b""
    row = ((size * bits + 31) // 32) * 4
    mask = ((size + 31) // 32) * 4
    pixels = bytes((x * 37 + y) & 0xFF for y in range(size) for x in range(row))
    return header + palette + pixels + bytes([0x0F]) * (mask * size)


def cur(image, size, hot_x, hot_y, kind=2):
    return struct.pack("<HHHBBBBHHII", 0, kind, 1, size, size, 0, 0, hot_x, hot_y, len(image), 22) + image


def chunk(tag, data):
    return tag + struct.pack("<I", len(data)) + data + (b"\0" if len(data) & 1 else b"")


def ani(frames, rates, sequence):
    header = struct.pack("<9I", 36, len(frames), len(sequence), 0, 0, 0, 0, 10, 3)
    icons = b"fram" + b"".join(chunk(b"icon", frame) for frame in frames)
    body = b"ACON" + chunk(b"anih", header) + chunk(b"rate", struct.pack("<%dI" % len(rates), *rates))
    body += chunk(b"seq ", struct.pack("<%dI" % len(sequence), *sequence)) + chunk(b"LIST", icons)
    return chunk(b"RIFF", body)


def reply(status, body, headers=b""):
    reason = {200: b"OK", 201: b"Created", 404: b"Not Found", 500: b"Server Error"}[status]
    return (b"HTTP/1.1 %d " % status + reason + b"\r\nServer: FakeRestServer\r\n" + headers +
            b"Content-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)


LISTING = (b'<exist:result xmlns:exist="http://exist.sourceforge.net/NS/exist">\n'
           b'<exist:collection name="/db/game" owner="admin">\n'
           b'<exist:collection name="Models" owner="admin"/>\n'
           b'<exist:resource name="List.xml" owner="admin"/>\n'
           b'<exist:resource name="a%20b.xml" owner="admin"/>\n'
           b'</exist:collection>\n</exist:result>\n')


def main():
    out = pathlib.Path(sys.argv[1])
    targets = ["xml_data", "font_descriptor", "cursor_file", "http_reply", "zip_directory", "memory_package",
               "texture_decoder", "theora_video", "vorbis_sound", "level_model"]
    for name in targets:
        (out / name).mkdir(parents=True, exist_ok=True)

    copy(["tests/data/**/*.xml", "data/**/*.xml", "tests/data/**/*.fnt"], out / "xml_data")
    copy(["tests/data/**/*.fnt", "data/**/*.fnt"], out / "font_descriptor")
    copy(["tests/data/**/*.zip"], out / "zip_directory")
    copy(["tests/data/textures/**/*", "demo/Images/Cursor/*.png"], out / "texture_decoder")
    copy(["tests/data/audio/*.ogg", "demo/Sounds/*.ogg"], out / "vorbis_sound")
    copy(["demo/Video/*.ogv"], out / "theora_video")
    # The headers and first frames alone: a seed small enough to mutate quickly.
    for path in sorted((ROOT / "demo" / "Video").glob("*.ogv")):
        (out / "theora_video" / (path.stem + "-start.ogv")).write_bytes(path.read_bytes()[:8192])
    # Board values (fuzz/level_model.cpp): keys chosen, then cells of flags, places and items.
    levels = out / "level_model"
    (levels / "two-by-two").write_bytes(bytes([0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 2, 0, 1, 1, 2]))
    (levels / "items").write_bytes(bytes([5, 1, 0, 28, 0, 0, 0, 1, 1, 2, 3, 4, 2, 0, 1, 6, 1, 0, 2, 0, 1]))

    seeds = out / "cursor_file"
    (seeds / "mono.cur").write_bytes(cur(dib(8, 1), 8, 0, 0))
    (seeds / "colour.cur").write_bytes(cur(dib(8, 32), 8, 3, 5))
    (seeds / "palette.ico").write_bytes(cur(dib(16, 4), 16, 0, 0, kind=1))
    (seeds / "two-frames.ani").write_bytes(ani([cur(dib(8, 32), 8, 1, 1), cur(dib(8, 1), 8, 2, 2)],
                                               [6, 12, 6], [1, 0, 1]))

    def name(text):
        return struct.pack("<I", len(text)) + text

    # Folder a holding folder b holding c.txt, as the memory-package tests build it.
    (out / "memory_package" / "abc.mem").write_bytes(
        struct.pack("<II", 0, 1) + name(b"a") + struct.pack("<II", 0, 1) + name(b"b") +
        struct.pack("<I", 1) + name(b"c.txt") + struct.pack("<I", 5) + b"hello" + struct.pack("<I", 0))

    seeds = out / "http_reply"
    (seeds / "listing").write_bytes(b"\x07" + reply(200, LISTING, b"Content-Type: application/xml\r\n"))
    (seeds / "index").write_bytes(b"\x00" + reply(200, b"<List><F>List.xml</F><F>a.xml</F></List>"))
    (seeds / "missing").write_bytes(b"\x13" + reply(404, b"<html><head><title>Error 404 Not Found</title>"
                                                         b"</head></html>", b"Content-Type: text/html\r\n"))
    (seeds / "stored").write_bytes(b"\x01" + reply(201, b""))
    chunked = (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
               b"5\r\n<List\r\n3;x=y\r\n/>\n\r\n0\r\nTrailer: t\r\n\r\n")
    (seeds / "chunked").write_bytes(b"\x02" + chunked)
    (seeds / "to-the-end").write_bytes(b"\x05" + b"HTTP/1.0 200 OK\r\n\r\n" + LISTING)


if __name__ == "__main__":
    main()
