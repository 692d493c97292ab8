#!/usr/bin/python3
"""Synthesises the demo game's sounds and its music loop and encodes them to Ogg Vorbis with oggenc
(Debian's vorbis-tools). Mono, 22050 Hz; the same files on every run (fixed noise seeds, fixed Ogg
stream serials).

    tools/make-demo-sounds.py [OUTPUT_FOLDER]     (default demo/Sounds)
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
TAU = 2 * math.pi


def note(name):
    """Frequency of a note such as "C5", "F#3" or "Bb4" (A4 = 440 Hz)."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}[name[0]]
    rest = name[1:]
    if rest[0] == "#":
        steps, rest = steps + 1, rest[1:]
    elif rest[0] == "b":
        steps, rest = steps - 1, rest[1:]
    return 440.0 * 2 ** ((steps + 12 * (int(rest) - 4)) / 12)


class Track:
    def __init__(self, seconds):
        self.samples = [0.0] * int(round(seconds * RATE))

    def add(self, start, values):
        first = int(round(start * RATE))
        for k, value in enumerate(values):
            if 0 <= first + k < len(self.samples):
                self.samples[first + k] += value

    def normalised(self, peak=0.85):
        top = max(abs(v) for v in self.samples) or 1.0
        return [v * peak / top for v in self.samples]


def envelope(n, attack, decay_rate):
    a = max(1, int(attack * RATE))
    return [(k / a if k < a else 1.0) * math.exp(-decay_rate * k / RATE) for k in range(n)]


def tone(freq, seconds, attack=0.005, decay=6.0, harmonics=(1.0,), sweep_to=None, fade_out=0.01):
    n = int(seconds * RATE)
    env = envelope(n, attack, decay)
    out = []
    phase = 0.0
    tail = max(1, int(fade_out * RATE))
    for k in range(n):
        f = freq if sweep_to is None else freq * (sweep_to / freq) ** (k / n)
        phase += TAU * f / RATE
        value = sum(h * math.sin((i + 1) * phase) for i, h in enumerate(harmonics))
        if k > n - tail:
            value *= (n - k) / tail
        out.append(value * env[k])
    return out


def noise(seconds, decay, seed, smoothing=0.0):
    rng = random.Random(seed)
    n = int(seconds * RATE)
    env = envelope(n, 0.002, decay)
    out, last = [], 0.0
    for k in range(n):
        last = smoothing * last + (1 - smoothing) * rng.uniform(-1, 1)
        out.append(last * env[k])
    return out


def scaled(values, gain):
    return [v * gain for v in values]


# ---------------------------------------------------------------- effects

def click():
    track = Track(0.06)
    track.add(0, tone(1400, 0.05, attack=0.001, decay=70, harmonics=(1.0, 0.3)))
    track.add(0, scaled(noise(0.015, 200, seed=1), 0.4))
    return track


def swap():
    track = Track(0.2)
    track.add(0, tone(380, 0.18, attack=0.01, decay=10, harmonics=(1.0, 0.4), sweep_to=820))
    track.add(0, scaled(noise(0.18, 14, seed=2, smoothing=0.85), 0.8))
    return track


def match():
    track = Track(0.5)
    for k, name in enumerate(("C6", "E6", "G6")):
        track.add(k * 0.05, tone(note(name), 0.4, attack=0.003, decay=9, harmonics=(1.0, 0.25, 0.1)))
    return track


def fall():
    track = Track(0.12)
    track.add(0, tone(900, 0.1, attack=0.004, decay=25, harmonics=(1.0, 0.2), sweep_to=450))
    return track


def land():
    track = Track(0.18)
    track.add(0, tone(140, 0.16, attack=0.002, decay=22, harmonics=(1.0, 0.5), sweep_to=70))
    track.add(0, scaled(noise(0.05, 60, seed=3, smoothing=0.6), 0.5))
    return track


def level_complete():
    track = Track(1.7)
    for k, name in enumerate(("C5", "E5", "G5", "C6")):
        track.add(k * 0.12, tone(note(name), 0.35, decay=5, harmonics=(1.0, 0.5, 0.25)))
    for name in ("C5", "E5", "G5", "C6"):
        track.add(0.5, tone(note(name), 1.15, attack=0.01, decay=2.5, harmonics=(1.0, 0.4, 0.2),
                            fade_out=0.1))
    return track


def level_failed():
    track = Track(1.5)
    for k, name in enumerate(("G4", "F#4", "F4")):
        track.add(k * 0.3, tone(note(name), 0.4, attack=0.01, decay=4, harmonics=(1.0, 0.6, 0.3)))
    track.add(0.9, tone(note("E4"), 0.6, attack=0.01, decay=3, harmonics=(1.0, 0.6, 0.3), sweep_to=note("Eb4"),
                        fade_out=0.1))
    return track


def bonus():
    track = Track(0.5)
    track.add(0, tone(300, 0.45, attack=0.005, decay=7, harmonics=(1.0, 0.5, 0.3), sweep_to=1500))
    track.add(0, scaled(noise(0.3, 10, seed=4, smoothing=0.5), 0.35))
    return track


def refused():
    """Two low buzzes: the swap was not allowed."""
    track = Track(0.3)
    for k in range(2):
        track.add(k * 0.13, tone(170, 0.11, attack=0.004, decay=18, harmonics=(1.0, 0.7, 0.5, 0.3)))
    return track


def stone_break():
    track = Track(0.3)
    track.add(0, scaled(noise(0.28, 16, seed=5, smoothing=0.3), 1.0))
    track.add(0, tone(200, 0.12, attack=0.001, decay=30, sweep_to=90))
    return track


# ---------------------------------------------------------------- music

BEAT = 0.5  # 120 beats a minute
CHORDS = [("C3", "C4", "E4", "G4"), ("A2", "A3", "C4", "E4"), ("F2", "F3", "A3", "C4"), ("G2", "G3", "B3", "D4")]
MELODY = [
    "E5", "G5", "C6", "G5", "E5", "G5", "A5", "G5",
    "E5", "C5", "E5", "A5", "C6", "A5", "E5", "C5",
    "F5", "A5", "C6", "A5", "F5", "A5", "C6", "D6",
    "D5", "G5", "B5", "D6", "B5", "G5", "F5", "D5",
]


def music():
    bars = 8
    track = Track(bars * 4 * BEAT)
    for bar in range(bars):
        bass, *pad = CHORDS[bar % 4]
        start = bar * 4 * BEAT
        for beat in range(4):
            track.add(start + beat * BEAT, scaled(tone(note(bass), BEAT * 0.9, attack=0.01, decay=4,
                                                       harmonics=(1.0, 0.5, 0.2), fade_out=0.05), 0.9))
        for name in pad:
            track.add(start, scaled(tone(note(name), 4 * BEAT * 0.98, attack=0.3, decay=0.6,
                                         harmonics=(1.0, 0.3), fade_out=0.3), 0.22))
        for step in range(8):
            name = MELODY[(bar % 4) * 8 + step]
            if bar >= 4 and step % 2 == 1:
                name = MELODY[(bar % 4) * 8 + step - 1]
            track.add(start + step * BEAT / 2, scaled(tone(note(name), BEAT / 2 * 0.95, attack=0.004, decay=9,
                                                           harmonics=(1.0, 0.15, 0.3)), 0.35))
        for beat in range(4):
            hat = noise(0.05, 80, seed=bar * 4 + beat, smoothing=0.0)
            track.add(start + beat * BEAT + BEAT / 2, scaled(hat, 0.12))
    return track


# ---------------------------------------------------------------- output

SOUNDS = {
    "Click": (click, 1),
    "Swap": (swap, 1),
    "Match": (match, 1),
    "Fall": (fall, 1),
    "Land": (land, 1),
    "Bonus": (bonus, 1),
    "StoneBreak": (stone_break, 1),
    "LevelComplete": (level_complete, 2),
    "LevelFailed": (level_failed, 2),
    "Music": (music, 1),
    "Refused": (refused, 1),
}
# Each file's stream serial follows this order; a sound added later goes at the end, so that the
# files made before keep their bytes.
SERIAL_ORDER = sorted(set(SOUNDS) - {"Refused"}) + ["Refused"]


def write_wav(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, v)) * 32767))) for v in samples))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for serial, name in enumerate(SERIAL_ORDER, start=1):
            make, quality = SOUNDS[name]
            wav = os.path.join(work, name + ".wav")
            write_wav(wav, make().normalised())
            subprocess.run(["oggenc", "-Q", "-q", str(quality), "-s", str(0x4B41 + serial), "--ignorelength",
                            "-o", os.path.join(folder, name + ".ogg"), wav], check=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                            "demo", "Sounds"))
