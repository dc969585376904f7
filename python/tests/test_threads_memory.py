"""The calls release the GIL, and a long run of them keeps the process's memory flat."""

import gc
import os
import sys
import threading
import time

import numpy as np

import bizcard
from conftest import desk, lay_card


def test_threads_run_their_calls_at_the_same_time(samples):
    frames = [samples[n] for n in ("card", "card_again", "card_moved", "desk")]
    serial = [bizcard.presence(f).to_dict() for f in frames]
    serial_change = [bizcard.change(f, frames[0]).to_dict() for f in frames]
    windows = []  # (thread, start, end) of every call
    results = {}
    barrier = threading.Barrier(4)

    def work(thread):
        barrier.wait()
        mine = []
        for f in frames:
            start = time.perf_counter()
            presence = bizcard.presence(f)
            change = bizcard.change(f, frames[0])
            windows.append((thread, start, time.perf_counter()))
            mine.append((presence.to_dict(), change.to_dict()))
        results[thread] = mine

    # Without forced switches a thread gives up the GIL only where it releases it, so calls
    # that held it would run one after another and their windows could not overlap.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    try:
        threads = [threading.Thread(target=work, args=(t,)) for t in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        sys.setswitchinterval(interval)

    overlapping = [
        (a, b)
        for a in windows
        for b in windows
        if a[0] < b[0] and a[1] < b[2] and b[1] < a[2]
    ]
    assert overlapping, "no two threads were ever inside a call at the same time"
    for thread in range(4):
        assert results[thread] == list(zip(serial, serial_change))


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_ten_thousand_calls_do_not_grow_memory():
    rng = np.random.default_rng(3)
    # Narrow frames with several components, and one layout that is copied on every call.
    card = lay_card(desk(rng, 940, 120), rng, 300, 10, 400, 100)
    moved = np.asfortranarray(np.roll(card, 4, axis=1))
    assert bizcard.presence(card).component_count > 1

    def calls(n):
        for _ in range(n):
            bizcard.presence(moved).components
            bizcard.change(moved, card).to_dict()
            bizcard.still(card, moved)

    calls(300)
    gc.collect()
    before = resident_bytes()
    calls(10_000)
    gc.collect()
    grown = resident_bytes() - before
    # A leaked result or frame copy a call would be tens of megabytes by now.
    assert grown < 16 * 2**20, f"resident memory grew by {grown / 2**20:.1f} MiB"
