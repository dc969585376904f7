"""The calls release the GIL, a long run of them keeps the process's memory flat, and a
frame the library refuses is never copied."""

import ctypes
import gc
import os
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest

import bizcard
from bizcard import _core
from conftest import desk, lay_card


def test_threads_get_the_answers_of_serial_calls(samples):
    frames = [samples[n] for n in ("card", "card_again", "card_moved", "desk")]
    serial = [bizcard.presence(f).to_dict() for f in frames]
    serial_change = [bizcard.change(f, frames[0]).to_dict() for f in frames]
    serial_locate = [bizcard.locate(f) for f in frames]
    results = {}
    barrier = threading.Barrier(4)

    def work(thread):
        barrier.wait()
        results[thread] = [
            (bizcard.presence(f).to_dict(), bizcard.change(f, frames[0]).to_dict(),
             bizcard.locate(f))
            for f in frames
        ]

    threads = [threading.Thread(target=work, args=(t,)) for t in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for thread in range(4):
        assert results[thread] == list(zip(serial, serial_change, serial_locate))


def analyses(frame):
    bizcard.presence(frame)
    bizcard.change(frame, frame)


def locate(frame):
    bizcard.locate(frame)


def motion(frame):
    bizcard.motion(frame, frame)


def trigger(frame, shared=bizcard.Trigger(), clock=iter(range(0, 10**9, 100))):
    shared.feed(frame, next(clock))


@pytest.mark.parametrize("call", [analyses, pytest.param(locate, marks=pytest.mark.needs_locator),
                                  pytest.param(motion, marks=pytest.mark.needs_motion), trigger],
                         ids=["presence and change", "locate", "motion", "trigger"])
def test_python_runs_while_a_call_is_inside_the_library(samples, call):
    # A large frame, so that each call lasts some milliseconds.
    frame = np.ascontiguousarray(np.tile(samples["card"], (2, 3)))
    window = []

    def work():
        start = time.perf_counter()
        for _ in range(10):
            call(frame)
        window.extend((start, time.perf_counter()))

    # Without forced switches the worker gives the interpreter up only where a call
    # releases it: were the GIL held, this thread could not run until the worker is done.
    # That holds on one core as on many, whatever else the machine is doing.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    stamps = []
    try:
        worker = threading.Thread(target=work)
        worker.start()
        while worker.is_alive():
            time.sleep(0)  # hands the interpreter to the worker, and waits to get it back
            stamps.append(time.perf_counter())
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    start, end = window
    inside = [s for s in stamps if start < s < end]
    assert inside, "this thread never ran while the worker's calls were in progress"


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_ten_thousand_calls_do_not_grow_memory():
    rng = np.random.default_rng(3)
    # Narrow frames with several components, and one layout that is copied on every call.
    card = lay_card(desk(rng, 940, 120), rng, 300, 10, 400, 100)
    moved = np.asfortranarray(np.roll(card, 4, axis=1))
    assert bizcard.presence(card).component_count > 1

    trigger = bizcard.Trigger()
    times = iter(range(0, 10**9, 100))

    def calls(n):
        for i in range(n):
            bizcard.presence(moved).components
            bizcard.change(moved, card).to_dict()
            bizcard.still(card, moved)
            bizcard.locate(moved).to_dict()
            bizcard.motion(moved, card).to_dict()
            trigger.feed(moved if i % 2 else card, next(times)).to_dict()
            # A trigger of its own: its first buffer, grown for the frame, both given up.
            bizcard.Trigger().feed(card, 0)

    calls(300)
    gc.collect()
    before = resident_bytes()
    calls(10_000)
    gc.collect()
    grown = resident_bytes() - before
    # A leaked result or frame copy a call would be tens of megabytes by now.
    assert grown < 16 * 2**20, f"resident memory grew by {grown / 2**20:.1f} MiB"


# A sanitizer's runtime reserves terabytes of address space: no address-space limit fits it.
SANITIZER_ENTRIES = ("__asan_init", "__tsan_init", "__msan_init", "__hwasan_init")
# Room for the interpreter, numpy and the package, and far less than any copy below.
ADDRESS_SPACE_LIMIT = 2 << 30


def sanitized():
    extension = ctypes.CDLL(_core.__file__)
    return any(hasattr(extension, name) for name in SANITIZER_ENTRIES)


def test_refused_sizes_are_answered_from_the_shape_alone():
    if sanitized():
        pytest.skip("the extension is built with a sanitizer; an address-space limit cannot hold")
    # Broadcasts cost nothing to make and gigabytes to copy: under the limit, a copy fails.
    # The sizes are checked first, so the refused ones are answered without one, and a copy
    # that cannot be had is numpy's MemoryError.
    script = textwrap.dedent(f"""
        import resource
        resource.setrlimit(resource.RLIMIT_AS, ({ADDRESS_SPACE_LIMIT}, {ADDRESS_SPACE_LIMIT}))
        import numpy as np
        import bizcard

        def big(height, width):
            return np.broadcast_to(np.uint8(9), (height, width))

        for height, width in [(937, 10**7), (938, 2**31 - 1)]:
            frame = big(height, width)
            print(bizcard.presence(frame).status, bizcard.change(frame, frame).status,
                  bizcard.still(frame, big(height, width)).status)
        # The locator's own sizes: too small, too tall, too many pixels.
        for height, width in [(63, 2**31 - 1), (2**31 - 1, 63), (65537, 10**5),
                              (30000, 10**5)]:
            print(bizcard.locate(big(height, width)).status)
        try:
            bizcard.change(big(937, 10**7), big(937, 10**7 - 1))
        except ValueError as e:
            print("ValueError", str(e).split(", got ")[0])
        try:
            bizcard.presence(big(10**5, 200000))
        except MemoryError:
            print("MemoryError")
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=120, env=dict(os.environ, OPENBLAS_NUM_THREADS="1"))
    assert done.stderr == ""
    assert done.stdout.splitlines() == [
        "TOO_SHORT TOO_SHORT TOO_SHORT",
        "TOO_WIDE TOO_WIDE TOO_WIDE",
        "FRAME_TOO_SMALL",
        "FRAME_TOO_SMALL",
        "FRAME_TOO_LARGE",
        "FRAME_TOO_LARGE",
        "ValueError current and previous must have the same shape",
        "MemoryError",
    ]
