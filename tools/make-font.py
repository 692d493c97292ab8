#!/usr/bin/python3
"""Writes a bitmap font: a descriptor NAME.fnt (XML form of the common bitmap-font generator format)
and its page NAME_0.png, white glyphs on transparency, so that vertex colours tint them.

    tools/make-font.py [--size PIXELS] [--font TTF] [--page WIDTHxHEIGHT] OUTPUT_PREFIX

Covers printable ASCII and Latin-1 (32-126, 160-255). The default builds data/Fonts/system from
Debian's DejaVu Sans. Needs Debian's python3-pil (tools/install-deps.sh installs it).
"""
import argparse
import os
from xml.sax.saxutils import quoteattr

from PIL import Image, ImageDraw, ImageFont

CODES = list(range(32, 127)) + list(range(160, 256))
PADDING = 1


def place_glyphs(font, page_size):
    """Cells (code, x, y, bbox) packed row by row; raises when the page is too small."""
    x, y, row_height = PADDING, PADDING, 0
    cells = []
    for code in CODES:
        left, top, right, bottom = font.getbbox(chr(code))
        width, height = max(right - left, 0), max(bottom - top, 0)
        if x + width + PADDING > page_size[0]:
            x, y, row_height = PADDING, y + row_height + PADDING, 0
        if y + height + PADDING > page_size[1]:
            raise SystemExit("the glyphs do not fit on a %dx%d page" % page_size)
        cells.append((code, x, y, (left, top, width, height)))
        x += width + PADDING
        row_height = max(row_height, height)
    return cells


def draw_page(font, cells, page_size):
    coverage = Image.new("L", page_size, 0)
    draw = ImageDraw.Draw(coverage)
    for code, x, y, (left, top, width, height) in cells:
        if width and height:
            draw.text((x - left, y - top), chr(code), font=font, fill=255)
    page = Image.new("RGBA", page_size, (255, 255, 255, 0))
    page.putalpha(coverage)
    return page


def descriptor(font, cells, page_size, page_file, size):
    ascent, descent = font.getmetrics()
    lines = [
        '<?xml version="1.0"?>',
        "<font>",
        '  <info face=%s size="%d" bold="0" italic="0" charset="" unicode="1" stretchH="100" smooth="1" aa="1" '
        'padding="0,0,0,0" spacing="%d,%d"/>' % (quoteattr(font.getname()[0]), size, PADDING, PADDING),
        '  <common lineHeight="%d" base="%d" scaleW="%d" scaleH="%d" pages="1" packed="0"/>'
        % (ascent + descent, ascent, page_size[0], page_size[1]),
        "  <pages>",
        '    <page id="0" file=%s/>' % quoteattr(page_file),
        "  </pages>",
        '  <chars count="%d">' % len(cells),
    ]
    for code, x, y, (left, top, width, height) in cells:
        advance = round(font.getlength(chr(code)))
        lines.append(
            '    <char id="%d" x="%d" y="%d" width="%d" height="%d" xoffset="%d" yoffset="%d" xadvance="%d" '
            'page="0" chnl="15"/>' % (code, x, y, width, height, left, top, advance)
        )
    lines += ["  </chars>", "</font>", ""]
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("prefix", nargs="?", default=os.path.join(here, "..", "data", "Fonts", "system"))
    parser.add_argument("--font", default="/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
    parser.add_argument("--size", type=int, default=16)
    parser.add_argument("--page", default="256x256")
    args = parser.parse_args()
    page_size = tuple(int(n) for n in args.page.split("x"))

    font = ImageFont.truetype(args.font, args.size)
    cells = place_glyphs(font, page_size)
    page_file = os.path.basename(args.prefix) + "_0.png"
    os.makedirs(os.path.dirname(os.path.abspath(args.prefix)), exist_ok=True)
    draw_page(font, cells, page_size).save(os.path.join(os.path.dirname(args.prefix), page_file), optimize=True)
    with open(args.prefix + ".fnt", "w", encoding="utf-8") as out:
        out.write(descriptor(font, cells, page_size, page_file, args.size))


if __name__ == "__main__":
    main()
