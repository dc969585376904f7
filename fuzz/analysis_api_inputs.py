#!/usr/bin/env python3
"""Writes the named inputs of fuzz/regressions/analysis_api.

    fuzz/analysis_api_inputs.py fuzz/regressions/analysis_api

Each input is built from the choices analysis_api_fuzz.cpp draws, in the order it draws
them, the way FuzzedDataProvider reads them: integers from the end of the data (the byte
read first is the most significant), byte runs from the front. A change to the order or the
ranges of the harness's draws must be made here too, and the inputs written again.
"""
import os
import random
import sys

INT_MIN, INT_MAX = -2**31, 2**31 - 1
INT64_MIN, INT64_MAX = -2**63, 2**63 - 1
PTRDIFF_MAX = INT64_MAX


class Input:
    def __init__(self):
        self.tail = []    # integer bytes, in the order they are read
        self.front = b''  # the frame pattern
        self.late = []    # integer bytes read after the pattern

    def draw(self, value, lo, hi, bits):
        assert lo <= value <= hi, (value, lo, hi)
        span, raw, count = hi - lo, value - lo, 0
        while count * 8 < bits and (span >> (count * 8)) > 0:
            count += 1
        self.tail += [(raw >> (8 * (count - 1 - i))) & 0xff for i in range(count)]

    def int(self, value, lo, hi): self.draw(value, lo, hi, 32)
    def size(self, value, lo, hi): self.draw(value, lo, hi, 64)
    def int64(self, value, lo, hi): self.draw(value, lo, hi, 64)
    def byte(self, value): self.draw(value, 0, 255, 8)
    def bool(self, value): self.byte(1 if value else 0)
    def any_int(self, value): self.draw(value, INT_MIN, INT_MAX, 32)
    def any_int64(self, value): self.draw(value, INT64_MIN, INT64_MAX, 64)

    def data(self):
        return self.front + bytes(reversed(self.late)) + bytes(reversed(self.tail))


def frame_size(x, size):
    if size[0] == 'any':  # any 32-bit values
        x.int(1, 0, 15), x.any_int(size[1]), x.any_int(size[2])
    elif size[0] == 'low':  # around the lower bounds
        x.int(0, 0, 15), x.int(size[1], -4, 400), x.int(size[2], 900, 1000)
    else:  # an accepted size
        x.int(3, 0, 15), x.int(size[0], 2, 1200), x.int(size[1], 938, 1000)


def width_of(size):
    return size[1] if size[0] in ('any', 'low') else size[0]


def layout(x, width, step, pitch, bottom_up):
    steps = {1: 3, 2: 10, 3: 14, 4: 15}
    if step in steps:
        x.int(steps[step], 0, 15)
    else:
        x.int(0, 0, 15), x.any_int(step)
    kind = pitch[0]
    if kind == 'packed':
        x.int(0, 0, 15)
    elif kind == 'pad':
        x.int(6, 0, 15), x.int(pitch[1], 1, 64)
    elif kind == 'big pad':
        x.int(11, 0, 15), x.int(pitch[1], 65, 1 << 16)
    elif kind == 'short':
        x.int(12, 0, 15), x.int64(pitch[1], 1, max(width * step, 1))
    elif kind == 'huge':
        x.int(13, 0, 15), x.int64(pitch[1], PTRDIFF_MAX // 2048, PTRDIFF_MAX)
    elif kind == 'zero':
        x.int(14, 0, 15)
    elif kind == 'any':
        x.int(15, 0, 15), x.any_int64(pitch[1])
    x.bool(bottom_up)


def build(call=0, record=15, record_pick=None, boxes=('room', 8), options=0,
          options_pick=None, refuse=0, portable=False, size=(640, 960), null=2, step=1,
          pitch=('packed',), bottom_up=False, previous=None, content=None, moved=None):
    """call 0 presence, 1 change, 2 still; options 0 none, 9 "", 10 another size, 13 dumps;
    previous: kind 0 the same descriptor, 1 another size, 2 the same size; content: the
    current frame's (mode, ground, pattern); moved: the previous frame as the current one
    moved by `move` bytes and lifted by `lift` (needs a pattern of 4096 bytes)."""
    x = Input()
    x.int(call, 0, 2)
    x.int(record, 0, 15)
    if record == 1:
        x.size(record_pick, 0, 5)
    x.byte(0x33)  # what the record is filled with
    kind, capacity = boxes
    if kind == 'null':
        x.int(0, 0, 7), x.size(capacity, 0, 1000)
    elif kind == 'empty':
        x.int(1, 0, 7)
    else:
        x.int(2, 0, 7), x.size(capacity, 1, 40)
    x.int(options, 0, 15)
    if options == 10:
        x.size(options_pick, 0, 3)
    if refuse:
        x.int(0, 0, 7), x.int64(refuse, 1, 6)
    else:
        x.int(1, 0, 7)
    x.bool(portable)
    frame_size(x, size)
    x.int(null, 0, 31)
    layout(x, width_of(size), step, pitch, bottom_up)
    if call != 0:
        if previous is None:
            x.int(0, 0, 7)
        else:
            x.int(previous.get('kind', 2), 0, 7)
            if previous.get('kind', 2) == 1:
                frame_size(x, previous['size'])
            x.int(previous.get('null', 2), 0, 31)
            layout(x, width_of(previous.get('size', size)), previous.get('step', 1),
                   previous.get('pitch', ('packed',)), previous.get('bottom_up', False))
    if content is not None:
        mode, ground, pattern = content
        x.int(mode, 0, 3), x.byte(ground)
        # A pattern shorter than 4096 bytes takes every byte left: every later draw is 0.
        x.front = pattern
        if moved is not None:
            assert len(pattern) == 4096
            early, x.tail = x.tail, []
            x.byte(0)  # the current frame's noise
            x.bool(False), x.size(moved[0], 0, 16), x.int(moved[1], -40, 40), x.byte(0)
            x.late, x.tail = x.tail, early
    return x.data()


def card(width, height, left=6, top=12, columns=20, rows=25):
    """Mode 1 with ground 8: one pattern byte a cell of 16 pixels, a card of random dark and
    light cells on a light ground with a little noise."""
    cell = 16
    across, down = (width + cell - 1) // cell, (height + cell - 1) // cell
    rnd = random.Random(1)
    cells = []
    for y in range(down):
        for c in range(across):
            inside = left <= c < left + columns and top <= y < top + rows
            cells.append((20 if rnd.random() < 0.5 else 230) if inside
                         else 200 + rnd.randint(-3, 3))
    return (1, 8, bytes(cells))


def inputs():
    c = card(640, 960)
    c4096 = (c[0], c[1], c[2] + bytes(4096 - len(c[2])))
    yield 'card-packed-dumps', build(options=13, content=c)
    yield 'card-yuyv-bottom-up-dumps', build(options=13, step=2, bottom_up=True, content=c)
    yield 'card-step-3-padded-dumps', build(options=13, step=3, pitch=('pad', 37), content=c)
    yield 'card-step-4-padded-bottom-up', build(step=4, pitch=('big pad', 4096), bottom_up=True,
                                                 content=c)
    yield 'card-one-box-of-room', build(boxes=('room', 1), content=c)
    yield 'card-empty-box-array', build(boxes=('empty', 0), content=c)
    yield 'card-null-box-array-capacity-1000', build(boxes=('null', 1000), content=c)
    for n in range(1, 6):
        yield 'card-refuse-request-%d-dumps' % n, build(options=13, refuse=n, step=2, content=c)
    yield 'presence-85-columns-dumps', build(options=13, size=(85, 960),
                                             content=card(85, 960, left=0, columns=6))
    yield 'presence-86-columns', build(size=(86, 960), content=card(86, 960, left=0, columns=6))
    yield 'change-card-darkened-step-2-beside-packed-dumps', build(
        call=1, options=13, step=2, previous={}, content=c)
    yield 'still-card-darkened-bottom-up-portable-dumps', build(
        call=2, options=13, bottom_up=True, portable=True,
        previous={'step': 2, 'pitch': ('pad', 5)}, content=c)
    yield 'change-card-moved-16-pixels-yuyv-dumps', build(
        call=1, options=13, step=2, previous={}, content=c4096, moved=(16, 0))
    yield 'still-card-moved-1-pixel-bottom-up', build(
        call=2, bottom_up=True, previous={'step': 3}, content=c4096, moved=(1, 0))
    yield 'still-same-descriptor', build(call=2, content=c)
    yield 'change-window-empty-81-columns-dumps', build(call=1, options=13, size=(81, 940),
                                                        previous={})
    yield 'still-window-empty-161-columns', build(call=2, size=(161, 940),
                                                  previous={'bottom_up': True})
    yield 'still-window-one-column-162-columns', build(call=2, size=(162, 940),
                                                       previous={'step': 2})
    yield 'change-refuse-planes-stepped-dumps', build(call=1, options=13, refuse=1, step=2,
                                                      previous={})
    # The refusals, in the header's order.
    yield 'null-result', build(record=0)
    yield 'result-a-byte-short', build(call=1, record=1, record_pick=1)
    yield 'result-size-field-only', build(record=1, record_pick=0)
    yield 'result-of-the-other-record', build(call=2, record=1, record_pick=4)
    yield 'options-size-field-only', build(options=10, options_pick=0)
    yield 'options-empty-directory', build(call=1, options=9)
    yield 'null-pixels', build(null=1)
    yield 'null-previous-beside-bad-layout-current', build(call=1, step=0, previous={'null': 0})
    yield 'step-0', build(step=0)
    yield 'stride-one-short', build(pitch=('short', 1))
    yield 'stride-ptrdiff-min', build(pitch=('any', INT64_MIN))
    yield 'stride-zero', build(call=2, pitch=('zero',), previous={})
    yield 'extent-past-ptrdiff-max', build(pitch=('huge', PTRDIFF_MAX))
    yield 'bottom-up-extent-past-ptrdiff-max', build(
        call=1, previous={'pitch': ('huge', PTRDIFF_MAX // 900), 'bottom_up': True})
    yield 'size-mismatch-previous-too-short', build(
        call=1, previous={'kind': 1, 'size': ('low', 300, 937)})
    yield 'bad-layout-before-size-mismatch', build(
        call=2, previous={'kind': 1, 'size': (642, 960), 'step': 0})
    yield 'height-937-step-0-layout-first', build(size=('low', 300, 937), step=0)
    yield 'height-937', build(size=('low', 300, 937))
    yield 'width-1', build(size=('low', 1, 960))
    yield 'width-262146-too-wide', build(size=('any', 262146, 938))
    yield 'most-negative-sizes', build(call=2, size=('any', INT_MIN, INT_MIN), previous={})


if __name__ == '__main__':
    for name, data in inputs():
        with open(os.path.join(sys.argv[1], name), 'wb') as out:
            out.write(data)
