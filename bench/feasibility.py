#!/usr/bin/env python3
"""The first attempt's feasibility questions put to the MIP comparator (binpack_mip, on CBC).

  feasibility.py [options] PATH...          files, or folders of *.txt
  feasibility.py [options] --family NAME    generated instances (--seed, --count)

A failed first attempt yields f, the length of the longest prefix of the items, largest first,
that can be placed at all. First fit in that order places some prefix, so f is at least that
long, and no prefix holding more size than the bins' room fits, so f is at most the longest
prefix whose total fits. Per instance this asks the comparator about that longest prefix, then
about shorter ones, down to the first it places (or the one first fit places, or --questions
asked), each with --seconds of CPU, and prints one row per question: the answer, its time and how
it was checked (see mip_main.cpp); with --exact-up-to, also against an exact search. Then, per instance, whether f was decided: a verified packing
of some prefix and an infeasibility one item longer (or no longer prefix left to ask).

An answer shown wrong (a packing that is not one, an infeasibility that best fit refutes), or
answers that contradict each other (a longer prefix placed after a shorter one was called
infeasible), makes the exit status 1. A question on which CBC crashed (Debian's CLP keeps its
assertions, and one has been seen to fail) is shown as such, and listed, but is no failure.
"""

import argparse
import functools
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import compare  # noqa: E402
import generate  # noqa: E402
import measure  # noqa: E402


def first_fit_length(caps, order):
    """How many items of `order` first fit places (each into the lowest bin with room) before
    the first it cannot place."""
    room = list(caps)
    for placed, s in enumerate(order):
        b = next((b for b, r in enumerate(room) if r >= s), None)
        if b is None:
            return placed
        room[b] -= s
    return len(order)


def total_fit_length(caps, order):
    """The longest prefix of `order` whose total size is no more than the bins' total room."""
    room, total = sum(caps), 0
    for length, s in enumerate(order):
        total += s
        if total > room:
            return length
    return len(order)


def exact_fits(caps, order, length):
    """Whether the first `length` items of `order` can all be placed: a plain search over bins
    of distinct room, remembering the rooms left, for instances of a dozen items or so."""
    @functools.lru_cache(maxsize=None)
    def place(i, rooms):
        if i == length:
            return True
        s = order[i]
        for j, r in enumerate(rooms):
            if r >= s and (j == 0 or rooms[j - 1] != r):
                if place(i + 1, tuple(sorted(rooms[:j] + (r - s,) + rooms[j + 1:]))):
                    return True
        return False
    return place(0, tuple(sorted(caps)))


def ask(args, path, length):
    """(answer, CPU seconds, check) of the comparator on one prefix length: the seconds of the
    answer itself, building the model included and checking it not."""
    cmd = [args.mip, "--seconds", f"{args.seconds:g}"]
    if args.arc_flow:
        cmd.append("--arc-flow")
    if args.no_preprocess:
        cmd.append("--no-preprocess")
    # CBC's limit covers its search; building the model and checking a claim come on top.
    run = measure.run_once(args.launcher, [*cmd, str(path), str(length)], 2 * args.seconds + 10)
    if not run.finished:
        return "unknown", run.cpu, "killed at the CPU limit"
    fields = run.output.split()
    if run.status < 0:
        return f"crashed (signal {-run.status})", run.cpu, "-"
    if run.status not in (0, 4) or len(fields) != 4:
        return f"exit status {run.status}", run.cpu, "-"
    return fields[1].decode(), float(fields[2]), fields[3].decode()


def questions(args, path):
    """Prints the rows of one instance and says whether f was decided, None when first fit
    decides it alone; failures are appended to args.failures."""
    caps, sizes = generate.read_instance_file(path)
    order = sorted(sizes, reverse=True)
    low, high = first_fit_length(caps, order), total_fit_length(caps, order)
    head = f"| {path.name} | {len(caps)} | {len(sizes)} | {low} | {high} "
    if low == len(order):
        print(head + "| - | everything fits by first fit | | |")
        return None
    if low == high:
        print(head + "| - | first fit reaches the longest prefix whose total fits | | |")
        return None
    answers = {}
    k = high
    while k > low and len(answers) < args.questions:
        answer, cpu, check = ask(args, path, k)
        answers[k] = (answer, check)
        print(head + f"| {k} | {answer} | {compare.fmt_seconds(cpu)} | {check} |", flush=True)
        head = "| | | | | "
        if check.startswith("wrong") or answer.startswith("exit"):
            args.failures.append(f"{path}: prefix {k}: {answer} ({check})")
        if answer.startswith("crashed"):
            args.crashes.append(f"{path}: prefix {k}: {answer}")
        if answer in ("fits", "infeasible") and len(sizes) <= args.exact_up_to and (
                exact_fits(caps, order, k) != (answer == "fits")):
            args.failures.append(f"{path}: prefix {k}: {answer}, the exact search disagrees")
        if answer == "fits":
            break
        k -= 1
    placed = [k for k, (a, c) in answers.items() if a == "fits" and c == "verified"]
    refuted = [k for k, (a, _) in answers.items() if a == "infeasible"]
    if placed and refuted and min(refuted) < max(placed):
        args.failures.append(f"{path}: prefix {max(placed)} placed, {min(refuted)} infeasible")
    f = max(placed + [low])  # first fit places a prefix of its own
    return f == high or f + 1 in refuted


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("paths", nargs="*", help="instance files or folders")
    parser.add_argument("--family", choices=generate.ALL_FAMILIES, help="generate and ask")
    parser.add_argument("--seed", type=int, default=1, help="--family: first seed")
    parser.add_argument("--count", type=int, default=1, help="--family: instances")
    parser.add_argument("--build", default=str(generate.REPO / "build" / "bench"),
                        help="build folder holding bench/binpack_mip (default build/bench)")
    parser.add_argument("--mip", help="the comparator (default BUILD/bench/binpack_mip)")
    parser.add_argument("--seconds", type=float, default=10,
                        help="CPU seconds CBC may take per question (default 10)")
    parser.add_argument("--questions", type=int, default=4,
                        help="questions per instance at most (default 4)")
    parser.add_argument("--exact-up-to", type=int, default=0,
                        help="check every answer against an exact search on instances of at "
                        "most this many items (default 0: none)")
    parser.add_argument("--arc-flow", action="store_true", help="the arc-flow model")
    parser.add_argument("--no-preprocess", action="store_true", help="CBC's preprocessing off")
    parser.add_argument("--scratch", default=str(generate.REPO / "build" / "bench-scratch"),
                        help="folder for generated instances (default build/bench-scratch)")
    args = parser.parse_args()
    measure.stop_on_sigterm()
    build = Path(args.build)
    args.mip = args.mip or str(build / "bench" / "binpack_mip")
    args.launcher = build / "bench" / "run_measured"
    for program in (args.mip, args.launcher):
        if not os.access(program, os.X_OK):
            parser.error(f"{program} is not an executable; build with -DBINPACK_BUILD_BENCH=ON "
                         "where CBC is installed (coinor-libcbc-dev), or pass --build")
    files = compare.instance_files(args.paths)
    if args.family:
        files = [generate.write_instance(args.family, s, args.scratch)
                 for s in generate.family_seeds(args.family, args.seed, args.count)]
    if not files:
        parser.error("no instances given")
    args.failures, args.crashes = [], []
    model = "arc flow" if args.arc_flow else "compact"
    print(f"| instance | bins | items | first fit places | total fits up to | prefix asked "
          f"| CBC, {model} | CPU (limit {args.seconds:g} s) | check |")
    print("|---|---:|---:|---:|---:|---:|---|---:|---|")
    outcomes = [questions(args, path) for path in files]
    asked = [o for o in outcomes if o is not None]
    print(f"\nf decided on {sum(asked)} of the {len(asked)} instances asked about "
          f"({len(outcomes) - len(asked)} more decided by first fit alone).")
    for crash in args.crashes:
        print(f"CRASHED: {crash}", file=sys.stderr)
    for failure in args.failures:
        print(f"FAILED: {failure}", file=sys.stderr)
    return 1 if args.failures else 0


if __name__ == "__main__":
    sys.exit(main())
