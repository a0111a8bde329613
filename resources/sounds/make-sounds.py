#!/usr/bin/env python3
"""Writes the room's sounds as 16-bit mono WAV files next to this script.

Sound effects: button (a short click), claw (the claw motor going down and up), success (a rising
fanfare), failure (a falling "wah-wah"). Music: room01 .. room04, short loops of a simple tune each,
made to repeat without a gap. Everything is synthesised here; run the script again to remake them.
"""
import math
import os
import struct
import wave

RATE = 16000
HERE = os.path.dirname(os.path.abspath(__file__))


def note(freq, seconds, volume=0.5, shape="sine", attack=0.01, release=0.05):
    samples = []
    n = int(RATE * seconds)
    for i in range(n):
        t = i / RATE
        if shape == "square":
            v = 1.0 if math.sin(2 * math.pi * freq * t) >= 0 else -1.0
            v *= 0.5
        elif shape == "triangle":
            v = 2 * abs(2 * ((freq * t) % 1) - 1) - 1
        else:
            v = math.sin(2 * math.pi * freq * t)
        env = min(1.0, t / attack) if attack > 0 else 1.0
        if t > seconds - release:
            env *= max(0.0, (seconds - t) / release)
        samples.append(v * env * volume)
    return samples


def sweep(f0, f1, seconds, volume=0.4, shape="square"):
    samples = []
    n = int(RATE * seconds)
    phase = 0.0
    for i in range(n):
        f = f0 + (f1 - f0) * i / n
        phase += 2 * math.pi * f / RATE
        v = math.sin(phase)
        if shape == "square":
            v = 0.5 if v >= 0 else -0.5
        env = min(1.0, i / (RATE * 0.01), (n - i) / (RATE * 0.02))
        samples.append(v * env * volume)
    return samples


def write(name, samples):
    path = os.path.join(HERE, name + ".wav")
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32000)) for s in samples))


def effects():
    write("button", note(1320, 0.06, 0.6, "square", 0.002, 0.03))
    write("claw", sweep(220, 140, 0.9, 0.35) + sweep(140, 260, 0.9, 0.35))
    fanfare = []
    for f, d in [(523, 0.12), (659, 0.12), (784, 0.12), (1047, 0.45)]:
        fanfare += note(f, d, 0.5, "triangle")
    write("success", fanfare)
    wah = []
    for f, d in [(392, 0.25), (370, 0.25), (349, 0.25), (330, 0.7)]:
        wah += note(f, d, 0.5, "triangle", 0.02, 0.1)
    write("failure", wah)


TUNES = {
    "room01": [262, 330, 392, 330, 349, 440, 392, 330],
    "room02": [392, 440, 494, 587, 494, 440, 392, 294],
    "room03": [330, 392, 440, 392, 330, 294, 262, 294],
    "room04": [523, 494, 440, 392, 440, 494, 523, 392],
}


def music():
    for name, melody in TUNES.items():
        samples = []
        for bar in range(2):
            for f in melody:
                tone = note(f, 0.3, 0.25, "triangle", 0.01, 0.06)
                bass = note(f / 2, 0.3, 0.15, "sine", 0.01, 0.06)
                samples += [a + b for a, b in zip(tone, bass)]
        write(name, samples)


if __name__ == "__main__":
    effects()
    music()
