#!/usr/bin/python3
"""Draws the demo game's intro clip (3.5 s, 640x360, 30 fps: the logo fades in, the six chips drop in
under it, the picture fades to black) and encodes it to Ogg Theora with the encoder built from
tools/ogv-encode.cpp. Uses the logo and chip pictures that tools/make-demo-game-images.py wrote.

    tools/make-demo-video.py ENCODER [OUTPUT.ogv] [IMAGES_FOLDER]
"""
import math
import os
import subprocess
import sys

from PIL import Image

WIDTH, HEIGHT, FPS = 640, 360, 30
SECONDS = 3.5
QUALITY = 40
CHIP_NAMES = ("Red", "Orange", "Yellow", "Green", "Blue", "Purple")


def smooth(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


def bounce(t):
    """0 at the start, 1 when landed, with one small bounce."""
    t = max(0.0, min(1.0, t))
    if t < 0.7:
        return (t / 0.7) ** 2
    u = (t - 0.7) / 0.3
    return 1.0 - 0.12 * math.sin(math.pi * u)


def background():
    column = Image.new("RGB", (1, HEIGHT))
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        column.putpixel((0, y), (int(40 - 25 * t), int(60 - 40 * t), int(120 - 75 * t)))
    return column.resize((WIDTH, HEIGHT)).convert("RGBA")


def with_alpha(image, factor):
    out = image.copy()
    out.putalpha(image.getchannel("A").point(lambda v: int(v * factor)))
    return out


def frame(k, back, logo, chips):
    t = k / FPS
    picture = back.copy()
    appear = smooth(t / 1.4)
    if appear > 0:
        scale = 0.85 + 0.15 * appear
        size = (int(logo.width * scale), int(logo.height * scale))
        scaled = with_alpha(logo.resize(size, Image.LANCZOS), appear)
        picture.alpha_composite(scaled, ((WIDTH - size[0]) // 2, int(HEIGHT * 0.36 - size[1] / 2)))
    for n, chip in enumerate(chips):
        start = 1.1 + 0.12 * n
        if t < start:
            continue
        land_y = HEIGHT * 0.72
        y = -chip.height + (land_y + chip.height) * bounce((t - start) / 0.6)
        x = WIDTH / 2 + (n - 2.5) * 72 - chip.width / 2
        picture.alpha_composite(chip, (int(x), int(y - chip.height / 2)))
    darkness = smooth((t - (SECONDS - 0.5)) / 0.5)
    rgb = picture.convert("RGB")
    if darkness > 0:
        rgb = Image.blend(rgb, Image.new("RGB", rgb.size, (0, 0, 0)), darkness)
    return rgb.tobytes()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    encoder = sys.argv[1]
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "demo", "Video", "Intro.ogv")
    images = sys.argv[3] if len(sys.argv) > 3 else os.path.join(here, "..", "demo", "Images")
    logo = Image.open(os.path.join(images, "GUI", "Logo.png")).convert("RGBA")
    chips = [Image.open(os.path.join(images, "Chips", name + ".png")).convert("RGBA").crop((0, 0, 64, 64))
             for name in CHIP_NAMES]
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    back = background()
    process = subprocess.Popen([encoder, str(WIDTH), str(HEIGHT), str(FPS), str(QUALITY), output],
                               stdin=subprocess.PIPE)
    for k in range(int(SECONDS * FPS)):
        process.stdin.write(frame(k, back, logo, chips))
    process.stdin.close()
    if process.wait() != 0:
        raise SystemExit("the encoder failed")


if __name__ == "__main__":
    main()
