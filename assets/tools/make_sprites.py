#!/usr/bin/env python3
"""Draws every picture of the game into assets/sprites/ (PNG, RGBA).

Run from anywhere: python3 assets/tools/make_sprites.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from raster import (Canvas, circle, clamp, egg, ellipse, fbm, mix, polygon, rgb, ring, rrect,
                    segment, solid, star, subtract, union)

OUT = os.path.join(os.path.dirname(__file__), "..", "sprites")


def save(c, name):
    c.png(os.path.join(OUT, name + ".png"))
    print("sprite", name)


def shaded(base, light, dark, cx, cy, r):
    """A ball's shading: light at the top left, dark at the bottom right."""
    def paint(x, y):
        t = clamp(((x - cx) * 0.55 + (y - cy) * 0.85) / r * 0.6 + 0.5)
        c = mix(light, base, clamp(t * 2)) if t < 0.5 else mix(base, dark, clamp((t - 0.5) * 2))
        return c
    return paint


def draw_egg(name, base, light, dark, spots=None, extra=None):
    w, h = 128, 160
    c = Canvas(w, h)
    cx, cy, rx, ry = 64, 84, 50, 70
    c.shape(egg(cx + 3, cy + 4, rx, ry), (8, 8, 124, 160), solid((0, 0, 0, 0.25)), soft=5)
    c.shape(egg(cx, cy, rx, ry), (10, 10, 118, 156), shaded(base, light, dark, cx, cy, ry))
    if spots:
        for (sx, sy, sr, col) in spots:
            c.shape(subtract(circle(sx, sy, sr), lambda x, y: -egg(cx, cy, rx - 2, ry - 2)(x, y)),
                    (sx - sr, sy - sr, sx + sr, sy + sr), solid(col))
    if extra:
        extra(c)
    c.shape(ellipse(46, 52, 11, 19), (30, 28, 62, 76), solid((1, 1, 1, 0.55)), soft=3)
    c.shape(circle(44, 82, 4), (38, 76, 50, 88), solid((1, 1, 1, 0.35)), soft=2)
    save(c, name)


def dizzy_eyes(c, color):
    for ex in (48, 80):
        c.shape(circle(ex, 86, 10), (36, 74, 92, 98), solid((1, 1, 1, 1)))
        for k in range(3):
            a0 = k * 2.1
            pts = [(ex + math.cos(a0 + t * 0.35) * (2 + t * 0.9), 86 + math.sin(a0 + t * 0.35) * (2 + t * 0.9)) for t in range(9)]
            for i in range(len(pts) - 1):
                c.shape(segment(*pts[i], *pts[i + 1], 2.2), (ex - 12, 74, ex + 12, 98), solid(color))
    c.shape(segment(52, 116, 60, 112, 4), (48, 108, 80, 120), solid(color))
    c.shape(segment(60, 112, 70, 118, 4), (48, 108, 80, 120), solid(color))
    c.shape(segment(70, 118, 78, 112, 4), (48, 108, 80, 120), solid(color))


def eggs():
    draw_egg("egg_white", rgb("f4efe6"), rgb("ffffff"), rgb("c9bfae"))
    draw_egg("egg_pink", rgb("f59ac0"), rgb("ffd3e6"), rgb("c4578a"),
             spots=[(80, 110, 9, rgb("ffd3e6", 0.8)), (50, 120, 6, rgb("ffd3e6", 0.8)), (86, 70, 5, rgb("ffd3e6", 0.8))])
    draw_egg("egg_gold", rgb("f2b632"), rgb("fff1a8"), rgb("b07210"),
             extra=lambda c: c.shape(star(64, 96, 20, 9), (40, 72, 90, 120), solid(rgb("fff6c8", 0.9))))
    draw_egg("egg_blue", rgb("6fb7f0"), rgb("d2ecff"), rgb("2d6fb0"),
             spots=[(40, 100, 7, rgb("2d6fb0", 0.6)), (76, 120, 10, rgb("2d6fb0", 0.6)), (84, 80, 6, rgb("2d6fb0", 0.6))])
    draw_egg("egg_drunky_1", rgb("9be36b"), rgb("e2ffc9"), rgb("4f9a2a"),
             extra=lambda c: dizzy_eyes(c, rgb("2f4f1a")))
    draw_egg("egg_drunky_2", rgb("c18cf0"), rgb("ecd8ff"), rgb("7a44ad"),
             extra=lambda c: dizzy_eyes(c, rgb("3b1a5a")))
    draw_egg("egg_drunky_3", rgb("ff9d5c"), rgb("ffe0c4"), rgb("c2561b"),
             extra=lambda c: dizzy_eyes(c, rgb("5a2608")))

    def crystals(c):
        for (x0, y0, x1, y1) in [(64, 40, 64, 128), (34, 70, 94, 110), (34, 110, 94, 70)]:
            c.shape(segment(x0, y0, x1, y1, 3), (28, 34, 100, 134), solid((1, 1, 1, 0.7)))
        for (x, y) in [(64, 40), (64, 128), (34, 70), (94, 110), (34, 110), (94, 70)]:
            c.shape(circle(x, y, 4), (x - 6, y - 6, x + 6, y + 6), solid((1, 1, 1, 0.9)))
    draw_egg("egg_frozen", rgb("9fe3ff"), rgb("f0fcff"), rgb("3a9ccc"), extra=crystals)

    def flames(c):
        c.shape(star(64, 96, 28, 12, 6), (30, 62, 98, 130), solid(rgb("ffe14d", 0.95)))
        c.shape(star(64, 96, 14, 6, 6, 0.3), (46, 78, 82, 114), solid(rgb("ffffff", 0.9)))
    draw_egg("egg_frenzy", rgb("ff5a3c"), rgb("ffc09b"), rgb("b0200e"), extra=flames)


def bomb():
    c = Canvas(128, 128)
    c.shape(circle(67, 75, 44), (20, 28, 116, 124), solid((0, 0, 0, 0.3)), soft=5)
    c.shape(rrect(52, 18, 78, 38, 5), (50, 16, 80, 40), solid(rgb("5b6475")))
    # A warm glow and rim: a dark bomb must still stand out on the night sky.
    c.shape(circle(64, 74, 48), (10, 20, 118, 128), solid(rgb("ff5a3a", 0.3)), soft=7)
    c.shape(circle(64, 74, 42), (20, 30, 108, 118), shaded(rgb("2b2f3a"), rgb("6b7388"), rgb("0e1016"), 64, 74, 42))
    c.shape(ring(64, 74, 42, 2.2), (18, 28, 110, 120), solid(rgb("ff7a5a", 0.75)))
    c.shape(ellipse(48, 58, 10, 16), (36, 40, 60, 76), solid((1, 1, 1, 0.35)), soft=3)
    pts = [(65, 18), (70, 10), (80, 7), (88, 10)]
    for i in range(3):
        c.shape(segment(*pts[i], *pts[i + 1], 4), (60, 2, 96, 22), solid(rgb("c9a66b")))
    c.shape(star(92, 10, 11, 4, 8), (78, 0, 106, 22), solid(rgb("ffd23f")))
    c.shape(circle(92, 10, 3.5), (86, 4, 98, 16), solid((1, 1, 1, 1)))
    save(c, "bomb")


def burst(name, size, colors, points=12, seed=0):
    c = Canvas(size, size)
    m = size / 2
    for i, col in enumerate(colors):
        k = 1 - i / len(colors)
        c.shape(star(m, m, m * 0.96 * k, m * 0.55 * k, points, seed + i * 0.26),
                (0, 0, size, size), solid(col), soft=2)
    save(c, name)


def explosion():
    burst("explosion", 256, [rgb("ff4a1c", 0.9), rgb("ff9a1f"), rgb("ffe14d"), rgb("fff8d8")], 14)


def catcher():
    c = Canvas(256, 128)
    c.shape(ellipse(128, 112, 110, 12), (10, 96, 246, 126), solid((0, 0, 0, 0.25)), soft=6)
    body = polygon([(14, 34), (242, 34), (214, 112), (42, 112)])
    def weave(x, y):
        band = (math.sin(x * 0.22) * 0.5 + 0.5) * 0.12 + (0.08 if int(y / 13) % 2 else 0)
        t = clamp((y - 34) / 78)
        return mix(rgb("d99a4e"), rgb("8a531f"), t * 0.7 + band)
    c.shape(body, (14, 34, 242, 112), weave)
    for y in (56, 78, 100):
        c.shape(segment(30, y, 226, y, 3), (20, y - 3, 236, y + 3), solid(rgb("6e3f15", 0.55)))
    c.shape(rrect(6, 22, 250, 44, 11), (6, 22, 250, 44), solid(rgb("f0b866")))
    c.shape(rrect(10, 25, 246, 32, 4), (10, 25, 246, 32), solid(rgb("ffe0a3", 0.8)))
    save(c, "catcher")


def ground():
    c = Canvas(512, 32)
    def grass(x, y):
        n = fbm(x / 14, y / 6, 3, 3)
        return mix(rgb("3f8f3a"), rgb("2a5f2a"), clamp(y / 32 + n * 0.4 - 0.2))
    c.shape(rrect(-8, 4, 520, 40, 6), (0, 0, 512, 32), grass)
    for i in range(64):
        x = i * 8 + 4
        c.shape(polygon([(x - 4, 8), (x + 4, 8), (x + (i % 3 - 1) * 2, 0)]), (x - 6, 0, x + 6, 9), solid(rgb("5fb64f")))
    save(c, "ground")


def aura(name, color, arrows):
    c = Canvas(192, 128)
    c.shape(ellipse(96, 64, 92, 60), (0, 0, 192, 128), lambda x, y: (color[0], color[1], color[2], 0.35 * clamp(1 - math.hypot((x - 96) / 92, (y - 64) / 60))), soft=8)
    for ax in (40, 152):
        if arrows == "down":
            c.shape(polygon([(ax - 16, 48), (ax + 16, 48), (ax, 76)]), (ax - 18, 44, ax + 18, 80), solid((1, 1, 1, 0.8)))
            c.shape(rrect(ax - 6, 24, ax + 6, 50, 3), (ax - 8, 22, ax + 8, 52), solid((1, 1, 1, 0.8)))
        else:
            for k, s in enumerate((14, 11, 8)):
                x0, y0 = ax - 10 + k * 10, 70 - k * 20
                c.shape(union(segment(x0, y0, x0 + s, y0, 3), segment(x0 + s, y0, x0, y0 + s, 3), segment(x0, y0 + s, x0 + s, y0 + s, 3)),
                        (x0 - 3, y0 - 3, x0 + s + 3, y0 + s + 3), solid((1, 1, 1, 0.85)))
    save(c, name)


def banner(name, a, b, icon):
    w, h = 512, 136
    c = Canvas(w, h)
    c.shape(rrect(6, 10, w - 6, h - 6, 30), (0, 0, w, h), solid((0, 0, 0, 0.3)), soft=6)
    def stripes(x, y):
        s = 1 if int((x + y) / 26) % 2 else 0
        return mix(a, b, 0.25 * s + clamp(y / h) * 0.35)
    c.shape(rrect(4, 4, w - 4, h - 12, 28), (0, 0, w, h), stripes)
    c.shape(rrect(12, 10, w - 12, 34, 12), (10, 8, w - 10, 36), solid((1, 1, 1, 0.25)))
    # The icons sit well inside the ends: the game screen's pause control
    # covers the banner's top-left corner.
    for cx in (150, w - 150):
        icon(c, cx, 62)
    save(c, name)


def icon_bomb(c, cx, cy):
    c.shape(circle(cx, cy + 4, 26), (cx - 30, cy - 24, cx + 30, cy + 32), solid(rgb("1b1e26")))
    c.shape(star(cx + 18, cy - 24, 10, 4, 8), (cx + 4, cy - 38, cx + 32, cy - 10), solid(rgb("ffd23f")))


def icon_arrow(c, cx, cy):
    c.shape(polygon([(cx - 24, cy), (cx + 24, cy), (cx, cy + 30)]), (cx - 26, cy - 2, cx + 26, cy + 32), solid((1, 1, 1, 0.9)))
    c.shape(rrect(cx - 9, cy - 30, cx + 9, cy + 2, 4), (cx - 11, cy - 32, cx + 11, cy + 4), solid((1, 1, 1, 0.9)))


def icon_snail(c, cx, cy):
    c.shape(ellipse(cx, cy + 22, 30, 8), (cx - 32, cy + 12, cx + 32, cy + 32), solid(rgb("ffe0a3")))
    c.shape(circle(cx - 4, cy + 2, 22), (cx - 28, cy - 22, cx + 20, cy + 26), solid(rgb("b0723a")))
    c.shape(ring(cx - 4, cy + 2, 11, 5), (cx - 20, cy - 14, cx + 12, cy + 18), solid(rgb("ffe0a3")))


def icon_swirl(c, cx, cy):
    for k in range(3):
        c.shape(ring(cx, cy, 8 + k * 9, 4), (cx - 40, cy - 40, cx + 40, cy + 40), solid((1, 1, 1, 0.85 - k * 0.2)))


def effects():
    aura("fx_grow_down", rgb("6cf06a"), "down")
    aura("fx_lazyness", rgb("7fb4ff"), "z")
    banner("fx_bomb_rain", rgb("e5484d"), rgb("7a1020"), icon_bomb)
    banner("fx_bomb_strike", rgb("ff7a1a"), rgb("8a2a06"), icon_bomb)
    banner("fx_grow_down_banner", rgb("35b85a"), rgb("125a2a"), icon_arrow)
    banner("fx_lazyness_banner", rgb("4f86e8"), rgb("1c3c86"), icon_snail)
    banner("fx_drunky_banner", rgb("b45cf0"), rgb("4f1a86"), icon_swirl)
    for name, flip in (("fx_frenzy_left", False), ("fx_frenzy_right", True)):
        c = Canvas(64, 512)
        def glow(x, y, flip=flip):
            edge = (64 - x) / 64 if flip else x / 64
            return (1.0, 0.55 + 0.3 * math.sin(y * 0.05), 0.15, 0.55 * clamp(1 - edge) ** 1.5)
        c.shape(rrect(-20, -20, 84, 532, 1), (0, 0, 64, 512), glow)
        for i in range(10):
            y = 24 + i * 50
            x = 22 if (i % 2) ^ flip else 42
            c.shape(star(x, y, 10, 4, 4), (x - 12, y - 12, x + 12, y + 12), solid((1, 0.95, 0.6, 0.9)))
        save(c, name)
    for name, col in (("fx_drunky_in", rgb("c18cf0")), ("fx_drunky_out", rgb("9be36b"))):
        c = Canvas(256, 256)
        for k in range(5):
            c.shape(ring(128, 128, 22 + k * 22, 7), (0, 0, 256, 256), solid((col[0], col[1], col[2], 0.85 - k * 0.14)))
        for k in range(8):
            a = k * math.pi / 4
            x, y = 128 + math.cos(a) * 100, 128 + math.sin(a) * 100
            c.shape(star(x, y, 12, 5, 5), (x - 14, y - 14, x + 14, y + 14), solid((1, 1, 1, 0.9)))
        save(c, name)
    c = Canvas(512, 64)
    # A mid-tone bar: event names come in colours from black (the bomb
    # events) to pale cyan (Freeze), and each needs something to stand on.
    c.shape(rrect(2, 4, 510, 62, 28), (0, 0, 512, 64), lambda x, y: mix(rgb("aab6dc", 0.95), rgb("7f8dba", 0.95), y / 64))
    c.shape(rrect(2, 4, 510, 62, 28), (0, 0, 512, 64), lambda x, y: (1, 1, 1, 0.0))
    c.shape(subtract(rrect(2, 4, 510, 62, 28), rrect(6, 8, 506, 58, 24)), (0, 0, 512, 64), solid(rgb("ffd35a", 0.9)))
    save(c, "event_bar")


def ui():
    # Backdrop of the main screen: a night-sky tint over the play field.
    c = Canvas(270, 480)
    def sky(x, y):
        t = y / 480
        base = mix(rgb("1d2450", 0.92), rgb("3b2a5a", 0.75), t)
        n = fbm(x / 40, y / 40, 3, 9)
        return mix(base, rgb("5a4a8a", 0.8), clamp(n - 0.45) * 0.8)
    c.shape(rrect(-10, -10, 280, 490, 1), (0, 0, 270, 480), sky)
    for i in range(40):
        x, y = (i * 97) % 270, (i * 53) % 300
        c.shape(circle(x + 0.5, y + 0.5, 1.2 + (i % 3) * 0.5), (x - 3, y - 3, x + 4, y + 4), solid((1, 1, 1, 0.5 + (i % 4) * 0.12)))
    save(c, "menu_back")

    # Backdrop of the play field: the main screen's night sky, darker and
    # calmer, with few small dim stars, so eggs, bombs and labels stand out.
    c = Canvas(270, 480)
    def field(x, y):
        t = y / 480
        base = mix(rgb("141a3c"), rgb("2a2150"), t)
        n = fbm(x / 50, y / 50, 3, 13)
        return mix(base, rgb("3a3270"), clamp(n - 0.5) * 0.5)
    c.shape(rrect(-10, -10, 280, 490, 1), (0, 0, 270, 480), field)
    for i in range(28):
        x, y = (i * 83 + 17) % 270, (i * 47 + 11) % 380
        c.shape(circle(x + 0.5, y + 0.5, 0.8 + (i % 2) * 0.4), (x - 2, y - 2, x + 3, y + 3), solid((1, 1, 1, 0.22 + (i % 3) * 0.08)))
    save(c, "field_back")

    # Hearts: health left in the run (full) and lost (empty).
    def heart(cx, cy, r):
        left, right = circle(cx - r * 0.5, cy - r * 0.25, r * 0.55), circle(cx + r * 0.5, cy - r * 0.25, r * 0.55)
        tip = polygon([(cx - r * 1.02, cy - r * 0.05), (cx + r * 1.02, cy - r * 0.05), (cx, cy + r * 1.05)])
        return union(left, right, tip)
    c = Canvas(96, 96)
    c.shape(heart(48, 50, 38), (0, 0, 96, 96), solid((0.05, 0.05, 0.15, 0.9)), soft=2)
    c.shape(heart(48, 48, 32), (0, 0, 96, 96), lambda x, y: mix(rgb("ff6f7d"), rgb("c8203a"), y / 90))
    c.shape(ellipse(34, 32, 8, 5), (20, 22, 48, 42), solid((1, 1, 1, 0.55)), soft=2)
    save(c, "heart_full")
    c = Canvas(96, 96)
    c.shape(heart(48, 50, 38), (0, 0, 96, 96), solid((0.05, 0.05, 0.15, 0.9)), soft=2)
    c.shape(subtract(heart(48, 48, 32), heart(48, 48, 24)), (0, 0, 96, 96), solid(rgb("8a90b0", 0.9)))
    save(c, "heart_empty")

    c = Canvas(450, 500)
    c.shape(rrect(8, 14, 442, 496, 40), (0, 0, 450, 500), solid((0, 0, 0, 0.35)), soft=8)
    c.shape(rrect(6, 6, 444, 488, 38), (0, 0, 450, 500), lambda x, y: mix(rgb("2e3768"), rgb("1c2148"), y / 500))
    c.shape(subtract(rrect(6, 6, 444, 488, 38), rrect(12, 12, 438, 482, 33)), (0, 0, 450, 500), solid(rgb("ffd35a", 0.85)))
    save(c, "panel")

    for name, top, bottom in (("button_green", "5fd66a", "2c9a3f"), ("button_blue", "5aa8ff", "2a62c9"),
                              ("button_grey", "8a93ad", "525a74"), ("button_red", "ff6a5c", "c2302a")):
        c = Canvas(300, 96)
        c.shape(rrect(2, 8, 298, 94, 40), (0, 0, 300, 96), solid(mix(rgb(bottom), (0, 0, 0, 1), 0.35)))
        c.shape(rrect(2, 2, 298, 86, 40), (0, 0, 300, 96), lambda x, y, t=top, b=bottom: mix(rgb(t), rgb(b), y / 86))
        c.shape(rrect(18, 8, 282, 30, 11), (0, 0, 300, 40), solid((1, 1, 1, 0.28)))
        save(c, name)

    def round_button(name, fill, glyph=None):
        c = Canvas(128, 128)
        c.shape(circle(64, 68, 60), (0, 0, 128, 128), solid((0, 0, 0, 0.35)))
        c.shape(circle(64, 62, 58), (0, 0, 128, 128), lambda x, y: mix(rgb(fill[0]), rgb(fill[1]), y / 128))
        c.shape(ellipse(64, 30, 38, 16), (20, 10, 108, 50), solid((1, 1, 1, 0.22)))
        if glyph:
            glyph(c)
        save(c, name)
    round_button("button_round", ("4f6ae0", "2a3a96"))

    def pause_glyph(c):
        for x in (46, 82):
            c.shape(rrect(x - 9, 36, x + 9, 88, 5), (x - 11, 34, x + 11, 90), solid((1, 1, 1, 1)))
    round_button("button_pause", ("ffb347", "e07a12"), pause_glyph)

    def speaker(c, on):
        c.shape(polygon([(30, 50), (46, 50), (66, 32), (66, 92), (46, 74), (30, 74)]), (28, 30, 68, 94), solid((1, 1, 1, 1)))
        if on:
            for r in (14, 26):
                arc = subtract(ring(66, 62, r, 6), lambda x, y: x - 72)
                c.shape(arc, (66, 30, 100, 94), solid((1, 1, 1, 1)))
        else:
            c.shape(segment(76, 46, 100, 78, 7), (72, 42, 104, 82), solid(rgb("ff5a5a")))
            c.shape(segment(100, 46, 76, 78, 7), (72, 42, 104, 82), solid(rgb("ff5a5a")))
    round_button("button_sound_on", ("5fd66a", "2c9a3f"), lambda c: speaker(c, True))
    round_button("button_sound_off", ("8a93ad", "525a74"), lambda c: speaker(c, False))

    c = Canvas(256, 32)
    c.shape(rrect(0, 0, 256, 32, 16), (0, 0, 256, 32), solid(rgb("0e1130", 0.8)))
    c.shape(subtract(rrect(0, 0, 256, 32, 16), rrect(3, 3, 253, 29, 13)), (0, 0, 256, 32), solid((1, 1, 1, 0.35)))
    save(c, "bar_back")
    c = Canvas(256, 24)
    c.shape(rrect(0, 0, 256, 24, 12), (0, 0, 256, 24), lambda x, y: mix(rgb("ffe45a"), rgb("ff8a1f"), x / 256))
    c.shape(rrect(6, 3, 250, 9, 3), (0, 0, 256, 12), solid((1, 1, 1, 0.45)))
    save(c, "bar_fill")


def icons():
    W = (1, 1, 1, 1)
    def make(name, draw):
        c = Canvas(128, 128)
        draw(c)
        save(c, name)
    make("icon_play", lambda c: c.shape(polygon([(40, 26), (102, 64), (40, 102)]), (36, 22, 106, 106), solid(W)))
    def rocket(c):
        c.shape(ellipse(64, 56, 20, 42), (40, 12, 88, 100), solid(W))
        c.shape(polygon([(44, 74), (26, 102), (50, 92)]), (24, 70, 52, 104), solid(W))
        c.shape(polygon([(84, 74), (102, 102), (78, 92)]), (76, 70, 104, 104), solid(W))
        c.shape(circle(64, 50, 8), (54, 40, 74, 60), solid(rgb("2a62c9")))
        c.shape(polygon([(54, 100), (74, 100), (64, 122)]), (52, 98, 76, 124), solid(rgb("ffb347")))
    make("icon_rocket", rocket)
    def trophy(c):
        c.shape(union(rrect(36, 18, 92, 34, 4), ellipse(64, 44, 28, 30)), (30, 14, 98, 76), solid(rgb("ffd35a")))
        c.shape(ring(34, 44, 12, 6), (18, 28, 50, 60), solid(rgb("ffd35a")))
        c.shape(ring(94, 44, 12, 6), (78, 28, 110, 60), solid(rgb("ffd35a")))
        c.shape(rrect(58, 70, 70, 92, 2), (56, 68, 72, 94), solid(rgb("ffd35a")))
        c.shape(rrect(40, 92, 88, 108, 4), (38, 90, 90, 110), solid(rgb("ffd35a")))
    make("icon_trophy", trophy)
    make("icon_star", lambda c: c.shape(star(64, 68, 48, 20), (14, 16, 114, 118), solid(rgb("ffd35a"))))
    def gamepad(c):
        c.shape(union(rrect(18, 42, 110, 90, 24), circle(36, 86, 18), circle(92, 86, 18)), (16, 40, 112, 106), solid(W))
        c.shape(union(rrect(30, 60, 52, 68, 2), rrect(37, 53, 45, 75, 2)), (28, 50, 54, 78), solid(rgb("2a3a96")))
        c.shape(circle(84, 58, 6), (76, 50, 92, 66), solid(rgb("2a3a96")))
        c.shape(circle(96, 70, 6), (88, 62, 104, 78), solid(rgb("2a3a96")))
    make("icon_games", gamepad)
    def user(c):
        c.shape(circle(64, 44, 22), (40, 20, 88, 68), solid(W))
        body = ellipse(64, 112, 44, 40)
        c.shape(lambda x, y: max(body(x, y), y - 106), (18, 70, 110, 108), solid(W))
    make("icon_user", user)
    def share(c):
        pts = [(36, 64), (90, 34), (90, 94)]
        for a, b in ((0, 1), (0, 2)):
            c.shape(segment(*pts[a], *pts[b], 8), (28, 26, 98, 102), solid(W))
        for (x, y) in pts:
            c.shape(circle(x, y, 15), (x - 17, y - 17, x + 17, y + 17), solid(W))
    make("icon_share", share)
    def ticket(c):
        body = subtract(subtract(rrect(14, 34, 114, 94, 10), circle(14, 64, 12)), circle(114, 64, 12))
        c.shape(body, (10, 30, 118, 98), lambda x, y: mix(rgb("ffd35a"), rgb("f08a1f"), (y - 34) / 60))
        for y in range(40, 92, 10):
            c.shape(circle(82, y, 2.2), (78, y - 4, 86, y + 4), solid(rgb("9a4e0a")))
        c.shape(star(48, 64, 16, 7), (30, 46, 66, 82), solid((1, 1, 1, 0.9)))
    make("icon_ticket", ticket)
    def video(c):
        c.shape(rrect(14, 34, 88, 94, 10), (12, 32, 90, 96), solid(W))
        c.shape(polygon([(88, 56), (114, 40), (114, 88), (88, 72)]), (86, 38, 116, 90), solid(W))
    make("icon_video", video)
    def home(c):
        c.shape(polygon([(64, 18), (112, 60), (16, 60)]), (14, 16, 114, 62), solid(W))
        c.shape(subtract(rrect(28, 56, 100, 110, 4), rrect(54, 76, 74, 112, 3)), (26, 54, 102, 112), solid(W))
    make("icon_home", home)
    def replay(c):
        c.shape(subtract(ring(64, 66, 34, 12), polygon([(64, 66), (120, 10), (120, 66)])), (20, 22, 108, 110), solid(W))
        c.shape(polygon([(84, 14), (112, 36), (80, 48)]), (78, 12, 114, 50), solid(W))
    make("icon_replay", replay)
    def offline(c):
        for r in (18, 36, 54):
            arc = subtract(ring(64, 100, r, 9), lambda x, y: -(100 - y) + abs(x - 64) * 0.9)
            c.shape(arc, (4, 30, 124, 104), solid(W))
        c.shape(circle(64, 100, 8), (54, 90, 74, 110), solid(W))
        c.shape(segment(22, 20, 106, 112, 9), (16, 14, 112, 118), solid(rgb("ff5a5a")))
    make("icon_offline", offline)
    # What a missing picture shows in a release build: loud magenta squares.
    c = Canvas(64, 64)
    for i in range(4):
        for j in range(4):
            col = rgb("ff00ff") if (i + j) % 2 == 0 else rgb("202020")
            c.shape(rrect(i * 16, j * 16, i * 16 + 16, j * 16 + 16, 0.1), (i * 16, j * 16, i * 16 + 16, j * 16 + 16), solid(col))
    save(c, "missing")


def frost():
    """The frost picture (white crystals thickest at the edges, with alpha
    as its density) and its normal map, from one height field."""
    n = 384
    height = [[0.0] * n for _ in range(n)]
    for y in range(n):
        for x in range(n):
            u, v = x / n, y / n
            edge = max(abs(u - 0.5), abs(v - 0.5)) * 2
            radial = math.hypot(u - 0.5, v - 0.5) * 1.414
            f = fbm(u * 7, v * 7, 5, 21)
            veins = 1 - abs(fbm(u * 5 + 3.1, v * 5 + 1.7, 4, 5) * 2 - 1)
            crystal = veins ** 6
            d = clamp((max(edge, radial) - 0.45) * 1.9) + crystal * 0.35
            height[y][x] = clamp(d * (0.55 + f * 0.9))
    c = Canvas(n, n)
    for y in range(n):
        for x in range(n):
            h = height[y][x]
            c.px[y * n + x] = [0.86 + 0.14 * h, 0.94 + 0.06 * h, 1.0, clamp(h * 1.15)]
    save(c, "frost")
    c = Canvas(n, n)
    for y in range(n):
        for x in range(n):
            dx = height[y][(x + 1) % n] - height[y][(x - 1) % n]
            dy = height[(y + 1) % n][x] - height[(y - 1) % n][x]
            nx, ny, nz = -dx * 6, -dy * 6, 1.0
            k = math.sqrt(nx * nx + ny * ny + nz * nz)
            c.px[y * n + x] = [nx / k * 0.5 + 0.5, ny / k * 0.5 + 0.5, nz / k * 0.5 + 0.5, 1.0]
    save(c, "frost_normals")


ICONS = os.path.join(os.path.dirname(__file__), "..", "icons")


def app_icon():
    """The application's icon: the golden egg on a night-sky tile, square,
    at the sizes the desktop's icon theme looks for, and as SVG."""
    os.makedirs(ICONS, exist_ok=True)
    for n in (64, 128, 256):
        k = n / 256
        c = Canvas(n, n)
        c.shape(rrect(8 * k, 8 * k, 248 * k, 248 * k, 48 * k), (0, 0, n, n),
                lambda x, y: mix(rgb("2a3270"), rgb("171c44"), y / n))
        for (sx, sy, sr) in ((52, 50, 4), (200, 70, 3), (60, 190, 3), (210, 200, 4), (180, 36, 2.5)):
            c.shape(circle(sx * k, sy * k, max(sr * k, 0.8)), (0, 0, n, n), solid((1, 1, 1, 0.8)))
        cx, cy, rx, ry = 128 * k, 136 * k, 62 * k, 86 * k
        c.shape(egg(cx + 4 * k, cy + 6 * k, rx, ry), (0, 0, n, n), solid((0, 0, 0, 0.3)), soft=max(1, 4 * k))
        c.shape(egg(cx, cy, rx, ry), (0, 0, n, n),
                shaded(rgb("f2b632"), rgb("fff1a8"), rgb("b07210"), cx, cy, ry))
        c.shape(star(cx, cy + 16 * k, 26 * k, 11 * k), (0, 0, n, n), solid(rgb("fff6c8", 0.9)))
        c.shape(ellipse(cx - 24 * k, cy - 40 * k, 13 * k, 22 * k), (0, 0, n, n), solid((1, 1, 1, 0.55)), soft=max(1, 3 * k))
        c.png(os.path.join(ICONS, "eggfall-%d.png" % n))
        print("icon", n)
    svg = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#2a3270"/><stop offset="1" stop-color="#171c44"/>
    </linearGradient>
    <radialGradient id="gold" cx="0.38" cy="0.3" r="0.8">
      <stop offset="0" stop-color="#fff1a8"/><stop offset="0.45" stop-color="#f2b632"/>
      <stop offset="1" stop-color="#b07210"/>
    </radialGradient>
  </defs>
  <rect x="8" y="8" width="240" height="240" rx="48" fill="url(#sky)"/>
  <g fill="#ffffff" fill-opacity="0.8">
    <circle cx="52" cy="50" r="4"/><circle cx="200" cy="70" r="3"/><circle cx="60" cy="190" r="3"/>
    <circle cx="210" cy="200" r="4"/><circle cx="180" cy="36" r="2.5"/>
  </g>
  <path d="M128 50 C170 50 190 120 190 160 C190 200 162 222 128 222 C94 222 66 200 66 160 C66 120 86 50 128 50 Z"
        fill="url(#gold)"/>
  <path d="M128 126 L134 144 L153 144 L138 155 L144 173 L128 162 L112 173 L118 155 L103 144 L122 144 Z"
        fill="#fff6c8" fill-opacity="0.9"/>
  <ellipse cx="104" cy="96" rx="13" ry="22" fill="#ffffff" fill-opacity="0.55"/>
</svg>
"""
    with open(os.path.join(ICONS, "eggfall.svg"), "w") as f:
        f.write(svg)
    print("icon svg")


def leaderboard():
    # Rank badges: gold for the top two, silver for every other rank.
    for name, light, base, dark in (("rank_gold", "fff1a8", "ffc933", "b9801a"),
                                    ("rank_silver", "f4f6fb", "b9c0d0", "6f788e")):
        c = Canvas(96, 96)
        c.shape(circle(49, 51, 44), (0, 0, 96, 96), solid((0, 0, 0, 0.3)), soft=4)
        c.shape(circle(48, 48, 42), (4, 4, 92, 92), shaded(rgb(base), rgb(light), rgb(dark), 48, 48, 42))
        c.shape(ring(48, 48, 36, 3), (8, 8, 88, 88), solid(rgb(light, 0.7)))
        save(c, name)
    # Row backgrounds: a dark bar for other players, a light one for the
    # player's own row (its texts turn black).
    for name, top, bottom, edge in (("row_back", "2b3463", "222a55", "4a5591"),
                                    ("row_own", "fff6d0", "ffe38a", "ffb400")):
        c = Canvas(400, 64)
        c.shape(rrect(2, 2, 398, 62, 18), (0, 0, 400, 64), lambda x, y, t=top, b=bottom: mix(rgb(t), rgb(b), y / 64))
        c.shape(subtract(rrect(2, 2, 398, 62, 18), rrect(5, 5, 395, 59, 15)), (0, 0, 400, 64), solid(rgb(edge)))
        save(c, name)
    # The mark beside a score the server verified by replaying its run: a
    # green seal with a white check, ringed white so it reads on the dark
    # rows and on the light own row alike.
    c = Canvas(96, 96)
    c.shape(circle(49, 51, 44), (0, 0, 96, 96), solid((0, 0, 0, 0.3)), soft=4)
    c.shape(circle(48, 48, 42), (4, 4, 92, 92), solid(rgb("ffffff")))
    c.shape(circle(48, 48, 36), (10, 10, 86, 86), shaded(rgb("27ae60"), rgb("5fdc8f"), rgb("167a41"), 48, 48, 36))
    tick = union(segment(28, 50, 42, 64, 10), segment(42, 64, 68, 34, 10))
    c.shape(tick, (20, 26, 76, 72), solid(rgb("ffffff")))
    save(c, "verified")


def main():
    os.makedirs(OUT, exist_ok=True)
    only = set(sys.argv[1:])
    for step in (eggs, bomb, explosion, catcher, ground, effects, ui, icons, leaderboard, frost,
                 app_icon):
        if not only or step.__name__ in only:
            step()


if __name__ == "__main__":
    main()
