"""The calls release the GIL, and a long run of them keeps the process's memory flat."""

import gc
import os
import sys
import threading
import time

import numpy as np

import bizcard
from conftest import desk, lay_card


def test_threads_get_the_answers_of_serial_calls(samples):
    frames = [samples[n] for n in ("card", "card_again", "card_moved", "desk")]
    serial = [bizcard.presence(f).to_dict() for f in frames]
    serial_change = [bizcard.change(f, frames[0]).to_dict() for f in frames]
    results = {}
    barrier = threading.Barrier(4)

    def work(thread):
        barrier.wait()
        results[thread] = [
            (bizcard.presence(f).to_dict(), bizcard.change(f, frames[0]).to_dict())
            for f in frames
        ]

    threads = [threading.Thread(target=work, args=(t,)) for t in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for thread in range(4):
        assert results[thread] == list(zip(serial, serial_change))


def test_python_runs_while_a_call_is_inside_the_library(samples):
    # A large frame, so that each call lasts some milliseconds.
    frame = np.ascontiguousarray(np.tile(samples["card"], (2, 3)))
    window = []

    def work():
        start = time.perf_counter()
        for _ in range(10):
            bizcard.presence(frame)
            bizcard.change(frame, frame)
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
