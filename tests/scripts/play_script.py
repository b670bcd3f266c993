#!/usr/bin/env python3
"""Ctrl+C in the terminal of scripts/play.sh: the terminal sends SIGINT to
the whole foreground group (the script and the game). The game must finish
its quit path while the local server still runs: its quit upload is
acknowledged, nothing stays owed, and the server is stopped afterwards.

Runs the built binaries (EGGFALL_NO_BUILD=1) with the bot, in a window on
a private Xvfb so the game runs at a player's pace (headless, the bot would
finish runs faster than any player and meet the server's write limit).
Exit 77 (skipped) only when Xvfb is not installed.
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

import xvfb_display


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    play, build = sys.argv[1], sys.argv[2]
    if not shutil.which("Xvfb"):
        print("Xvfb is not installed; skipping")
        return 77
    xvfb, display = xvfb_display.start()
    try:
        return play_and_interrupt(play, build, display)
    finally:
        xvfb_display.stop(xvfb)


def play_and_interrupt(play, build, display):
    work = tempfile.mkdtemp(prefix="eggfall-play-")
    port = free_port()
    env = dict(os.environ, XDG_DATA_HOME=work, EGGFALL_NO_BUILD="1", EGGFALL_BUILD_DIR=build,
               EGGFALL_PORT=str(port), DISPLAY=display)
    env.pop("EGGFALL_SERVER_URL", None)
    log_path = os.path.join(work, "play.txt")
    try:
        with open(log_path, "w") as log_file:
            # A group of its own, as a terminal's foreground job has.
            script = subprocess.Popen(["sh", play, "--autoplay", "--seed", "5"],
                                      env=env, stdout=log_file, stderr=subprocess.STDOUT,
                                      start_new_session=True)
            deadline = time.time() + 120
            while time.time() < deadline and script.poll() is None:
                if "Time has run out!" in open(log_path).read():
                    break
                time.sleep(0.1)
            time.sleep(2)
            os.killpg(script.pid, signal.SIGINT)
            try:
                rc = script.wait(timeout=60)
            except subprocess.TimeoutExpired:
                os.killpg(script.pid, signal.SIGKILL)
                print(open(log_path).read()[-3000:])
                print("play.sh did not end within a minute of Ctrl+C")
                return 1
        log = open(log_path).read()
        failures = []
        if rc != 0:
            failures.append("play.sh exited with %d" % rc)
        quit_at = log.find("Quit asked for by SIGINT")
        if quit_at < 0:
            failures.append("the game did not take the quit path")
        after = log[quit_at:] if quit_at >= 0 else ""
        if "upload failed" in after:
            failures.append("an upload after Ctrl+C failed")
        if "Has been posted to Server!" not in after:
            failures.append("the quit upload was not acknowledged")
        owed_path = os.path.join(work, "eggfall", "owed_scores.json")
        if os.path.exists(owed_path):
            owed = json.load(open(owed_path)).get("owed", [])
            if owed:
                failures.append("scores stay owed: %s" % owed)
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                failures.append("the local server still listens after play.sh ended")
        if failures:
            print(log[-3000:])
            print("\n".join(failures))
            return 1
        print("Ctrl+C: the game quit first, its upload was taken, then the server stopped")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
