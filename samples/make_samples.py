#!/usr/bin/env python3
"""Makes the sample frames in this directory: a business card on a desk, the bare desk,
a pair that changed, a pair that stands still, a short YUV4MPEG2 clip in which a card
is put down and left, three frames that hold a card the library misses, and labels.tsv,
what a person sees in each frame, for `bizcard evaluate`.

Only the standard library is used; every picture comes from a fixed seed, so running the
script again gives the same bytes. Usage: python3 samples/make_samples.py [OUTDIR]
"""

import math
import os
import random
import struct
import sys
import zlib

# A 5 x 7 bitmap font, one row a number, bit 4 the leftmost column.
FONT = {
    "A": (0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11),
    "B": (0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E),
    "C": (0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E),
    "D": (0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E),
    "E": (0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F),
    "F": (0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10),
    "G": (0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F),
    "H": (0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11),
    "I": (0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E),
    "J": (0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C),
    "K": (0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11),
    "L": (0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F),
    "M": (0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11),
    "N": (0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11),
    "O": (0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E),
    "P": (0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10),
    "Q": (0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D),
    "R": (0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11),
    "S": (0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E),
    "T": (0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04),
    "U": (0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E),
    "V": (0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04),
    "W": (0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A),
    "X": (0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11),
    "Y": (0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04),
    "Z": (0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F),
    "0": (0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E),
    "1": (0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E),
    "2": (0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F),
    "3": (0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E),
    "4": (0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02),
    "5": (0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E),
    "6": (0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E),
    "7": (0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08),
    "8": (0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E),
    "9": (0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C),
    ".": (0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C),
    "@": (0x0E, 0x11, 0x17, 0x15, 0x17, 0x10, 0x0E),
    "-": (0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00),
    "+": (0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00),
    " ": (0x00,) * 7,
}

PAPER = 228
INK = 35


def make_plane(width, height, value):
    return [bytearray([value]) * width for _ in range(height)]


def desk(width, height, seed):
    """A darker wooden desk: wavy grain, a slow shading across it and fine noise."""
    rng = random.Random(seed)
    phase = rng.uniform(0, 6.3)
    rows = []
    for y in range(height):
        row = bytearray(width)
        for x in range(width):
            grain = 9 * math.sin(0.045 * y + 2.5 * math.sin(0.006 * x + phase))
            fine = 2 * math.sin(0.31 * y + 0.9 * math.sin(0.02 * x))
            shade = 12 * x / width - 6
            row[x] = clamp(78 + grain + fine + shade + rng.randint(-2, 2))
        rows.append(row)
    return rows


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else int(v)


def card_face(width, height, lines, logo):
    """The card itself in its own coordinates: paper, a logo block and lines of print.

    `lines` holds (text, scale, left, top): glyphs are 5 x 7 cells of scale x scale pixels.
    """
    face = make_plane(width, height, PAPER)
    if logo:
        lx, ly, size = logo
        for y in range(ly, ly + size):
            for x in range(lx, lx + size):
                # A ring with a bar through it: a mark, not a solid patch.
                r = math.hypot(x - lx - size / 2, y - ly - size / 2)
                if size * 0.30 <= r <= size * 0.48 or abs(y - ly - size / 2) < size * 0.09:
                    face[y][x] = INK
    for text, scale, left, top in lines:
        for i, ch in enumerate(text):
            glyph = FONT[ch]
            gx = left + i * 6 * scale
            for gy, bits in enumerate(glyph):
                for col in range(5):
                    if bits & (0x10 >> col):
                        for y in range(top + gy * scale, top + (gy + 1) * scale):
                            for x in range(gx + col * scale, gx + (col + 1) * scale):
                                if 0 <= x < width and 0 <= y < height:
                                    face[y][x] = INK
    return face


def place_card(frame, face, cx, cy, angle_deg, seed):
    """Lays `face` centred on (cx, cy), turned by `angle_deg`, with a soft shadow below."""
    rng = random.Random(seed)
    fh, fw = len(face), len(face[0])
    a = math.radians(angle_deg)
    ca, sa = math.cos(a), math.sin(a)
    height, width = len(frame), len(frame[0])
    reach = int(math.hypot(fw, fh) / 2) + 8
    for y in range(max(0, cy - reach), min(height, cy + reach)):
        row = frame[y]
        for x in range(max(0, cx - reach), min(width, cx + reach)):
            dx, dy = x - cx, y - cy
            u = ca * dx + sa * dy + fw / 2
            v = -sa * dx + ca * dy + fh / 2
            if 0 <= u < fw and 0 <= v < fh:
                # Paper lit a little unevenly, with its own fine grain.
                light = 4 * (u / fw) - 3 * (v / fh)
                row[x] = clamp(face[int(v)][int(u)] + light + rng.randint(-2, 2))
            else:
                # Shadow: up to 5 pixels beyond the right and bottom edges.
                su, sv = u - 3, v - 4
                if 0 <= su < fw and 0 <= sv < fh:
                    row[x] = clamp(row[x] * 0.72)


def blur(frame):
    """The camera's optics: a 3 x 3 box blur, so print edges are soft as in any photo."""
    height, width = len(frame), len(frame[0])
    across = []
    for row in frame:
        out = bytearray(row)
        for x in range(1, width - 1):
            out[x] = (row[x - 1] + row[x] + row[x + 1] + 1) // 3
        across.append(out)
    result = [bytearray(across[0])]
    for y in range(1, height - 1):
        a, b, c = across[y - 1], across[y], across[y + 1]
        result.append(bytearray((a[x] + b[x] + c[x] + 1) // 3 for x in range(width)))
    result.append(bytearray(across[-1]))
    return result


def add_noise(frame, seed, amount):
    """Fresh sensor noise and a slight flicker, as between two exposures of one scene."""
    rng = random.Random(seed)
    flicker = rng.randint(-1, 1)
    return [bytearray(clamp(p + flicker + rng.randint(-amount, amount)) for p in row)
            for row in frame]


def write_png(path, frame):
    height, width = len(frame), len(frame[0])
    raw = bytearray()
    for row in frame:
        # Filter "Sub": each byte less its left neighbour, which suits smooth pictures.
        raw.append(1)
        prev = 0
        for p in row:
            raw.append((p - prev) & 0xFF)
            prev = p

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)  # 8-bit grey
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(chunk(b"IEND", b""))


def write_y4m(path, frames):
    height, width = len(frames[0]), len(frames[0][0])
    with open(path, "wb") as out:
        out.write(b"YUV4MPEG2 W%d H%d F5:1 Ip A1:1 Cmono\n" % (width, height))
        for frame in frames:
            out.write(b"FRAME\n")
            for row in frame:
                out.write(bytes(row))


def big_card():
    # 400 x 250 pixels: some 17 % of the 640 x 938 band, printed in bold type.
    return card_face(400, 250, [
        ("ANNA VOSS", 5, 100, 24),
        ("KESTREL OPTICS", 4, 20, 88),
        ("SALES ENGINEER", 4, 20, 130),
        ("+49 30 555 14", 4, 20, 172),
        ("VOSS@KESTREL", 4, 20, 212),
    ], logo=(24, 16, 62))


def small_card():
    # For the 320-pixel-wide clip: 232 x 148 pixels, some 11 % of its band.
    return card_face(232, 148, [
        ("J. OKAFOR", 4, 16, 14),
        ("SURVEYOR", 3, 16, 60),
        ("+44 20 7946", 3, 16, 88),
        ("OKAFOR.UK", 3, 16, 116),
    ], logo=None)


def copy(frame):
    return [bytearray(row) for row in frame]


def shoot(frame, seed, amount=2):
    """What the camera delivers of a scene: blurred, with sensor noise."""
    return add_noise(blur(frame), seed, amount)


# What a person sees in each frame, for `bizcard evaluate samples/labels.tsv`: tab-separated,
# paths relative to this folder, '-' where a question is not asked.
LABELS = [
    ("image", "previous", "card", "change", "still"),
    ("desk.png", "-", "no", "-", "-"),
    ("card.png", "-", "yes", "-", "-"),
    ("card_again.png", "-", "yes", "-", "-"),
    ("card_moved.png", "-", "yes", "-", "-"),
    ("card_far.png", "-", "yes", "-", "-"),
    ("card_back.png", "-", "yes", "-", "-"),
    ("webcam_480.png", "-", "yes", "-", "-"),
    ("card_moved.png", "card.png", "-", "yes", "no"),
    ("card_again.png", "card.png", "-", "no", "yes"),
    ("card.png", "desk.png", "-", "yes", "no"),
]


def write_labels(path):
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write("# bizcard evaluate samples/labels.tsv: what a person sees in each sample frame.\n"
                  "# Made by make_samples.py; see EXPECTED.md for the frames the library misses.\n")
        for row in LABELS:
            out.write("\t".join(row) + "\n")


def hard_cases(out):
    """Frames with a card that the library misses, each for a reason of its own."""
    cw, ch = 320, 940
    table = desk(cw, ch, seed=8)
    # A card far below the camera: small in the view, too few strong differences.
    far = card_face(100, 63, [("J. OKAFOR", 1, 8, 6), ("SURVEYOR", 1, 8, 24),
                              ("+44 20 7946", 1, 8, 40)], logo=None)
    scene = copy(table)
    place_card(scene, far, 170, 470, 5.0, seed=60)
    write_png(os.path.join(out, "card_far.png"), shoot(scene, seed=61))
    # A card lying blank side up on a pale desk: only its faint outline has edges.
    pale = [bytearray(clamp(p + 118) for p in row) for row in table]
    scene = copy(pale)
    place_card(scene, card_face(232, 148, [], logo=None), 165, 465, 2.0, seed=62)
    write_png(os.path.join(out, "card_back.png"), shoot(scene, seed=63))
    # A webcam's 640 x 480 frame: fewer rows than the scan band, so it cannot be judged.
    webcam = desk(640, 480, seed=64)
    place_card(webcam, small_card(), 320, 240, 2.0, seed=65)
    write_png(os.path.join(out, "webcam_480.png"), shoot(webcam, seed=66))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    width, height = 640, 960

    base = desk(width, height, seed=1)
    write_png(os.path.join(out, "desk.png"), shoot(base, seed=2))

    card = big_card()
    scene = copy(base)
    place_card(scene, card, 300, 470, 3.0, seed=3)
    write_png(os.path.join(out, "card.png"), shoot(scene, seed=4))
    # The same scene a moment later: only sensor noise and flicker differ.
    write_png(os.path.join(out, "card_again.png"), shoot(scene, seed=5))
    # The card pushed across the desk and turned: the picture has changed.
    moved = copy(base)
    place_card(moved, card, 360, 540, -6.0, seed=6)
    write_png(os.path.join(out, "card_moved.png"), shoot(moved, seed=7))

    # The clip: empty desk, the card coming in, landing, settling, then lying still.
    cw, ch = 320, 940
    table = desk(cw, ch, seed=8)
    small = small_card()
    frames = [shoot(table, seed=10)]
    for k, (cx, cy, angle) in enumerate([(215, 330, 18.0), (190, 420, 8.0), (165, 465, 2.0)]):
        f = copy(table)
        place_card(f, small, cx, cy, angle, seed=20 + k)
        frames.append(shoot(f, seed=30 + k))
    settled = frames[-1]
    for k in range(2):
        frames.append(add_noise(settled, seed=40 + k, amount=1))
    write_y4m(os.path.join(out, "put_down.y4m"), frames)

    hard_cases(out)
    write_labels(os.path.join(out, "labels.tsv"))


if __name__ == "__main__":
    main()
