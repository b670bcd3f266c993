#!/usr/bin/env python3
"""Runs the real game window under Xvfb for a few seconds of autoplay and
checks the screenshot it writes at quit is a real picture, not a blank.

Exit 77 (skipped) only when Xvfb is not installed.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import xvfb_display


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat = 8, b""
    while at < len(data):
        size = struct.unpack(">I", data[at:at + 4])[0]
        tag = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + size]
        if tag == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
        elif tag == b"IDAT":
            idat += body
        at += 12 + size
    if depth != 8 or ctype not in (2, 6):
        raise ValueError("unexpected PNG format")
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, bpp, rows


def main():
    eggfall = sys.argv[1]
    frames = sys.argv[2] if len(sys.argv) > 2 else "300"
    # scripts/test.sh runs the tests on a 1280 x 1024 Xvfb; alone, the test
    # starts its own.
    own_display = not os.environ.get("DISPLAY")
    if own_display and not shutil.which("xvfb-run"):
        print("xvfb-run is not installed; skipping")
        return 77
    work = tempfile.mkdtemp(prefix="eggfall-window-")
    shot = os.path.join(work, "shot.png")
    env = dict(os.environ, XDG_DATA_HOME=work)
    command = [eggfall, "--autoplay", "--frames", frames, "--screenshot", shot]
    if own_display:
        command = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"] + command
    run = subprocess.run(command, env=env, capture_output=True, text=True, timeout=300)
    log = run.stdout + run.stderr
    if run.returncode != 0:
        print(log)
        print("eggfall exited with", run.returncode)
        return 1
    for bad in ("Asset missing", "render targets"):
        if bad in log:
            print(log)
            print("the log reports:", bad)
            return 1
    # The window must sit whole on the 1280 x 1024 screen, at 9:16.
    placed = re.search(r"Game window open: (\d+)x(\d+) at (-?\d+),(-?\d+) on a (\d+)x(\d+) screen", log)
    if not placed:
        print(log)
        print("no window placement in the log")
        return 1
    ww, wh, wx, wy, sw, sh = map(int, placed.groups())
    if (own_display and (sw, sh) != (1280, 1024)) or wx < 0 or wy < 0 or wx + ww > sw or wy + wh > sh:
        print("window", ww, "x", wh, "at", wx, wy, "is not whole on the", sw, "x", sh, "screen")
        return 1
    if ww * 16 != wh * 9:
        print("window", ww, "x", wh, "is not 9:16")
        return 1
    w, h, bpp, rows = read_png(shot)
    if (w, h) != (ww, wh):
        print("screenshot is", w, "x", h, "not the", ww, "x", wh, "window")
        return 1
    colours = set()
    lit = 0
    for y in range(0, h, 4):
        row = rows[y]
        for x in range(0, w, 4):
            px = row[x * bpp:x * bpp + 3]
            colours.add(px)
            lit += sum(px) > 60
    samples = (h // 4) * (w // 4)
    print(len(colours), "colours,", round(100 * lit / samples), "% lit")
    if len(colours) < 50 or lit < samples * 0.2:
        print("the screenshot looks blank")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
