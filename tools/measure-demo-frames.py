#!/usr/bin/python3
"""Measures the demo game's frame times while level 1 is played full screen at 1024x768.

Runs the game (a release build: make run builds build-run/bin/game) with --frame-stats on a private
Xvfb server of 1024x768, turns full screen on in the options, starts level 1 (every control found
where the game's log says it put it, the window's pixels from its size) and plays swaps found
on the board's logged grid until the level is complete, every match followed by its cascade; then
closes the game and prints the "Frame times" row the game wrote to its log (worst frame and the
50th, 95th and 99th percentiles of the frame-to-frame time and of the update-and-draw time).

    tools/measure-demo-frames.py [path/to/game] [seed]
"""

import importlib.util
import os
import re
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("screenshots", os.path.join(HERE, "make-demo-screenshots.py"))
screenshots = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(screenshots)

def in_line(rows, column, row):
    colour = rows[row][column].upper()
    for dx, dy in ((1, 0), (0, 1)):
        length = 1
        for direction in (-1, 1):
            c, r = column + direction * dx, row + direction * dy
            while 0 <= r < len(rows) and 0 <= c < len(rows[0]) and rows[r][c].isalpha() and rows[r][c].upper() == colour:
                length += 1
                c, r = c + direction * dx, r + direction * dy
        if length >= 3:
            return True
    return False


def find_swap(grid):
    rows = [list(row) for row in grid.split("/")]
    for row in range(len(rows) - 1, -1, -1):
        for column in range(len(rows[0])):
            for c2, r2 in ((column + 1, row), (column, row - 1)):
                if c2 >= len(rows[0]) or r2 < 0 or not rows[row][column].isalpha() or not rows[r2][c2].isalpha():
                    continue
                rows[row][column], rows[r2][c2] = rows[r2][c2], rows[row][column]
                found = in_line(rows, column, row) or in_line(rows, c2, r2)
                rows[row][column], rows[r2][c2] = rows[r2][c2], rows[row][column]
                if found:
                    return (column, row), (c2, r2)
    return None


def main():
    game = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(HERE), "build-run", "bin", "game")
    seed = sys.argv[2] if len(sys.argv) > 2 else "1"
    home = tempfile.mkdtemp(prefix="kavo-frames-")
    session = screenshots.Session(game, home)
    try:
        session.start("--seed", seed, "--frame-stats")
        session.wait_for("Shell: screen Intro")
        session.xdotool("key", "Escape")
        session.wait_for("Shell: dialog text")
        time.sleep(0.3)
        session.xdotool("type", "Ada")
        session.xdotool("key", "Return")
        session.wait_for("Shell: screen Menu")
        session.click_control("Options")
        session.wait_for("Shell: screen Options")
        session.click_control("Full screen")
        session.wait_for("Shell: full screen true")
        time.sleep(1.0)
        session.click_control("Back")
        session.wait_for("Shell: screen Menu")
        session.click_control("Play")
        session.wait_for("Shell: screen Map")
        session.click_control("Level 1")
        session.wait_for("Level: grid")
        cells = [float(v) for v in re.findall(r"Level: cells ([^<\t]*)", session.log())[-1].split()[:4]]
        while "Level: complete" not in session.log() and "Level: failed" not in session.log():
            grids = session.log().count("Level: grid ")
            swap = find_swap(re.findall(r"Level: grid ([^<\t]*)", session.log())[-1].strip())
            if not swap:
                break
            for column, row in swap:
                session.click(cells[0] + column * cells[2], cells[1] + row * cells[3])
            deadline = time.time() + 20
            while session.log().count("Level: grid ") == grids and time.time() < deadline:
                time.sleep(0.1)
        time.sleep(1.0)
        session.xdotool("key", "alt+F4")
        session.process.wait(30)
        print(re.findall(r"Frame times: [^<\t]*", session.log())[-1])
    finally:
        session.close()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
