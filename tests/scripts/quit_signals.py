#!/usr/bin/env python3
"""Ctrl+C, kill and a logout quit the game the ordinary way: the real game,
headless and in a window under Xvfb, is sent SIGINT, SIGTERM or SIGHUP while
the bot plays. It must exit 0 after its quit moment (quit hooks, the last
save, the uploads' grace), and the save on disk must hold the best score
the bot reached and full continue tickets.

Exit 77 (skipped) only when Xvfb is not installed.
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import xvfb_display


def read_save(path):
    data = open(path, "rb").read()
    at, length, shift = 22, 0, 0
    while True:
        b = data[at]
        at += 1
        length |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            break
    return json.loads(data[at:at + length].decode("utf-8"))


def play_and_signal(eggfall, work, sig, seconds, display=None):
    env = dict(os.environ, XDG_DATA_HOME=work)
    args = [eggfall, "--autoplay", "--seed", "5"]
    if display:
        env["DISPLAY"] = display
    else:
        args.append("--headless")
    log_path = os.path.join(work, "log.txt")
    with open(log_path, "w") as log_file:
        game = subprocess.Popen(args, env=env, stdout=log_file, stderr=subprocess.STDOUT)
        # Play on from the moment the first run goes live (its start
        # countdown runs out), however slowly a loaded machine draws.
        deadline = time.time() + 120
        while time.time() < deadline and game.poll() is None:
            if "Time has run out!" in open(log_path).read():
                break
            time.sleep(0.1)
        time.sleep(seconds)
        game.send_signal(sig)
        try:
            rc = game.wait(timeout=60)
        except subprocess.TimeoutExpired:
            game.kill()
            game.wait()
            return "did not quit within a minute of " + sig.name, ""
    log = open(log_path).read()
    if rc != 0:
        return "exited with %d after %s" % (rc, sig.name), log
    for line in ("Quit asked for by " + sig.name, "Pools at quit", "Game data saved"):
        if line not in log:
            return "the log lacks: " + line, log
    best = re.search(r"Autoplay => \d+ runs, best score (\d+)", log)
    if not best:
        return "no autoplay summary", log
    save = read_save(os.path.join(work, "eggfall", "game_data", "game_saves", "gamedata.txt"))
    # Headless frames run as fast as they compute, so the bot has always
    # scored by then; a window on a loaded machine may not have.
    if save["highscore"] < int(best.group(1)) or (not display and save["highscore"] <= 0):
        return "the save holds best %d, the bot reached %s" % (save["highscore"],
                                                               best.group(1)), log
    if save["continueTicket"] != 3:
        return "the save holds %d tickets" % save["continueTicket"], log
    return None, log


def main():
    eggfall = sys.argv[1]
    cases = [(sig, 1, False) for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)]
    xvfb = None
    if shutil.which("Xvfb"):
        xvfb, display = xvfb_display.start()
        cases.append((signal.SIGTERM, 10, True))
    else:
        print("Xvfb is not installed; skipping")
        return 77
    failed = False
    try:
        for sig, seconds, windowed in cases:
            work = tempfile.mkdtemp(prefix="eggfall-signal-")
            mode = "window" if windowed else "headless"
            error, log = play_and_signal(eggfall, work, sig, seconds,
                                         display if windowed else None)
            if error:
                print(log[-1500:])
                print("%s, %s: %s" % (mode, sig.name, error))
                failed = True
            else:
                print("%s, %s: quit the ordinary way" % (mode, sig.name))
            shutil.rmtree(work, ignore_errors=True)
    finally:
        if xvfb:
            xvfb_display.stop(xvfb)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
