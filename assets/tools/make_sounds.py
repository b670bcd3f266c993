#!/usr/bin/env python3
"""Synthesises every sound of the game into assets/sounds/ (16-bit mono WAV).

Run from anywhere: python3 assets/tools/make_sounds.py
"""
import math
import os
import random
import struct
import wave

RATE = 44100
OUT = os.path.join(os.path.dirname(__file__), "..", "sounds")


def write(name, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    gain = 0.89 / peak  # leave headroom, every clip at the same peak
    with wave.open(os.path.join(OUT, name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s * gain)) * 32767)) for s in samples))
    print("sound", name, round(len(samples) / RATE, 2), "s")


def env(t, attack, decay):
    """A plucked envelope: quick rise, exponential fall."""
    if t < attack:
        return t / attack
    return math.exp(-(t - attack) / decay)


def tone(freq_at, length, attack=0.005, decay=0.1, shape="sine", vibrato=0.0, vib_rate=6.0):
    out, phase = [], 0.0
    for i in range(int(length * RATE)):
        t = i / RATE
        f = freq_at(t) * (1 + vibrato * math.sin(2 * math.pi * vib_rate * t))
        phase += 2 * math.pi * f / RATE
        if shape == "sine":
            v = math.sin(phase)
        elif shape == "tri":
            v = 2 / math.pi * math.asin(math.sin(phase))
        elif shape == "square":
            v = 0.6 * (1 if math.sin(phase) > 0 else -1) + 0.4 * math.sin(phase)
        else:  # soft saw
            v = sum(math.sin(phase * k) / k for k in range(1, 6)) * 0.55
        out.append(v * env(t, attack, decay))
    return out


def noise(length, decay, lowpass=0.2, seed=1):
    rnd = random.Random(seed)
    out, y = [], 0.0
    for i in range(int(length * RATE)):
        y += (rnd.uniform(-1, 1) - y) * lowpass
        out.append(y * env(i / RATE, 0.002, decay))
    return out


def mixdown(*parts):
    """parts: (start seconds, samples, gain)."""
    end = max(int(s * RATE) + len(x) for s, x, _ in parts)
    out = [0.0] * end
    for s, x, g in parts:
        o = int(s * RATE)
        for i, v in enumerate(x):
            out[o + i] += v * g
    return out


def note(n):
    return 440.0 * 2 ** ((n - 69) / 12)


def fixed(f):
    return lambda t: f


def main():
    os.makedirs(OUT, exist_ok=True)
    write("pop", tone(lambda t: 900 * math.exp(-t * 18) + 300, 0.09, 0.002, 0.03))
    write("grab_egg", mixdown((0, tone(fixed(note(84)), 0.25, 0.003, 0.08, "tri"), 0.7),
                              (0.05, tone(fixed(note(91)), 0.3, 0.003, 0.1, "tri"), 0.6),
                              (0, tone(fixed(note(96)), 0.2, 0.002, 0.05), 0.2)))
    write("grab_bomb", mixdown((0, noise(0.6, 0.15, 0.15, 3), 1.0),
                               (0, tone(lambda t: 140 * math.exp(-t * 4) + 40, 0.6, 0.002, 0.18), 0.9)))
    write("lost_combo", mixdown(*[(i * 0.11, tone(fixed(note(n)), 0.3, 0.005, 0.12, "square"), 0.5)
                                  for i, n in enumerate((67, 63, 60, 55))]))
    write("freeze", mixdown(*[(i * 0.06, tone(fixed(note(n)), 0.9, 0.004, 0.35), 0.45)
                              for i, n in enumerate((88, 91, 95, 96, 100, 103, 107))],
                            (0, noise(1.2, 0.5, 0.6, 9), 0.15)))
    write("frenzy", mixdown(*[(i * 0.05, tone(fixed(note(n)), 0.2, 0.003, 0.07, "square"), 0.45)
                              for i, n in enumerate((60, 64, 67, 72, 76, 79, 84, 88))]))
    write("bomb_rain", mixdown(*[(i * 0.22, tone(lambda t: 1800 - 1400 * t / 0.5, 0.5, 0.01, 0.4, "sine"), 0.35)
                                 for i in range(3)], (0.75, noise(0.5, 0.12, 0.2, 4), 0.8)))
    write("bomb_strike", mixdown((0, noise(0.5, 0.12, 0.12, 5), 1.0),
                                 (0, tone(lambda t: 110 * math.exp(-t * 5) + 35, 0.5, 0.002, 0.15), 1.0),
                                 (0.28, noise(0.6, 0.16, 0.12, 6), 1.0),
                                 (0.28, tone(lambda t: 100 * math.exp(-t * 5) + 30, 0.6, 0.002, 0.18), 1.0)))
    write("grow_down", tone(lambda t: 880 * 2 ** (-t * 2.5), 0.8, 0.01, 0.5, "tri", 0.02, 9))
    write("lazyness", mixdown((0, tone(lambda t: 220 - 60 * t, 1.1, 0.05, 0.6, "saw", 0.05, 2.5), 0.8),
                              (0.0, tone(lambda t: 110 - 30 * t, 1.1, 0.05, 0.6, "tri"), 0.5)))
    write("drunky", mixdown((0, tone(lambda t: 440 + 120 * math.sin(t * 9), 1.0, 0.02, 0.5, "tri"), 0.7),
                            (0.1, tone(lambda t: 660 + 160 * math.sin(t * 7 + 1), 0.9, 0.02, 0.45), 0.4)))
    write("music", music())


def music():
    """A light looping tune: 8 bars at 120 bpm in C major, melody over bass."""
    beat = 0.5
    chords = [(48, 52, 55), (45, 48, 52), (41, 45, 48), (43, 47, 50)] * 2
    melody = [72, 76, 79, 76, 74, 72, 74, 76, 72, 69, 72, 74, 76, 79, 77, 74,
              72, 76, 79, 84, 83, 79, 77, 76, 74, 72, 71, 74, 72, 67, 71, 72]
    length = len(chords) * 4 * beat
    parts = []
    for bar, chord in enumerate(chords):
        t0 = bar * 4 * beat
        parts.append((t0, tone(fixed(note(chord[0] - 12)), 4 * beat, 0.01, 0.9, "tri"), 0.5))
        for k in range(4):
            for j, n in enumerate(chord):
                parts.append((t0 + k * beat + j * 0.02, tone(fixed(note(n + 12)), beat, 0.01, 0.18, "sine"), 0.12))
    for i, n in enumerate(melody):
        parts.append((i * beat, tone(fixed(note(n)), beat * 0.95, 0.01, 0.25, "square"), 0.22))
    out = mixdown(*parts)
    total = int(length * RATE)
    # Fold the tails past the end back to the start so the loop is seamless.
    for i in range(total, len(out)):
        out[i - total] += out[i]
    return out[:total]


if __name__ == "__main__":
    main()
