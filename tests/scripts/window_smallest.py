#!/usr/bin/env python3
"""Drags the real game window (under its own Xvfb) smaller than the smallest
window the game opens, and checks the window goes back to that size: the
screenshot written at quit, the window's picture, is 360 x 640.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import desktop_window
import xvfb_display

SMALLEST = (360, 640)


def main():
    eggfall = sys.argv[1]
    xvfb, display = xvfb_display.start()
    work = tempfile.mkdtemp(prefix="eggfall-smallest-")
    try:
        shot = os.path.join(work, "shot.png")
        env = dict(os.environ, XDG_DATA_HOME=work, DISPLAY=display)
        game = subprocess.Popen([eggfall, "--frames", "360", "--screenshot", shot], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        window = subprocess.run(["xdotool", "search", "--sync", "--name", "Eggfall"], env=env,
                                capture_output=True, text=True, timeout=60).stdout.split()
        if not window:
            print("no game window")
            return 1
        time.sleep(1)
        subprocess.run(["xdotool", "windowsize", window[0], "200", "300"], env=env, check=True)
        log, _ = game.communicate(timeout=120)
        if game.returncode != 0:
            print(log)
            print("eggfall exited with", game.returncode)
            return 1
        w, h, _, _ = desktop_window.read_png(shot)
        print("window after the drag:", w, "x", h)
        if (w, h) != SMALLEST:
            print("the window stayed", w, "x", h, "instead of going back to",
                  "%d x %d" % SMALLEST)
            return 1
        return 0
    finally:
        xvfb_display.stop(xvfb)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
