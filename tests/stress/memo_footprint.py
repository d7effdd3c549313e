#!/usr/bin/env python3
"""Peak memory of the tool on instances built to fill the search's failure memo.

Every capacity is 2 more than a multiple of 4 and every size a multiple of 4, so each bin is
left with at least 2 units of room whatever goes into it; the sizes add up to only 8 less than
the capacities, so no placement of all items exists. None of the cheap bounds sees this, and with
distinct capacities and distinct sizes the search meets a great many distinct failing states
before it has proved it, each one worth remembering. Left alone it runs for a very long time, so
each run is stopped after a fixed number of seconds; by then the memo has reached its budget.

Usage: memo_footprint.py BINPACK [--seconds S] [--limit-mib M]
Prints the peak resident set size of each run; with --limit-mib, fails if any run went above it.
"""
import argparse
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

# (bins, items): key lengths 4, 6, 8 and 12 rooms; 4 and 12 make a table that just fits the
# budget, the worst case for the memo's footprint.
SHAPES = [(4, 24), (6, 30), (8, 36), (12, 48)]


def instance(bins, items, seed):
    rng = random.Random(seed)
    capacities = set()
    while len(capacities) < bins:
        capacities.add(4 * rng.randint(200_000, 300_000) + 2)
    capacities = sorted(capacities, reverse=True)
    total = sum(capacities) - 8
    mean = total // items
    while True:
        sizes = set()
        while len(sizes) < items - 1:
            sizes.add(4 * rng.randint(mean * 6 // 40, mean * 14 // 40))
        last = total - sum(sizes)
        if 0 < last <= capacities[0] and last not in sizes:
            sizes = sorted(sizes) + [last]
            rng.shuffle(sizes)
            return f"{bins} {' '.join(map(str, capacities))} {items} {' '.join(map(str, sizes))}\n"


def peak_rss_kib(tool, path, seconds):
    """Runs the tool on `path` for at most `seconds`; returns (peak RSS in KiB, finished)."""
    process = subprocess.Popen([tool, path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + seconds
    finished = True
    while True:
        pid, _, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() >= deadline:
            finished = False
            os.kill(process.pid, signal.SIGKILL)
            _, _, usage = os.wait4(process.pid, 0)
            break
        time.sleep(0.05)
    process.returncode = 0  # already reaped above
    return usage.ru_maxrss, finished


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tool")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--limit-mib", type=float)
    args = parser.parse_args()
    worst = 0
    with tempfile.TemporaryDirectory() as scratch:
        for bins, items in SHAPES:
            path = os.path.join(scratch, f"memo_{bins}x{items}.txt")
            with open(path, "w") as out:
                out.write(instance(bins, items, seed=bins))
            kib, finished = peak_rss_kib(args.tool, path, args.seconds)
            worst = max(worst, kib)
            state = "finished" if finished else f"stopped after {args.seconds:g} s"
            print(f"{bins:2} bins, {items} items: peak RSS {kib / 1024:.1f} MiB ({state})")
    if args.limit_mib is not None and worst > args.limit_mib * 1024:
        print(f"peak RSS {worst / 1024:.1f} MiB is above the limit of {args.limit_mib:g} MiB")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
