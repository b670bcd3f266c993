#!/usr/bin/env python3
"""Packs the play field's sprites into one texture atlas, so the game draws
them all in one batch: assets/atlas/sprites.png and its index
assets/atlas/sprites.txt ("name x y width height" a line, pixels from the
top left).

Run from anywhere after make_sprites.py: python3 assets/tools/make_atlas.py
  --check   only compare: exit 1 if the atlas does not match the sprites

A sprite not named in PACKED loads as a texture of its own and still draws;
to batch a new play-field sprite with the others, add its name below and
run this script.
"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SPRITES = os.path.join(HERE, "..", "sprites")
OUT = os.path.join(HERE, "..", "atlas")

# What the play field draws between its backdrop and the UI.
PACKED = [
    "egg_white", "egg_pink", "egg_gold", "egg_blue", "egg_frozen", "egg_frenzy",
    "egg_drunky_1", "egg_drunky_2", "egg_drunky_3", "bomb", "explosion", "catcher", "ground",
    "fx_grow_down", "fx_lazyness", "fx_drunky_in", "fx_drunky_out", "fx_frenzy_left",
    "fx_frenzy_right", "fx_bomb_rain", "fx_bomb_strike", "fx_grow_down_banner",
    "fx_lazyness_banner", "fx_drunky_banner",
]

# Sprites start on multiples of this and keep this much room between them,
# their edge pixels repeated into it: a sprite drawn small samples smaller
# copies (mipmaps) of the atlas, and those must not mix in its neighbours.
ALIGN = 16
WIDTH = 2048


def read_png(path):
    """An 8-bit RGBA PNG as (width, height, rows of bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG")
    pos, idat, w = 8, bytearray(), None
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            w, h, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or kind != 6 or interlace:
                raise ValueError(path + ": not 8-bit RGBA without interlacing")
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(bytes(idat))
    stride, rows, prev = w * 4, [], bytearray(w * 4)
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, rows


def png_bytes(w, h, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(tag, body):
        c = struct.pack(">I", len(body)) + tag + body
        return c + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def up(v):
    return (v + ALIGN - 1) // ALIGN * ALIGN


def pack():
    """The atlas's size, rows of pixels and index lines."""
    sprites = [(name,) + read_png(os.path.join(SPRITES, name + ".png")) for name in PACKED]
    # Tallest first, in rows: few, even rows.
    order = sorted(sprites, key=lambda s: (-s[2], -s[1], s[0]))
    places, x, y, row = {}, ALIGN, ALIGN, 0
    for name, w, h, _ in order:
        if w + 2 * ALIGN > WIDTH:
            raise ValueError(name + " is wider than the atlas")
        if x + w + ALIGN > WIDTH:
            x, y, row = ALIGN, y + row + ALIGN, 0
        places[name] = (x, y)
        x += up(w) + ALIGN
        row = max(row, up(h))
    height = 1
    while height < y + row + ALIGN:
        height *= 2
    atlas = [bytearray(WIDTH * 4) for _ in range(height)]
    margin = ALIGN // 2
    for name, w, h, rows in sprites:
        px, py = places[name]
        for dy in range(-margin, h + margin):
            src = rows[min(max(dy, 0), h - 1)]
            line = (src[:4] * margin) + src + (src[-4:] * margin)
            start = (px - margin) * 4
            atlas[py + dy][start:start + len(line)] = line
    index = "".join("%s %d %d %d %d\n" % ((name,) + places[name] + (w, h))
                    for name, w, h, _ in sprites)
    return height, atlas, index


def main():
    height, atlas, index = pack()
    png_path, index_path = os.path.join(OUT, "sprites.png"), os.path.join(OUT, "sprites.txt")
    if "--check" in sys.argv[1:]:
        try:
            with open(index_path) as f:
                same = f.read() == index
            w, h, rows = read_png(png_path)
            same = same and (w, h) == (WIDTH, height) and all(
                bytes(a) == bytes(b) for a, b in zip(rows, atlas))
        except (OSError, ValueError) as e:
            print("the atlas cannot be read:", e)
            same = False
        if not same:
            print("assets/atlas/ does not match the sprites; run python3 assets/tools/make_atlas.py")
            return 1
        print("the atlas matches its %d sprites" % len(PACKED))
        return 0
    os.makedirs(OUT, exist_ok=True)
    with open(png_path, "wb") as f:
        f.write(png_bytes(WIDTH, height, atlas))
    with open(index_path, "w") as f:
        f.write(index)
    print("atlas %dx%d with %d sprites" % (WIDTH, height, len(PACKED)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
