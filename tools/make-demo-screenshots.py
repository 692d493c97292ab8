#!/usr/bin/python3
"""Takes the README's screenshots of the demo game: the main menu and a level's board.

Runs the game on a private Xvfb server with its own user folders, answers the first-start name
question, clicks through the menu to level 1 with xdotool, and saves the window's pictures at three
quarters of their size as docs/Menu.png and docs/Board.png. Needs Xvfb, xdotool and python3-pil
(tools/install-deps.sh).

    tools/make-demo-screenshots.py [path/to/game] [output folder]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageGrab

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
WINDOW = (800, 600)  # the window of the 1600x1200 design screen
DESIGN = (1600, 1200)


class Session:
    def __init__(self, game, home):
        self.game = game
        self.home = home
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                                        "-nolisten", "tcp"], pass_fds=[write])
        os.close(write)
        with os.fdopen(read) as pipe:
            self.display = ":" + pipe.readline().strip()
        self.process = None

    def start(self, *arguments):
        env = dict(os.environ, DISPLAY=self.display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                   XDG_DATA_HOME=os.path.join(self.home, "data"), XDG_STATE_HOME=os.path.join(self.home, "state"),
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"))
        self.process = subprocess.Popen([self.game] + list(arguments), env=env)

    def log(self):
        path = os.path.join(self.home, "data", "Tolvane", "Velmora", "Log.htm")
        try:
            with open(path, encoding="utf-8", errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    def wait_for(self, row, seconds=60):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if row in self.log():
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        raise RuntimeError("the game did not log %r" % row)

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool"] + list(arguments), env=dict(os.environ, DISPLAY=self.display), check=True,
                              stdout=subprocess.PIPE, text=True).stdout

    def window(self):
        return self.xdotool("search", "--sync", "--name", "^Kavo demo$").split()[0]

    def geometry(self):
        return dict(line.split("=") for line in self.xdotool("getwindowgeometry", "--shell", self.window()).split())

    # Design coordinates (1600x1200) to the window's pixels, as the Fit layout (the default) places
    # the design: its aspect ratio kept, centred in the window.
    def to_window(self, x, y):
        geometry = self.geometry()
        width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        scale = min(width / DESIGN[0], height / DESIGN[1])
        return (int((width - DESIGN[0] * scale) / 2 + x * scale), int((height - DESIGN[1] * scale) / 2 + y * scale))

    def move(self, x, y):
        wx, wy = self.to_window(x, y)
        self.xdotool("mousemove", "--window", self.window(), str(wx), str(wy))

    def click(self, x, y):
        self.move(x, y)
        time.sleep(0.2)
        self.xdotool("click", "1")

    # Where the game last said it put the control ("Shell: control <name> at <x> <y>").
    def place(self, name):
        self.wait_for("Shell: control %s at " % name)
        x, y = re.findall(r"Shell: control %s at (-?\d+) (-?\d+)" % re.escape(name), self.log())[-1]
        return float(x), float(y)

    def click_control(self, name):
        self.click(*self.place(name))

    def grab(self, path):
        geometry = self.geometry()
        left, top = int(geometry["X"]), int(geometry["Y"])
        picture = ImageGrab.grab(xdisplay=self.display).crop((left, top, left + WINDOW[0], top + WINDOW[1]))
        picture = picture.resize((WINDOW[0] * 3 // 4, WINDOW[1] * 3 // 4), Image.LANCZOS)
        picture.save(path, optimize=True)

    def close(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.server.terminate()
        self.server.wait(10)


def main():
    game = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-run", "bin", "game")
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "docs")
    os.makedirs(output, exist_ok=True)
    home = tempfile.mkdtemp(prefix="kavo-screenshots-")
    session = Session(game, home)
    try:
        session.start("--seed", "1")
        session.wait_for("Shell: screen Intro")
        session.xdotool("key", "Escape")
        session.wait_for("Shell: dialog text")
        time.sleep(0.5)
        session.xdotool("type", "Ada")
        session.xdotool("key", "Return")
        session.wait_for("Shell: screen Menu")
        session.move(*session.place("Play"))  # hover the Play button
        time.sleep(1.0)
        session.grab(os.path.join(output, "Menu.png"))
        session.click_control("Play")
        session.wait_for("Shell: screen Map")
        time.sleep(0.3)
        session.click_control("Level 1")
        session.wait_for("Level: start 1")
        session.wait_for("Level: grid")
        time.sleep(1.5)
        session.grab(os.path.join(output, "Board.png"))
    finally:
        session.close()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
