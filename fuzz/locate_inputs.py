#!/usr/bin/env python3
"""Writes the named inputs of fuzz/regressions/locate and the seeds of fuzz/corpus/locate.

    fuzz/locate_inputs.py fuzz/regressions/locate fuzz/corpus/locate

Each input is built from the choices locate_fuzz.cpp draws, in the order it draws them, the
way FuzzedDataProvider reads them (analysis_api_inputs.Input: integers from the end of the
data, byte runs from the front). A change to the order or the ranges of the harness's draws
must be made here too, and the inputs written again.
"""
import os
import sys

from analysis_api_inputs import INT_MAX, INT_MIN, PTRDIFF_MAX, Input, layout

# DrawSize's table of sizes at and past the caps, by what the harness calls them.
CAPS = {'width 262146': 1, 'height 65537': 3, '16384 x 16385': 5, '262145 x 1025': 7,
        '4097 x 65536': 9, 'width INT_MAX': 10, 'height INT_MAX': 11}
# SpoilOptions' fields out of bounds, in its order.
SPOILINGS = ['min-area-0', 'min-area-above-max', 'max-area-above-1', 'min-proportion-below-1',
             'min-proportion-above-max', 'min-score-negative', 'min-score-above-1',
             'min-area-nan', 'max-area-nan', 'min-proportion-nan', 'max-proportion-nan',
             'min-score-nan']
# DrawCards' proportions, in its order.
PROPORTIONS = {'card': 0, '85x55': 1, '89x51': 2, '91x55': 3, 'square': 4, 'a-series': 5,
               'phone': 6}


def frame_size(x, size):
    kind = size[0]
    if kind == 'small':  # 56..72 a side
        x.int(0, 0, 15), x.int(size[1], 56, 72), x.int(size[2], 56, 72)
    elif kind == 'any':
        x.int(1, 0, 15), x.any_int(size[1]), x.any_int(size[2])
    elif kind == 'cap':
        x.int(2, 0, 15), x.size(CAPS[size[1]], 0, 11)
    elif kind == 'strip':
        x.int(3, 0, 15), x.int(size[1], 64, 4096), x.int(size[2], 64, 96), x.bool(size[3])
    else:
        x.int(4, 0, 15), x.int(size[0], 64, 800), x.int(size[1], 64, 600)


def frame_dims(size):
    if size[0] in ('small', 'any'):
        return size[1], size[2]
    if size[0] == 'strip':
        return (size[2], size[1]) if size[3] else (size[1], size[2])
    return size


def build(record=15, record_pick=None, cards=('room', 16), options=('default',), refuse=0,
          portable=False, size=(640, 480), null=2, step=1, pitch=('packed',), bottom_up=False,
          scene=None, content=None):
    """options: ('none',), ('default',), ('dumps',), ('size', pick), ('empty',),
    ('spoil', name), or ('bounds', min area, max area, min proportion, max proportion,
    min score, dumps) in thousandths; scene: (desk, noise, [(level, cx, cy, long side,
    degrees, proportion)]) for the drawn cards, content: (mode, ground, pattern) for the
    patterns of fuzz_support; neither for a refused frame."""
    x = Input()
    x.int(record, 0, 15)
    if record == 1:
        x.size(record_pick, 0, 4)
    x.byte(0x33)  # what the record is filled with
    kind, capacity = cards
    if kind == 'null':
        x.int(0, 0, 7), x.size(capacity, 0, 1000)
    elif kind == 'empty':
        x.int(1, 0, 7)
    else:
        x.int(2, 0, 7), x.size(capacity, 1, 20)
    what = options[0]
    if what == 'none':
        x.int(0, 0, 15)
    elif what == 'size':
        x.int(4, 0, 15), x.size(options[1], 0, 3)
    elif what == 'empty':
        x.int(5, 0, 15)
    elif what == 'spoil':
        x.int(6, 0, 15), x.int(SPOILINGS.index(options[1]), 0, 11)
    elif what == 'bounds':
        area_lo, area_hi, prop_lo, prop_hi, score, dumps = options[1:]
        x.int(7, 0, 15)
        x.int(area_lo, 1, 1000), x.int(area_hi, area_lo, 1000)
        x.int(prop_lo, 1000, 2500), x.int(prop_hi, prop_lo, 4000)
        x.int(score, 0, 1000), x.bool(dumps)
    elif what == 'dumps':
        x.int(13, 0, 15)
    else:
        x.int(10, 0, 15)
    if refuse:
        x.int(0, 0, 7), x.int64(refuse, 1, 8)
    else:
        x.int(1, 0, 7)
    x.bool(portable)
    frame_size(x, size)
    width, height = frame_dims(size)
    x.int(null, 0, 31)
    layout(x, width, step, pitch, bottom_up)
    if scene is not None:
        desk, noise, shapes = scene
        x.bool(True), x.byte(desk), x.int(noise, 0, 12), x.int(len(shapes), 1, 3)
        for level, cx, cy, long_side, degrees, proportion in shapes:
            x.byte(level)
            x.int(cx, -(width // 4), width + width // 4)
            x.int(cy, -(height // 4), height + height // 4)
            x.int(long_side, 8, max(width, height))
            x.int(degrees, 0, 359), x.size(PROPORTIONS[proportion], 0, 6)
        x.byte(0x4b)  # the noise between the pixels
    elif content is not None:
        mode, ground, pattern = content
        x.bool(False), x.int(mode, 0, 3), x.byte(ground)
        # A pattern shorter than 4096 bytes takes every byte left: the noise byte is 0.
        x.front = pattern
    return x.data()


def one_card(width, height, degrees=30, long_share=0.45, proportion='card', cx=None, level=215):
    cx = width // 2 if cx is None else cx
    return (60, 3, [(level, cx, height // 2, int(long_share * width), degrees, proportion)])


def regressions():
    card = one_card(640, 480)
    yield 'card-packed-dumps', build(options=('dumps',), scene=card)
    yield 'card-yuyv-bottom-up-dumps', build(options=('dumps',), step=2, bottom_up=True,
                                             scene=card)
    yield 'card-step-3-padded-portable', build(step=3, pitch=('pad', 37), portable=True,
                                               scene=card)
    yield 'card-step-4-padded-bottom-up', build(step=4, pitch=('big pad', 4096), bottom_up=True,
                                                scene=card)
    for n in (1, 2):
        yield 'card-refuse-request-%d-dumps' % n, build(options=('dumps',), refuse=n, step=2,
                                                        scene=card)
    yield 'card-one-card-of-room', build(cards=('room', 1), scene=card)
    yield 'card-empty-card-array', build(cards=('empty', 0), scene=card)
    yield 'card-null-card-array-capacity-1000', build(cards=('null', 1000), scene=card)
    yield 'two-cards-one-of-room', build(cards=('room', 1), scene=(
        60, 3, [(215, 170, 150, 240, 20, 'card'), (200, 470, 330, 220, 160, '89x51')]))
    yield 'card-cut-by-the-right-edge-dumps', build(options=('dumps',), scene=one_card(
        640, 480, degrees=10, cx=600))
    yield 'dark-card-on-a-light-desk', build(scene=(200, 4, [(40, 320, 240, 300, 75, '85x55')]))
    yield 'square-no-card', build(scene=one_card(640, 480, proportion='square'))
    yield 'phone-no-card', build(scene=one_card(640, 480, proportion='phone'))
    yield 'card-every-share-and-proportion', build(
        options=('bounds', 1, 1000, 1000, 4000, 0, True), scene=card)
    yield 'card-equal-bounds-score-1', build(
        options=('bounds', 170, 170, 1586, 1586, 1000, False), scene=card)
    yield 'card-64-by-64', build(size=('small', 64, 64), scene=one_card(64, 64))
    yield 'card-in-a-strip-4096-by-64', build(size=('strip', 4096, 64, False),
                                              scene=one_card(4096, 64, long_share=0.02))
    yield 'uniform-64-by-64', build(size=('small', 64, 64), content=(0, 128, b''))
    # The refusals, in the header's order.
    yield 'null-result', build(record=0)
    yield 'result-a-byte-short', build(record=1, record_pick=1)
    yield 'result-of-the-presence-size', build(record=1, record_pick=4)
    yield 'options-size-field-only', build(options=('size', 0))
    yield 'options-of-the-other-options-size', build(options=('size', 3))
    yield 'options-empty-directory', build(options=('empty',))
    for name in SPOILINGS:
        yield 'options-' + name, build(options=('spoil', name))
    yield 'options-nan-before-null-frame', build(options=('spoil', 'min-score-nan'), null=0)
    yield 'null-descriptor', build(null=0)
    yield 'null-pixels-63-rows-step-0', build(size=('small', 64, 63), null=1, step=0)
    yield 'step-0-63-rows-layout-first', build(size=('small', 64, 63), step=0)
    yield 'stride-one-short', build(pitch=('short', 1))
    yield 'stride-int64-min', build(pitch=('any', -2**63))
    yield 'extent-past-ptrdiff-max', build(pitch=('huge', PTRDIFF_MAX))
    yield '63-rows', build(size=('small', 64, 63))
    yield '63-columns', build(size=('small', 63, 64))
    yield 'most-negative-sizes', build(size=('any', INT_MIN, INT_MIN))
    yield 'width-int-max-height-0', build(size=('any', INT_MAX, 0))
    for name in CAPS:
        yield name.replace(' ', '-').lower(), build(size=('cap', name))


def seeds():
    yield 'seed-card-640x480', build(scene=one_card(640, 480))
    yield 'seed-card-turned-800x600-dumps', build(options=('dumps',), size=(800, 600),
                                                  scene=one_card(800, 600, degrees=112))
    yield 'seed-three-cards', build(size=(800, 600), scene=(90, 6, [
        (230, 200, 180, 260, 5, 'card'), (220, 560, 200, 230, 300, '91x55'),
        (235, 400, 450, 250, 45, '85x55')]))
    yield 'seed-pattern-blocks', build(size=(320, 240), content=(1, 20, bytes(range(0, 256, 7))))
    yield 'seed-pattern-rectangles', build(size=(400, 300), content=(
        2, 50, bytes([40, 40, 150, 100, 220, 150, 120, 60, 90, 180])))


if __name__ == '__main__':
    for target, made in ((sys.argv[1], regressions()), (sys.argv[2], seeds())):
        os.makedirs(target, exist_ok=True)
        for name, data in made:
            with open(os.path.join(target, name), 'wb') as out:
                out.write(data)
