#!/usr/bin/python3
"""Draws the demo game's pictures into demo/Images: chips and bonus chips as sprite sheets, the board's
cell, background, stone, chain and border pieces, the menu and dialog pieces, level-map markers, the logo
and the animated cursor. Everything is drawn from shapes, four times oversized and scaled down for
smooth edges; the output is the same on every run. Needs Debian's python3-pil.

    tools/make-demo-game-images.py [OUTPUT_FOLDER]
"""
import math
import os
import random
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

SS = 4  # supersampling factor
CHIP = 64  # one chip frame, pixels
CELL = 64
BORDER = 16
FRAMES = 4
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

CHIP_COLOURS = {
    "Red": (220, 50, 50),
    "Orange": (240, 140, 30),
    "Yellow": (240, 210, 40),
    "Green": (60, 180, 70),
    "Blue": (50, 110, 225),
    "Purple": (150, 70, 200),
}
CHIP_SHAPES = {
    "Red": "circle",
    "Orange": "square",
    "Yellow": "triangle",
    "Green": "hexagon",
    "Blue": "diamond",
    "Purple": "star",
}


def save(image, folder, name):
    os.makedirs(folder, exist_ok=True)
    image.save(os.path.join(folder, name), optimize=True)


def big(width, height):
    return Image.new("RGBA", (width * SS, height * SS), (0, 0, 0, 0))


def shrink(image):
    return image.resize((image.width // SS, image.height // SS), Image.LANCZOS)


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def lighter(colour, t):
    return mix(colour, (255, 255, 255), t)


def darker(colour, t):
    return mix(colour, (0, 0, 0), t)


# ---------------------------------------------------------------- shapes

def shape_points(shape, cx, cy, r):
    if shape == "triangle":
        return [(cx + r * math.cos(math.radians(a)), cy + r * 1.08 * math.sin(math.radians(a)) + r * 0.12)
                for a in (-90, 30, 150)]
    if shape == "hexagon":
        return [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in range(0, 360, 60)]
    if shape == "diamond":
        return [(cx, cy - r), (cx + r * 0.85, cy), (cx, cy + r), (cx - r * 0.85, cy)]
    if shape == "star":
        points = []
        for k in range(10):
            radius = r if k % 2 == 0 else r * 0.5
            a = math.radians(-90 + 36 * k)
            points.append((cx + radius * math.cos(a), cy + radius * math.sin(a)))
        return points
    return None


def draw_shape(draw, shape, cx, cy, r, fill):
    points = shape_points(shape, cx, cy, r)
    if shape == "circle":
        draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=fill)
    elif shape == "square":
        draw.rounded_rectangle((cx - r * 0.85, cy - r * 0.85, cx + r * 0.85, cy + r * 0.85), radius=r * 0.25,
                               fill=fill)
    else:
        draw.polygon(points, fill=fill)


def shape_mask(shape, size, scale=1.0, offset=(0, 0)):
    """Coverage of a chip shape in a size x size (already supersampled) square."""
    mask = Image.new("L", (size, size), 0)
    draw = ImageDraw.Draw(mask)
    draw_shape(draw, shape, size / 2 + offset[0], size / 2 + offset[1], size * 0.40 * scale, 255)
    return mask


def chip_body(colour, shape, scale=1.0):
    """A shaded chip, supersampled: dark rim, body, light upper half and a gloss spot."""
    size = CHIP * SS
    layer = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    rim = shape_mask(shape, size, scale)
    body = shape_mask(shape, size, scale * 0.86, (0, -size * 0.01))
    top = shape_mask(shape, size, scale * 0.62, (-size * 0.03, -size * 0.07))
    shadow = shape_mask(shape, size, scale, (size * 0.02, size * 0.04)).filter(ImageFilter.GaussianBlur(SS * 2))
    layer.paste((0, 0, 0, 90), (0, 0), shadow)
    layer.paste(darker(colour, 0.45) + (255,), (0, 0), rim)
    layer.paste(colour + (255,), (0, 0), body)
    top = top.filter(ImageFilter.GaussianBlur(SS * 3))
    layer.paste(lighter(colour, 0.35) + (255,), (0, 0), ImageChops.multiply(top, body))
    return layer


def gloss(layer, phase, strength=220):
    """A small white gloss spot that travels around the upper left of the chip, for the idle frames."""
    size = layer.width
    a = math.radians(200 + 50 * math.sin(2 * math.pi * phase))
    cx, cy = size / 2 + size * 0.17 * math.cos(a), size / 2 + size * 0.17 * math.sin(a) - size * 0.05
    r = size * 0.07
    spot = Image.new("L", layer.size, 0)
    ImageDraw.Draw(spot).ellipse((cx - r, cy - r * 0.7, cx + r, cy + r * 0.7), fill=strength)
    spot = spot.filter(ImageFilter.GaussianBlur(SS))
    white = Image.new("RGBA", layer.size, (255, 255, 255, 255))
    alpha = ImageChops.multiply(spot, layer.getchannel("A"))
    layer.paste(white, (0, 0), alpha)


def add_stripes(layer, shape, horizontal):
    size = layer.width
    inside = shape_mask(shape, size, 0.86)
    bands = Image.new("L", layer.size, 0)
    draw = ImageDraw.Draw(bands)
    for k in (-1, 0, 1):
        c = size / 2 + k * size * 0.17
        w = size * 0.045
        if horizontal:
            draw.rectangle((0, c - w, size, c + w), fill=235)
        else:
            draw.rectangle((c - w, 0, c + w, size), fill=235)
    layer.paste((255, 255, 255, 255), (0, 0), ImageChops.multiply(bands, inside))


def add_bomb(layer, glow):
    size = layer.width
    draw = ImageDraw.Draw(layer)
    c, r = size / 2, size * 0.17
    draw.ellipse((c - r, c - r, c + r, c + r), fill=(30, 30, 40, 255))
    draw.ellipse((c - r * 0.55, c - r * 0.65, c - r * 0.1, c - r * 0.2), fill=(110, 110, 130, 255))
    # fuse and spark
    draw.line((c + r * 0.6, c - r * 0.6, c + r * 1.2, c - r * 1.3), fill=(90, 70, 40, 255), width=SS * 2)
    spark = size * (0.045 + 0.03 * glow)
    sx, sy = c + r * 1.25, c - r * 1.35
    draw.ellipse((sx - spark, sy - spark, sx + spark, sy + spark), fill=(255, 240, 120, 255))
    draw.ellipse((sx - spark / 2, sy - spark / 2, sx + spark / 2, sy + spark / 2), fill=(255, 255, 255, 255))


def selection_ring(phase):
    size = CHIP * SS
    ring = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    glow = Image.new("L", (size, size), 0)
    draw = ImageDraw.Draw(glow)
    r = size * (0.45 + 0.03 * math.sin(2 * math.pi * phase))
    c = size / 2
    draw.ellipse((c - r, c - r, c + r, c + r), outline=255, width=SS * 3)
    glow = glow.filter(ImageFilter.GaussianBlur(SS * 1.5))
    ring.paste((255, 255, 210, 255), (0, 0), glow)
    return ring


def scaled_about_centre(layer, scale):
    size = layer.width
    new = max(1, int(round(size * scale)))
    resized = layer.resize((new, new), Image.LANCZOS)
    if new > size:
        margin = (new - size) // 2
        return resized.crop((margin, margin, margin + size, margin + size))
    out = Image.new("RGBA", layer.size, (0, 0, 0, 0))
    out.alpha_composite(resized, ((size - new) // 2, (size - new) // 2))
    return out


def fade(layer, factor):
    alpha = layer.getchannel("A").point(lambda v: int(v * factor))
    out = layer.copy()
    out.putalpha(alpha)
    return out


def sparks(colour, t, seed):
    size = CHIP * SS
    layer = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(layer)
    rng = random.Random(seed)
    c = size / 2
    for _ in range(10):
        a = rng.uniform(0, 2 * math.pi)
        d = size * (0.15 + 0.35 * t) * rng.uniform(0.7, 1.0)
        r = size * 0.05 * (1 - t * 0.7)
        x, y = c + d * math.cos(a), c + d * math.sin(a)
        draw.ellipse((x - r, y - r, x + r, y + r), fill=lighter(colour, 0.5) + (int(255 * (1 - t * 0.8)),))
    return layer


def chip_sheet(name, bonus=None):
    """4 columns x 3 rows of 64x64 frames: row 0 idle, row 1 selected, row 2 blow."""
    colour, shape = CHIP_COLOURS[name], CHIP_SHAPES[name]
    sheet = Image.new("RGBA", (CHIP * FRAMES, CHIP * 3), (0, 0, 0, 0))
    for frame in range(FRAMES):
        phase = frame / FRAMES
        base = chip_body(colour, shape)
        if bonus in ("StripedH", "StripedV"):
            add_stripes(base, shape, bonus == "StripedH")
        elif bonus == "Bomb":
            add_bomb(base, 0.5 + 0.5 * math.sin(2 * math.pi * phase))
        idle = base.copy()
        gloss(idle, phase)
        sheet.paste(shrink(idle), (frame * CHIP, 0))

        selected = Image.new("RGBA", base.size, (0, 0, 0, 0))
        selected.alpha_composite(selection_ring(phase))
        pulse = scaled_about_centre(base, 1.0 + 0.06 * math.sin(2 * math.pi * phase))
        gloss(pulse, 0.25, 255)
        selected.alpha_composite(pulse)
        sheet.paste(shrink(selected), (frame * CHIP, CHIP))

        t = (frame + 1) / FRAMES
        blow = fade(scaled_about_centre(base, 1.0 + 0.35 * t), max(0.0, 1.0 - t))
        blow.alpha_composite(sparks(colour, t, frame + len(name)))
        sheet.paste(shrink(blow), (frame * CHIP, 2 * CHIP))
    return sheet


# ---------------------------------------------------------------- board

def rounded_tile(size, fill, outline=None, radius=0.18, inset=0.0, width=1):
    layer = big(size, size)
    draw = ImageDraw.Draw(layer)
    s = size * SS
    i = s * inset
    draw.rounded_rectangle((i, i, s - 1 - i, s - 1 - i), radius=s * radius, fill=fill,
                           outline=outline, width=width * SS)
    return layer


def cell_tiles():
    cell = shrink(rounded_tile(CELL, (30, 40, 70, 170), (80, 100, 150, 200), inset=0.02))
    alt = shrink(rounded_tile(CELL, (40, 52, 88, 170), (80, 100, 150, 200), inset=0.02))
    return cell, alt


def background_to_clear():
    layer = rounded_tile(CELL, (200, 150, 60, 210), (250, 210, 110, 255), inset=0.04, width=2)
    draw = ImageDraw.Draw(layer)
    s = CELL * SS
    for k in range(1, 6):
        x = s * k / 6
        draw.line((x, s * 0.1, x - s * 0.15, s * 0.9), fill=(230, 190, 100, 140), width=SS)
    return shrink(layer)


def stone(stage):
    s = CELL * SS
    layer = big(CELL, CELL)
    draw = ImageDraw.Draw(layer)
    points = [(0.12, 0.2), (0.35, 0.06), (0.7, 0.08), (0.92, 0.3), (0.9, 0.72), (0.66, 0.94), (0.28, 0.92),
              (0.08, 0.66)]
    draw.polygon([(x * s, y * s) for x, y in points], fill=(120, 118, 112, 255), outline=(60, 58, 55, 255))
    draw.polygon([(x * s * 0.8 + s * 0.1, y * s * 0.55 + s * 0.08) for x, y in points[:5]],
                 fill=(150, 148, 140, 255))
    rng = random.Random(7)
    for _ in range(14):
        x, y, r = rng.uniform(0.25, 0.75) * s, rng.uniform(0.25, 0.75) * s, rng.uniform(0.02, 0.04) * s
        draw.ellipse((x - r, y - r, x + r, y + r), fill=(100, 98, 94, 255))
    if stage >= 1:
        crack = [(0.5, 0.08), (0.46, 0.3), (0.58, 0.45), (0.42, 0.62), (0.5, 0.92)]
        draw.line([(x * s, y * s) for x, y in crack], fill=(35, 33, 30, 255), width=SS * 3)
        draw.line([(0.58 * s, 0.45 * s), (0.85 * s, 0.52 * s)], fill=(35, 33, 30, 255), width=SS * 2)
        draw.line([(0.42 * s, 0.62 * s), (0.18 * s, 0.7 * s)], fill=(35, 33, 30, 255), width=SS * 2)
    return shrink(layer)


def ellipse_points(cx, cy, a, b, angle, steps=48):
    ca, sa = math.cos(angle), math.sin(angle)
    return [(cx + a * math.cos(t) * ca - b * math.sin(t) * sa, cy + a * math.cos(t) * sa + b * math.sin(t) * ca)
            for t in (2 * math.pi * k / steps for k in range(steps + 1))]


def chain_overlay():
    """Two chains crossing the cell diagonally, with a padlock where they meet."""
    s = CELL * SS
    layer = big(CELL, CELL)
    draw = ImageDraw.Draw(layer)
    steel, dark = (200, 205, 215, 255), (60, 65, 75, 255)
    links = 5
    for angle in (math.pi / 4, -math.pi / 4):
        for k in range(links):
            t = (k + 0.5) / links - 0.5
            x = s / 2 + t * s * math.cos(angle)
            y = s / 2 + t * s * math.sin(angle)
            if k % 2:
                # seen edge-on: a short thick bar along the chain
                dx, dy = 0.12 * s * math.cos(angle), 0.12 * s * math.sin(angle)
                draw.line((x - dx, y - dy, x + dx, y + dy), fill=dark, width=SS * 8)
                draw.line((x - dx, y - dy, x + dx, y + dy), fill=steel, width=SS * 4)
            else:
                points = ellipse_points(x, y, 0.16 * s, 0.09 * s, angle)
                draw.line(points, fill=dark, width=SS * 7, joint="curve")
                draw.line(points, fill=steel, width=SS * 4, joint="curve")
    c = s * 0.5
    draw.arc((c - s * 0.08, c - s * 0.17, c + s * 0.08, c + s * 0.02), 180, 360, fill=(90, 70, 20, 255),
             width=SS * 3)
    draw.rounded_rectangle((c - s * 0.12, c - s * 0.06, c + s * 0.12, c + s * 0.15), radius=s * 0.03,
                           fill=(210, 170, 60, 255), outline=(90, 70, 20, 255), width=SS * 2)
    draw.ellipse((c - s * 0.025, c + s * 0.01, c + s * 0.025, c + s * 0.06), fill=(60, 45, 10, 255))
    return shrink(layer)


FRAME_LIGHT = (190, 160, 110, 255)
FRAME_DARK = (100, 70, 40, 255)


def border_strip(width, height, horizontal, outer_side):
    """A wooden strip; outer_side ('top', 'bottom', 'left', 'right') gets the dark edge."""
    layer = big(width, height)
    draw = ImageDraw.Draw(layer)
    w, h = width * SS, height * SS
    draw.rectangle((0, 0, w - 1, h - 1), fill=FRAME_LIGHT)
    edge = SS * 3
    boxes = {"top": (0, 0, w, edge), "bottom": (0, h - edge, w, h), "left": (0, 0, edge, h),
             "right": (w - edge, 0, w, h)}
    draw.rectangle(boxes[outer_side], fill=FRAME_DARK)
    for k in range(1, 4):
        if horizontal:
            y = h * k / 4
            draw.line((0, y, w, y), fill=(170, 140, 95, 255), width=SS)
        else:
            x = w * k / 4
            draw.line((x, 0, x, h), fill=(170, 140, 95, 255), width=SS)
    return shrink(layer)


def corner_piece(vertical_side, horizontal_side):
    """An outer corner, BORDER x BORDER, rounded towards the outside."""
    layer = big(BORDER, BORDER)
    draw = ImageDraw.Draw(layer)
    s = BORDER * SS
    cx = 0 if vertical_side == "right" else s
    cy = 0 if horizontal_side == "bottom" else s
    draw.ellipse((cx - s, cy - s, cx + s, cy + s), fill=FRAME_DARK)
    inner = s - SS * 3
    draw.ellipse((cx - inner, cy - inner, cx + inner, cy + inner), fill=FRAME_LIGHT)
    return shrink(layer)


def decor(open_sides, recess=True):
    """A hole in the grid: a cell-sized dark recess whose open sides carry the wooden edge. A hole in a
    corner of the outline lies outside the frame and gets no recess, only the edges."""
    layer = big(CELL, CELL)
    draw = ImageDraw.Draw(layer)
    s = CELL * SS
    if recess:
        draw.rectangle((0, 0, s - 1, s - 1), fill=(20, 24, 40, 120))
    rim = BORDER * SS // 2
    boxes = {"top": (0, 0, s, rim), "bottom": (0, s - rim, s, s), "left": (0, 0, rim, s),
             "right": (s - rim, 0, s, s)}
    for side in open_sides:
        draw.rectangle(boxes[side], fill=FRAME_LIGHT)
        edge = {"top": (0, rim - SS * 2, s, rim), "bottom": (0, s - rim, s, s - rim + SS * 2),
                "left": (rim - SS * 2, 0, rim, s), "right": (s - rim, 0, s - rim + SS * 2, s)}[side]
        draw.rectangle(edge, fill=FRAME_DARK)
    return shrink(layer)


def border_pieces():
    pieces = {
        "BorderLeft": border_strip(BORDER, CELL, False, "left"),
        "BorderRight": border_strip(BORDER, CELL, False, "right"),
        "BorderTop": border_strip(CELL, BORDER, True, "top"),
        "BorderBottom": border_strip(CELL, BORDER, True, "bottom"),
        "BorderTopLeft": corner_piece("left", "top"),
        "BorderTopRight": corner_piece("right", "top"),
        "BorderBottomLeft": corner_piece("left", "bottom"),
        "BorderBottomRight": corner_piece("right", "bottom"),
        # holes: the rim runs along the sides that face cells; a three-edge piece is named after its open side
        "Decor3EdgesTop": decor(["left", "right", "bottom"]),
        "Decor3EdgesBottom": decor(["left", "right", "top"]),
        "Decor3EdgesLeft": decor(["top", "bottom", "right"]),
        "Decor3EdgesRight": decor(["top", "bottom", "left"]),
        "DecorTopLeft": decor(["top", "left"], recess=False),
        "DecorTopRight": decor(["top", "right"], recess=False),
        "DecorBottomLeft": decor(["bottom", "left"], recess=False),
        "DecorBottomRight": decor(["bottom", "right"], recess=False),
        "DecorClosed": decor(["top", "bottom", "left", "right"]),
    }
    return pieces


# ---------------------------------------------------------------- GUI

BUTTON_LOOKS = {
    "Default": ((70, 120, 200), (40, 70, 140), 0),
    "Hover": ((100, 155, 235), (50, 90, 170), 0),
    "Pressed": ((45, 85, 160), (30, 55, 115), 1),
    "Disabled": ((120, 125, 135), (85, 88, 95), 0),
}


def button(width, height, look):
    top, bottom, pressed = BUTTON_LOOKS[look]
    layer = big(width, height)
    w, h = width * SS, height * SS
    gradient = Image.new("RGBA", (1, h))
    for y in range(h):
        gradient.putpixel((0, y), mix(top, bottom, y / (h - 1)) + (255,))
    gradient = gradient.resize((w, h))
    mask = Image.new("L", (w, h), 0)
    inset = SS * (2 + pressed)
    ImageDraw.Draw(mask).rounded_rectangle((inset, inset, w - 1 - inset, h - 1 - inset), radius=h * 0.3, fill=255)
    shadow = Image.new("L", (w, h), 0)
    ImageDraw.Draw(shadow).rounded_rectangle((SS * 2, SS * 4, w - 1 - SS, h - 1), radius=h * 0.3, fill=110)
    if not pressed:
        layer.paste((0, 0, 0, 255), (0, 0), shadow.filter(ImageFilter.GaussianBlur(SS)))
    layer.paste(gradient, (0, 0), mask)
    draw = ImageDraw.Draw(layer)
    draw.rounded_rectangle((inset, inset, w - 1 - inset, h - 1 - inset), radius=h * 0.3,
                           outline=lighter(top, 0.4) + (255,), width=SS * 2)
    if look != "Disabled" and not pressed:
        shine = Image.new("L", (w, h), 0)
        ImageDraw.Draw(shine).rounded_rectangle((inset * 3, inset * 2, w - inset * 3, h * 0.45), radius=h * 0.2,
                                                fill=60)
        layer.paste((255, 255, 255, 255), (0, 0), shine)
    return shrink(layer)


def panel(width, height, fill=(35, 45, 80, 235), title_bar=True):
    layer = big(width, height)
    draw = ImageDraw.Draw(layer)
    w, h = width * SS, height * SS
    draw.rounded_rectangle((0, 0, w - 1, h - 1), radius=SS * 18, fill=FRAME_DARK)
    draw.rounded_rectangle((SS * 4, SS * 4, w - 1 - SS * 4, h - 1 - SS * 4), radius=SS * 15, fill=FRAME_LIGHT)
    draw.rounded_rectangle((SS * 10, SS * 10, w - 1 - SS * 10, h - 1 - SS * 10), radius=SS * 10, fill=fill)
    if title_bar:
        draw.rounded_rectangle((SS * 10, SS * 10, w - 1 - SS * 10, SS * 52), radius=SS * 10,
                               fill=lighter(fill[:3], 0.15) + (255,))
    return shrink(layer)


def text_box(width, height, focused):
    layer = big(width, height)
    draw = ImageDraw.Draw(layer)
    w, h = width * SS, height * SS
    outline = (250, 210, 90, 255) if focused else (120, 130, 160, 255)
    draw.rounded_rectangle((0, 0, w - 1, h - 1), radius=SS * 6, fill=(15, 18, 30, 230), outline=outline,
                           width=SS * 2)
    draw.line((SS * 4, SS * 4, w - SS * 4, SS * 4), fill=(0, 0, 0, 160), width=SS * 2)
    return shrink(layer)


def list_row(width, height, colour, alpha):
    layer = big(width, height)
    draw = ImageDraw.Draw(layer)
    w, h = width * SS, height * SS
    draw.rounded_rectangle((0, 0, w - 1, h - 1), radius=SS * 5, fill=colour + (alpha,),
                           outline=lighter(colour, 0.4) + (min(255, alpha + 60),), width=SS)
    return shrink(layer)


def check_box(checked):
    size = 32
    layer = big(size, size)
    draw = ImageDraw.Draw(layer)
    s = size * SS
    draw.rounded_rectangle((SS * 2, SS * 2, s - SS * 2, s - SS * 2), radius=SS * 6, fill=(15, 18, 30, 230),
                           outline=(120, 130, 160, 255), width=SS * 2)
    if checked:
        draw.line([(s * 0.25, s * 0.52), (s * 0.43, s * 0.7), (s * 0.76, s * 0.3)], fill=(250, 210, 90, 255),
                  width=SS * 4, joint="curve")
    return shrink(layer)


def level_bar(width, height, full):
    """A volume or progress bar; the full one is meant to be cut to the level over the empty one."""
    layer = big(width, height)
    draw = ImageDraw.Draw(layer)
    w, h = width * SS, height * SS
    if full:
        gradient = Image.new("RGBA", (w, 1))
        for x in range(w):
            gradient.putpixel((x, 0), mix((60, 180, 70), (240, 210, 40), x / (w - 1)) + (255,))
        mask = Image.new("L", (w, h), 0)
        ImageDraw.Draw(mask).rounded_rectangle((SS * 2, SS * 2, w - SS * 2, h - SS * 2), radius=h / 2 - SS * 2,
                                               fill=255)
        layer.paste(gradient.resize((w, h)), (0, 0), mask)
    else:
        draw.rounded_rectangle((0, 0, w - 1, h - 1), radius=h / 2, fill=(15, 18, 30, 230),
                               outline=(120, 130, 160, 255), width=SS * 2)
    return shrink(layer)


def marker(state):
    size = 64
    layer = big(size, size)
    draw = ImageDraw.Draw(layer)
    s = size * SS
    colours = {"Locked": ((110, 110, 120), (60, 60, 70)), "Open": ((70, 140, 230), (30, 70, 150)),
               "Done": ((240, 190, 40), (150, 100, 10))}
    face, rim = colours[state]
    shadow = Image.new("L", layer.size, 0)
    ImageDraw.Draw(shadow).ellipse((s * 0.1, s * 0.14, s * 0.94, s * 0.98), fill=120)
    layer.paste((0, 0, 0, 255), (0, 0), shadow.filter(ImageFilter.GaussianBlur(SS * 2)))
    draw.ellipse((s * 0.06, s * 0.06, s * 0.9, s * 0.9), fill=rim + (255,))
    draw.ellipse((s * 0.12, s * 0.12, s * 0.84, s * 0.84), fill=face + (255,))
    c = s * 0.48
    if state == "Locked":
        draw.rounded_rectangle((c - s * 0.15, c - s * 0.04, c + s * 0.15, c + s * 0.2), radius=s * 0.03,
                               fill=(40, 40, 48, 255))
        draw.arc((c - s * 0.1, c - s * 0.2, c + s * 0.1, c + s * 0.04), 180, 360, fill=(40, 40, 48, 255),
                 width=SS * 4)
    elif state == "Done":
        draw.line([(c - s * 0.17, c), (c - s * 0.04, c + s * 0.14), (c + s * 0.19, c - s * 0.14)],
                  fill=(255, 255, 255, 255), width=SS * 6, joint="curve")
    else:
        draw.ellipse((c - s * 0.12, c - s * 0.12, c + s * 0.12, c + s * 0.12), fill=(255, 255, 255, 230))
    return shrink(layer)


def star_icon(filled):
    size = 32
    layer = big(size, size)
    draw = ImageDraw.Draw(layer)
    s = size * SS
    points = shape_points("star", s / 2, s / 2 + SS, s * 0.46)
    draw.polygon(points, fill=(250, 210, 50, 255) if filled else (60, 60, 70, 200), outline=(120, 90, 10, 255))
    return shrink(layer)


def logo():
    width, height = 512, 160
    layer = big(width, height)
    w, h = width * SS, height * SS
    text = "Kavo Match"
    draw = ImageDraw.Draw(layer)
    font_size = int(h * 0.5)
    while True:
        font = ImageFont.truetype(FONT_BOLD, font_size)
        left, top, right, bottom = draw.textbbox((0, 0), text, font=font, stroke_width=SS * 5)
        if right - left <= w * 0.94:
            break
        font_size -= SS
    x, y = (w - (right - left)) / 2 - left, (h - (bottom - top)) / 2 - top - h * 0.14
    outline = Image.new("L", layer.size, 0)
    ImageDraw.Draw(outline).text((x, y), text, font=font, fill=255, stroke_width=SS * 5)
    layer.paste((40, 25, 70, 255), (0, 0), outline.filter(ImageFilter.GaussianBlur(SS)))
    fill = Image.new("L", layer.size, 0)
    ImageDraw.Draw(fill).text((x, y), text, font=font, fill=255)
    gradient = Image.new("RGBA", (1, h))
    for row in range(h):
        gradient.putpixel((0, row), mix((255, 230, 90), (240, 110, 40), row / (h - 1)) + (255,))
    layer.paste(gradient.resize((w, h)), (0, 0), fill)
    # a row of the six chips under the title
    for k, name in enumerate(CHIP_COLOURS):
        chip = chip_body(CHIP_COLOURS[name], CHIP_SHAPES[name])
        chip = chip.resize((SS * 36, SS * 36), Image.LANCZOS)
        layer.alpha_composite(chip, (int(w / 2 + (k - 2.5) * SS * 44 - SS * 18), int(h - SS * 40)))
    return shrink(layer)


def menu_background():
    width, height = 400, 300  # shown stretched to the whole screen
    image = Image.new("RGB", (width, height))
    for y in range(height):
        for x in range(width):
            t = y / (height - 1)
            d = math.hypot(x - width / 2, y - height * 0.4) / width
            image.putpixel((x, y), mix(mix((40, 60, 120), (15, 20, 45), t), (10, 12, 30), min(1.0, d)))
    return image


def cursor_frame(frame):
    size = 32
    layer = big(size, size)
    draw = ImageDraw.Draw(layer)
    s = size * SS
    arrow = [(0.06, 0.04), (0.06, 0.78), (0.24, 0.62), (0.38, 0.92), (0.5, 0.86), (0.36, 0.56), (0.6, 0.56)]
    draw.polygon([(x * s, y * s) for x, y in arrow], fill=(255, 255, 255, 255), outline=(20, 20, 30, 255))
    draw.line([(x * s, y * s) for x, y in arrow + arrow[:1]], fill=(20, 20, 30, 255), width=SS * 2)
    # a sparkle turning beside the tip
    cx, cy, r = s * 0.74, s * 0.26, s * 0.18
    a = math.radians(frame * 22.5)
    colour = mix((255, 220, 60), (255, 140, 40), frame / 3) + (255,)
    for k in range(4):
        b = a + k * math.pi / 2
        tip = (cx + r * math.cos(b), cy + r * math.sin(b))
        side1 = (cx + r * 0.28 * math.cos(b + math.pi / 4), cy + r * 0.28 * math.sin(b + math.pi / 4))
        side2 = (cx + r * 0.28 * math.cos(b - math.pi / 4), cy + r * 0.28 * math.sin(b - math.pi / 4))
        draw.polygon([(cx, cy), side1, tip, side2], fill=colour)
    return shrink(layer)


# ---------------------------------------------------------------- output

def main(root):
    chips = os.path.join(root, "Chips")
    for name in CHIP_COLOURS:
        save(chip_sheet(name), chips, name + ".png")
        for bonus in ("StripedH", "StripedV", "Bomb"):
            save(chip_sheet(name, bonus), chips, "%s_%s.png" % (name, bonus))

    board = os.path.join(root, "Board")
    cell, alt = cell_tiles()
    save(cell, board, "Cell.png")
    save(alt, board, "CellAlt.png")
    save(background_to_clear(), board, "BackgroundToClear.png")
    save(stone(0), board, "Stone_0.png")
    save(stone(1), board, "Stone_1.png")
    save(chain_overlay(), board, "Chain.png")
    for name, piece in border_pieces().items():
        save(piece, os.path.join(board, "Border"), name + ".png")

    gui = os.path.join(root, "GUI")
    for look in BUTTON_LOOKS:
        save(button(192, 48, look), gui, "Button_%s.png" % look)
        save(button(48, 48, look), gui, "ButtonSmall_%s.png" % look)
    save(panel(320, 224, fill=(35, 45, 80, 255)), gui, "Dialog.png")
    save(panel(400, 300, title_bar=False), gui, "Panel.png")
    save(text_box(240, 32, False), gui, "TextBox.png")
    # drawn at their size on screen, so that their frames keep their width
    save(panel(240, 528, title_bar=False), gui, "HudPanel.png")
    save(text_box(264, 280, False), gui, "ListFrame.png")
    save(text_box(240, 32, True), gui, "TextBox_Focused.png")
    save(list_row(240, 28, (240, 190, 60), 150), gui, "ListRow_Selected.png")
    save(list_row(240, 28, (120, 160, 230), 80), gui, "ListRow_Hover.png")
    save(check_box(False), gui, "Check_Off.png")
    save(check_box(True), gui, "Check_On.png")
    save(level_bar(200, 16, False), gui, "Bar_Empty.png")
    save(level_bar(200, 16, True), gui, "Bar_Full.png")
    save(star_icon(True), gui, "Star.png")
    save(star_icon(False), gui, "Star_Empty.png")
    save(logo(), gui, "Logo.png")
    save(menu_background(), gui, "Background.png")

    level_map = os.path.join(root, "Map")
    for state in ("Locked", "Open", "Done"):
        save(marker(state), level_map, "Marker_%s.png" % state)

    cursor = os.path.join(root, "Cursor")
    frames = [cursor_frame(frame) for frame in range(4)]
    sheet = Image.new("RGBA", (32 * len(frames), 32), (0, 0, 0, 0))
    for frame, picture in enumerate(frames):
        save(picture, cursor, "Cursor_%d.png" % frame)
        sheet.paste(picture, (32 * frame, 0))
    save(sheet, cursor, "Cursor.png")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                            "demo", "Images"))
