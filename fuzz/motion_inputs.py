#!/usr/bin/env python3
"""Writes the named inputs of fuzz/regressions/motion and the seeds of fuzz/corpus/motion.

    fuzz/motion_inputs.py fuzz/regressions/motion fuzz/corpus/motion

Each input is built from the choices motion_fuzz.cpp draws, in the order it draws them, the
way FuzzedDataProvider reads them (analysis_api_inputs.Input: integers from the end of the
data). A change to the order or the ranges of the harness's draws must be made here too, and
the inputs written again.
"""
import os
import sys

from analysis_api_inputs import INT_MAX, INT_MIN, Input, layout

# DrawSize's table of sizes at and past the caps, by what the harness calls them.
CAPS = {'262145 x 64': 0, 'width 262146': 1, 'height 65537': 2, '16384 x 16385': 3,
        'width INT_MAX': 4, 'height INT_MAX': 5}
# SpoilOptions' fields out of bounds, in its order.
SPOILINGS = ['noise-factor-0', 'noise-factor-nan', 'min-region-share-negative',
             'min-region-share-above-1', 'min-region-share-nan', 'drift-tolerance-negative',
             'drift-tolerance-nan']
# DrawPair's changes, in its order.
CHANGES = {'noise': 0, 'brightness': 1, 'shake': 2, 'moved': 3, 'added': 4}


def frame_size(x, size):
    kind = size[0]
    if kind == 'small':  # 56..72 a side
        x.int(0, 0, 15), x.int(size[1], 56, 72), x.int(size[2], 56, 72)
    elif kind == 'any':
        x.int(1, 0, 15), x.any_int(size[1]), x.any_int(size[2])
    elif kind == 'cap':
        x.int(2, 0, 15), x.size(CAPS[size[1]], 0, 5)
    elif kind == 'strip':
        x.int(3, 0, 15), x.int(size[1], 64, 4096), x.int(size[2], 64, 96), x.bool(size[3])
    else:
        x.int(4, 0, 15), x.int(size[0], 64, 800), x.int(size[1], 64, 600)


def frame_dims(size):
    if size[0] in ('small', 'any'):
        return size[1], size[2]
    if size[0] == 'strip':
        return (size[2], size[1]) if size[3] else (size[1], size[2])
    if size[0] == 'cap':
        return {0: (262145, 64), 1: (262146, 64), 2: (64, 65537), 3: (16384, 16385),
                4: (INT_MAX, 64), 5: (64, INT_MAX)}[CAPS[size[1]]]
    return size


def card(x, width, height, level, cx, cy, long_side, degrees):
    x.byte(level)
    x.int(cx, -(width // 4), width + width // 4)
    x.int(cy, -(height // 4), height + height // 4)
    x.int(long_side, 8, max(width, height))
    x.int(degrees, 0, 359)


def build(record=15, record_pick=None, regions=('room', 32), options=('none',), refuse=0,
          portable=False, size=(640, 480), mismatch=None, current=None, previous=None,
          area=None, scene=None):
    """options: ('none',), ('dumps',), ('size', pick), ('empty',), ('spoil', name),
    ('values', factor in thousandths, share in millionths, drift in tenths, dumps) or
    ('area', dumps) with `area` ('zeros',), ('any', l, t, r, b) or ('in', l, t, r, b);
    current and previous: (null, step, pitch, bottom up), null 2 for a frame; scene: (desk,
    noise, [cards as (level, cx, cy, long side, degrees)], change, its figures) for the pair
    read, none for a refused one."""
    x = Input()
    x.int(record, 0, 15)
    if record == 1:
        x.size(record_pick, 0, 3)
    x.byte(0x33)  # what the record is filled with
    kind, capacity = regions
    if kind == 'null':
        x.int(0, 0, 7), x.size(capacity, 0, 1000)
    elif kind == 'empty':
        x.int(1, 0, 7)
    else:
        x.int(2, 0, 7), x.size(capacity, 1, 36)
    what = options[0]
    if what == 'none':
        x.int(0, 0, 15)
    elif what == 'size':
        x.int(4, 0, 15), x.size(options[1], 0, 3)
    elif what == 'empty':
        x.int(5, 0, 15)
    elif what == 'spoil':
        x.int(6, 0, 15), x.int(SPOILINGS.index(options[1]), 0, 6)
    elif what == 'values':
        factor, share, drift, dumps = options[1:]
        x.int(7, 0, 15), x.int(factor, 1, 20000), x.int(share, 0, 1000000)
        x.int(drift, 0, 200), x.bool(dumps)
    elif what == 'area':
        x.int(10, 0, 15), x.bool(options[1])
    else:  # dumps
        x.int(13, 0, 15)
    if refuse:
        x.int(0, 0, 7), x.int64(refuse, 1, 4)
    else:
        x.int(1, 0, 7)
    x.bool(portable)
    frame_size(x, size)
    width, height = frame_dims(size)
    if mismatch:
        x.int(0, 0, 15), x.int(mismatch[0], -2, 2), x.int(mismatch[1], -2, 2)
    else:
        x.int(1, 0, 15)
    for f in (current or (2, 1, ('packed',), False), previous or (2, 1, ('packed',), False)):
        null, step, pitch, bottom_up = f
        x.int(null, 0, 31)
        layout(x, width, step, pitch, bottom_up)
    if what == 'area':
        if area[0] == 'zeros':
            x.int(0, 0, 7)
        elif area[0] == 'any':
            x.int(1, 0, 7)
            for v in area[1:]:
                x.any_int(v)
        else:
            left, top, right, bottom = area[1:]
            w, h = max(width, 1), max(height, 1)
            x.int(2, 0, 7), x.int(left, -2, w), x.int(top, -2, h)
            x.int(right, left, w + 2), x.int(bottom, top, h + 2)
    if scene is not None:
        desk, noise, cards, change, figures = scene
        x.int(1, 0, 7), x.byte(desk), x.int(noise, 0, 12), x.int(len(cards), 0, 3)
        for c in cards:
            card(x, width, height, *c)
        x.int(CHANGES[change], 0, 4)
        if change == 'brightness':
            x.int(figures[0], -40, 40), x.int(figures[1], 700, 1400)
        elif change == 'shake':
            x.int(figures[0], -2, 2), x.int(figures[1], -2, 2)
        elif change == 'moved':
            x.int(figures[0], -20, 20), x.int(figures[1], -20, 20), x.int(figures[2], -10, 10)
        elif change == 'added':
            card(x, width, height, *figures)
        x.byte(0x4b), x.byte(0xb4)  # the noise between each frame's pixels
    return x.data()


def one_card(change='moved', figures=(3, 0, 0), width=640, height=480, noise=3):
    return (70, noise, [(210, width // 2, height // 2, int(0.4 * width), 25)], change, figures)


def regressions():
    moved = one_card()
    yield 'card-moved-3-px-packed-dumps', build(options=('dumps',), scene=moved)
    yield 'card-moved-yuyv-and-bottom-up-padded', build(
        current=(2, 2, ('packed',), False), previous=(2, 1, ('pad', 3), True), scene=moved)
    yield 'card-moved-step-3-portable', build(
        portable=True, current=(2, 3, ('pad', 37), False), scene=moved)
    yield 'card-turned-10-degrees-step-4-bottom-up', build(
        previous=(2, 4, ('big pad', 4096), True), scene=one_card(figures=(0, 0, 10)))
    yield 'shake-half-a-pixel-each-way', build(scene=one_card('shake', (1, -1)))
    yield 'shake-a-pixel-across-dumps', build(options=('dumps',), scene=one_card('shake', (2, 0)))
    yield 'brightness-plus-40-gain-1.4', build(scene=one_card('brightness', (40, 1400)))
    yield 'brightness-minus-40-gain-0.7', build(scene=one_card('brightness', (-40, 700)))
    yield 'fresh-noise-12', build(scene=one_card('noise', (), noise=12))
    yield 'card-added-in-an-area-dumps', build(
        options=('area', True), area=('in', 100, 50, 600, 470),
        scene=one_card('added', (230, 450, 300, 150, 70)))
    yield 'card-added-outside-the-area', build(
        options=('area', False), area=('in', 0, 0, 200, 200),
        scene=one_card('added', (230, 450, 300, 150, 70)))
    yield 'every-region-kept-factor-0.001', build(options=('values', 1, 0, 0, True),
                                                   scene=moved)
    yield 'share-1-drift-20-factor-20', build(options=('values', 20000, 1000000, 200, False),
                                              scene=one_card('brightness', (15, 1000)))
    for n in (1, 2):
        yield 'card-moved-refuse-request-%d-dumps' % n, build(options=('dumps',), refuse=n,
                                                              scene=moved)
    yield 'card-moved-one-region-of-room', build(regions=('room', 1), scene=moved)
    yield 'card-moved-empty-region-array', build(regions=('empty', 0), scene=moved)
    yield 'card-moved-null-array-capacity-1000', build(regions=('null', 1000), scene=moved)
    yield 'three-cards-moved-two-of-room', build(regions=('room', 2), scene=(
        90, 4, [(230, 160, 130, 200, 10), (40, 470, 140, 180, 100), (200, 330, 360, 220, 45)],
        'moved', (-12, 7, 4)))
    yield 'card-64-by-64', build(size=('small', 64, 64),
                                 scene=one_card(width=64, height=64))
    yield 'card-in-a-strip-4096-by-64', build(size=('strip', 4096, 64, False),
                                              scene=one_card(width=4096, height=64))
    yield 'empty-desk-72-by-56-portable', build(size=('small', 72, 56), portable=True,
                                                scene=(128, 0, [], 'noise', ()))
    # The refusals, in the header's order.
    yield 'null-result', build(record=0)
    yield 'result-a-byte-short', build(record=1, record_pick=1)
    yield 'result-of-the-locators-size', build(record=1, record_pick=3)
    yield 'options-size-field-only', build(options=('size', 0))
    yield 'options-of-bizcard-options-size', build(options=('size', 3))
    yield 'options-empty-directory', build(options=('empty',))
    for name in SPOILINGS:
        yield 'options-' + name, build(options=('spoil', name))
    yield 'options-nan-before-null-frame', build(options=('spoil', 'noise-factor-nan'),
                                                 current=(0, 1, ('packed',), False))
    yield 'null-previous-beside-a-bad-current-layout', build(
        current=(2, 0, ('packed',), False), previous=(0, 1, ('packed',), False))
    yield 'null-pixels-of-the-current', build(current=(1, 1, ('packed',), False))
    yield 'stride-one-short-of-the-previous', build(previous=(2, 1, ('short', 1), False))
    yield 'layout-before-the-size-mismatch', build(mismatch=(1, 0),
                                                   previous=(2, 0, ('packed',), False))
    yield 'sizes-differ-by-a-row', build(mismatch=(0, -1))
    yield 'sizes-differ-both-too-small', build(size=('small', 63, 64), mismatch=(1, 0))
    yield '63-columns', build(size=('small', 63, 64))
    yield '63-rows', build(size=('small', 64, 63))
    yield 'most-negative-sizes', build(size=('any', INT_MIN, INT_MIN))
    for name in CAPS:
        if name != '262145 x 64':
            yield name.replace(' ', '-').lower(), build(size=('cap', name))
    yield 'area-past-the-right-edge', build(options=('area', False),
                                            area=('in', 10, 10, 642, 400))
    yield 'area-63-wide', build(options=('area', False), area=('in', 10, 10, 73, 400))
    yield 'area-of-any-values', build(options=('area', False),
                                      area=('any', INT_MIN, -1, INT_MAX, 7))
    yield 'area-too-small-before-frame-too-small', build(
        size=('small', 63, 64), options=('area', False), area=('in', 0, 0, 10, 10))


def seeds():
    yield 'seed-card-moved-640x480', build(scene=one_card())
    yield 'seed-hand-like-card-added-800x600-dumps', build(
        options=('dumps',), size=(800, 600),
        scene=(100, 5, [(220, 300, 250, 280, 12)], 'added', (170, 600, 560, 300, 90)))
    yield 'seed-two-cards-brightness', build(size=(320, 240), scene=(
        60, 2, [(200, 100, 90, 120, 0), (230, 230, 150, 100, 33)], 'brightness', (8, 1100)))
    yield 'seed-shake-strip', build(size=('strip', 1200, 80, True),
                                    scene=one_card('shake', (-2, 1), width=80, height=1200))


if __name__ == '__main__':
    for target, made in ((sys.argv[1], regressions()), (sys.argv[2], seeds())):
        os.makedirs(target, exist_ok=True)
        for name, data in made:
            with open(os.path.join(target, name), 'wb') as out:
                out.write(data)
