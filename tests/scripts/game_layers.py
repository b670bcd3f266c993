#!/usr/bin/env python3
"""Fails when a game folder includes a folder above it.

The game's folders sit in layers, each including only the ones below it:

    playfield  notifications    (side by side: neither includes the other)
    server
    services
    presentation
    game
    server/protocol             (shared with the game server)

An include that still points up is listed in KNOWN_UPWARD until it is
turned around; a new one fails, and so does a listed one that has gone
(the list then says more than the code does).

    game_layers.py SOURCE_DIR
"""

import pathlib
import re
import sys

LAYERS = {
    "server/protocol": 0,
    "game": 1,
    "presentation": 2,
    "services": 3,
    "server": 4,
    "notifications": 5,
    "playfield": 5,
}

# (including file under src/, included header)
KNOWN_UPWARD = {
    ("game/GameManager.cpp", "playfield/Obstacle.h"),
    ("game/GameManager.cpp", "playfield/Spawner.h"),
    ("game/GameManager.cpp", "presentation/AudioManager.h"),
    ("game/GameManager.cpp", "presentation/UI_Manager.h"),
    ("game/GameManager.cpp", "server/ServerManager.h"),
    ("game/GameManager.cpp", "services/AdManager.h"),
    ("game/GameManager.cpp", "services/FacebookManager.h"),
    ("game/GameManager.cpp", "services/PlayService.h"),
    ("game/record/RunRecorder.cpp", "playfield/Spawner.h"),
    ("game/record/RunRecorder.cpp", "presentation/UI_Manager.h"),
    ("game/record/RunState.cpp", "playfield/Obstacle.h"),
    ("game/record/RunState.cpp", "playfield/Spawner.h"),
    ("game/record/RunWorld.cpp", "playfield/Spawner.h"),
    ("game/record/RunWorld.cpp", "services/AdManager.h"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    """The layer a path under src/ belongs to, or None outside the game's folders."""
    if path.startswith("server/protocol/"):
        return "server/protocol"
    top = path.split("/", 1)[0]
    return top if top in LAYERS and "/" in path else None


def upward_includes(src):
    found = set()
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp"):
            continue
        name = file.relative_to(src).as_posix()
        own = folder_of(name)
        if own is None:
            continue
        for line in file.read_text(errors="replace").splitlines():
            match = INCLUDE.match(line)
            if not match:
                continue
            other = folder_of(match.group(1))
            if other is not None and other != own and LAYERS[other] >= LAYERS[own]:
                found.add((name, match.group(1)))
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1]) / "src"
    found = upward_includes(src)
    status = 0
    for name, header in sorted(found - KNOWN_UPWARD):
        print(f"src/{name} includes {header}, a folder above (or beside) its own", file=sys.stderr)
        status = 1
    for name, header in sorted(KNOWN_UPWARD - found):
        print(f"src/{name} no longer includes {header}: drop it from KNOWN_UPWARD", file=sys.stderr)
        status = 1
    print(f"{len(found)} includes still point up")
    return status


if __name__ == "__main__":
    sys.exit(main())
