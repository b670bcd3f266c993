#!/usr/bin/env python3
"""Plans the README's screenshots: for each picture, a seed and a frame count
at which a seeded bot run shows it. Headless runs with --fixed-step's frames
(1/60 s) replay exactly in the window, so the search runs headless, in a
fraction of a second a run, and the window is opened once a picture.

Prints one line a picture: NAME SEED FRAMES.
Usage: plan.py path/to/eggfall [seeds]
"""
import os
import subprocess
import sys
import tempfile

EVENTS = ["Frozen Eggs", "Egg Frenzy", "Bomb Rain", "Bomb Strike", "Grow Down", "Lazyness", "Drunky"]
LONGEST = 14400  # frames searched per seed (240 s of play)
COUNTDOWN = 180  # an announcement counts down 3 s before its event starts


def run(eggfall, seed, frames, data):
    env = dict(os.environ, XDG_DATA_HOME=data)
    env.pop("EGGFALL_SERVER_URL", None)
    out = subprocess.run([eggfall, "--headless", "--autoplay", "--seed", str(seed), "--frames", str(frames)],
                         env=env, capture_output=True, text=True, timeout=120)
    # Each run starts from a fresh player record.
    subprocess.run(["rm", "-rf", os.path.join(data, "eggfall")])
    return (out.stdout + out.stderr).splitlines()


def first_frame(eggfall, seed, marker, data, hi=LONGEST):
    """The first frame in which `marker` is logged, or None."""
    if not any(marker in line for line in run(eggfall, seed, hi, data)):
        return None
    lo = 1
    while lo < hi:
        mid = (lo + hi) // 2
        if any(marker in line for line in run(eggfall, seed, mid, data)):
            hi = mid
        else:
            lo = mid + 1
    return lo


def main():
    eggfall = sys.argv[1]
    seeds = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    data = tempfile.mkdtemp(prefix="eggfall-plan-")
    # Which events each seed brings, and how early.
    logs = {seed: run(eggfall, seed, LONGEST, data) for seed in range(1, seeds + 1)}
    shots = []
    for event in EVENTS:
        marker = "Event is starting => " + event
        candidates = [s for s in logs if any(marker in line for line in logs[s])]
        best = None
        # Earliest first: the order of lines hints at it, the search settles it.
        candidates.sort(key=lambda s: next(i for i, l in enumerate(logs[s]) if marker in l))
        for seed in candidates[:6]:
            frame = first_frame(eggfall, seed, marker, data)
            if frame and (not best or frame < best[1]):
                best = (seed, frame)
        if not best:
            print("no seed up to", seeds, "brings", event, file=sys.stderr)
            continue
        # Halfway through the countdown: the name and the digit are up. A
        # caught frozen or frenzy egg starts its event at once, its name on the
        # event bar: half a second in.
        at = best[1] + 30 if event in ("Frozen Eggs", "Egg Frenzy") else best[1] - COUNTDOWN // 2
        shots.append(("event_" + event.lower().replace(" ", "_"), best[0], at))
    seed = 1
    lost = first_frame(eggfall, seed, "Autoplay => a heart lost, 1 left", data)
    if lost:
        # The lost heart mid-pop.
        shots.append(("hearts", seed, lost + 10))
    again = first_frame(eggfall, seed, "Autoplay => taps PlayAgainButton", data)
    if again:
        # The bot's finger is down on PLAY AGAIN; the lose screen is still up.
        shots.append(("lose", seed, again + 2))
    for name, s, frames in shots:
        print(name, s, frames)
    subprocess.run(["rm", "-rf", data])


if __name__ == "__main__":
    main()
