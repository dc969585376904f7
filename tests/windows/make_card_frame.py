#!/usr/bin/env python3
"""Writes a 640 x 480 greyscale frame with one business card, as a binary PGM.

    tests/windows/make_card_frame.py FILE

A webcam's frame, lower than the scan band: a dark desk with a fall of light and sensor
noise, a light card of 85.6 x 54 proportion turned by 23 degrees, its edges anti-aliased
(4 x 4 samples a pixel near them), and three lines of dark print on it. The Windows stage
gives it to both builds of the tool; only its bytes matter, so the file is made once, here.
"""
import math
import sys

WIDTH, HEIGHT = 640, 480
CENTRE_X, CENTRE_Y = 331.3, 228.6
LONG_SIDE = 300.0
SHORT_SIDE = LONG_SIDE * 54.0 / 85.6
TURN = math.radians(23.0)
SAMPLES = 4


def card_grey(x, y):
    """The card's grey at (x, y) in frame pixels, or None off the card."""
    dx, dy = x - CENTRE_X, y - CENTRE_Y
    u = dx * math.cos(TURN) + dy * math.sin(TURN)
    v = -dx * math.sin(TURN) + dy * math.cos(TURN)
    if abs(u) > LONG_SIDE / 2 or abs(v) > SHORT_SIDE / 2:
        return None
    fu, fv = u / LONG_SIDE + 0.5, v / SHORT_SIDE + 0.5
    if 0.12 < fu < 0.7 and any(lo < fv < lo + 0.06 for lo in (0.25, 0.5, 0.65)):
        return 45.0
    return 218.0


def main():
    reach = math.hypot(LONG_SIDE, SHORT_SIDE) / 2 + 2
    state = 12345
    pixels = bytearray()
    for r in range(HEIGHT):
        for c in range(WIDTH):
            desk = 52.0 + 14.0 * c / WIDTH - 8.0 * r / HEIGHT
            value = desk
            if math.hypot(c + 0.5 - CENTRE_X, r + 0.5 - CENTRE_Y) < reach:
                total = 0.0
                for i in range(SAMPLES):
                    for j in range(SAMPLES):
                        grey = card_grey(c + (j + 0.5) / SAMPLES, r + (i + 0.5) / SAMPLES)
                        total += desk if grey is None else grey
                value = total / (SAMPLES * SAMPLES)
            state = (state * 1103515245 + 12345) % 2**31
            value += (state >> 16) % 7 - 3
            pixels.append(max(0, min(255, int(round(value)))))
    with open(sys.argv[1], 'wb') as out:
        out.write(b'P5\n%d %d\n255\n' % (WIDTH, HEIGHT))
        out.write(bytes(pixels))


if __name__ == '__main__':
    main()
