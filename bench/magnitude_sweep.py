#!/usr/bin/env python3
"""The tool against the plain exhaustive search on small instances of extreme magnitudes.

  magnitude_sweep.py [--build DIR] [--seed S] [--count K] [--timeout T] [--tool-timeout T]
                     [--runs R] [--cp] [--tsv FILE] [--fail-over-target]

Draws K instances of the `magnitude` family (generate.py), seeds S..S+K-1, which cycle through
its kinds: values within a few million of 2^31-1, sizes around 2^30 in bins near 2^31-1,
capacities of 1e9 and more nearly filled by mid-sized items, one enormous bin among small ones,
and k*x + noise for k from 1e4 to 1e9; each has 6-26 items and 1-7 bins. Each instance runs
through the tool and through binpack_literal (and the comparator with --cp), under CPU limits.

Small instances are where a clever tool can lose to the plain search: whatever it prepares
before searching is not paid back. The target is a tool CPU time of at most max(10 ms, 2 x the
plain search's); the table shows each instance's tool/plain ratio and its ratio to the target,
and the summary the worst. Outputs must be identical bytes: any difference, nonzero exit status
or tool timeout makes the exit status 1, and so does a ratio over the target with
--fail-over-target.
"""

import argparse
import os
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import compare  # noqa: E402
import generate  # noqa: E402
import measure  # noqa: E402

FLOOR = 0.010  # seconds: below this, process start-up is all there is to measure
BUDGET = 1.0  # CPU seconds a program may spend on repeated runs of one instance


def timed(cmd, runs, limit):
    """Runs `cmd` up to `runs` times while the runs so far stay within BUDGET CPU seconds.
    Returns (median CPU seconds, finished, status, output, peak KiB)."""
    results = []
    while len(results) < runs:
        run = compare.measured(cmd, limit)
        results.append(run)
        if not run.finished or run.status != 0 or sum(r.cpu for r in results) > BUDGET:
            break
    last = results[-1]
    if not last.finished:
        return limit, False, last.status, None, max(r.peak_kib for r in results)
    outputs = {r.output for r in results}
    output = results[0].output if len(outputs) == 1 else None
    return (statistics.median(r.cpu for r in results), True, last.status, output,
            max(r.peak_kib for r in results))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(generate.REPO / "build" / "bench"),
                        help="build folder holding binpack and bench/ (default build/bench)")
    parser.add_argument("--seed", type=int, default=1, help="first seed (default 1)")
    parser.add_argument("--count", type=int, default=25, help="instances (default 25)")
    parser.add_argument("--timeout", type=float, default=2,
                        help="CPU seconds for the plain search (default 2)")
    parser.add_argument("--tool-timeout", type=float, default=2,
                        help="CPU seconds for the tool (default 2)")
    parser.add_argument("--runs", type=int, default=3,
                        help="runs per program and instance, median taken (default 3)")
    parser.add_argument("--cp", action="store_true",
                        help="also run the constraint-model comparator where it was built")
    parser.add_argument("--cp-timeout", type=float, default=3,
                        help="CPU seconds for the comparator (default 3)")
    parser.add_argument("--tsv", help="also write the results as tab-separated values")
    parser.add_argument("--fail-over-target", action="store_true",
                        help="exit 1 when any tool time exceeds its target")
    parser.add_argument("--scratch", default=str(generate.REPO / "build" / "bench-scratch"),
                        help="folder for the instances (default build/bench-scratch)")
    args = parser.parse_args()
    measure.stop_on_sigterm()
    build = Path(args.build)
    tool, literal = build / "binpack", build / "bench" / "binpack_literal"
    cp = build / "bench" / "binpack_cp" if args.cp else None
    compare.LAUNCHER = build / "bench" / "run_measured"
    for program in (tool, literal, compare.LAUNCHER, *([cp] if cp else [])):
        if not os.access(program, os.X_OK):
            parser.error(f"{program} is not an executable; build the bench preset or pass --build")

    cp_head, cp_rule = (" | cp CPU", "|---:") if cp else ("", "")
    print(f"| instance | kind | bins | items | largest value | tool CPU | plain CPU{cp_head} "
          "| tool/plain | tool/target | tool peak RSS | plain peak RSS | same output |")
    print(f"|---|---|---:|---:|---:|---:|---:{cp_rule}|---:|---:|---:|---:|---|")
    failures, tsv, over = [], [], []
    worst = None  # (ratio to target, instance, what kind of bound it is)
    worst_measured = None  # (ratio, instance) over instances where both programs finished
    for seed in range(args.seed, args.seed + args.count):
        path = generate.write_instance("magnitude", seed, args.scratch)
        kind = generate.magnitude_kind(seed)
        caps, sizes = generate.read_instance_file(path)
        t_cpu, t_done, t_status, t_out, t_peak = timed([tool, path], args.runs, args.tool_timeout)
        p_cpu, p_done, p_status, p_out, p_peak = timed([literal, path], args.runs, args.timeout)
        c_cpu = c_done = c_out = None
        c_text = ""
        if cp:
            c_cpu, c_done, c_status, c_out, _ = timed([cp, path], 1, args.cp_timeout)
            if c_done and c_status == compare.CP_OUT_OF_RANGE:
                c_text, c_out, c_done = "out of range", None, None
            elif c_done and c_status != 0:
                failures.append(f"{path}: comparator exit status {c_status}")
                c_text, c_out = f"exit status {c_status}", None
            else:
                c_text = compare.fmt_seconds(c_cpu, c_done, args.cp_timeout)
            c_text = " | " + c_text
        for name, done, status, out in (("tool", t_done, t_status, t_out),
                                        ("plain search", p_done, p_status, p_out)):
            if done and status != 0:
                failures.append(f"{path}: {name} exit status {status}")
            elif done and out is None:
                failures.append(f"{path}: {name} output differs between runs")
        if not t_done:
            failures.append(f"{path}: tool timed out")
        outputs = {name: out for name, out in (("tool", t_out), ("literal", p_out), ("cp", c_out))
                   if out is not None}
        if len(outputs) < 2:
            same = "not checked"
        elif len(set(outputs.values())) == 1:
            same = "yes" if "cp" not in outputs else f"yes ({', '.join(sorted(outputs))})"
        else:
            same = "**NO** (" + ", ".join(sorted(outputs)) + ")"
            failures.append(f"{path}: outputs differ among {', '.join(sorted(outputs))}")

        # Ratio to the target max(FLOOR, 2 x plain). A plain search that ran out of time only
        # bounds the target from below, a tool that ran out of time its own time.
        target = max(FLOOR, 2 * p_cpu)
        ratio = t_cpu / target
        if t_done and p_done:
            ratio_text, bound = compare.fmt_ratio(ratio), ""
        elif t_done:
            ratio_text, bound = "<" + compare.fmt_ratio(ratio), "upper"
        elif p_done:
            ratio_text, bound = compare.fmt_ratio(ratio, bound=True), "lower"
        else:
            ratio_text, bound = "?", "unknown"
        if bound != "unknown" and (worst is None or ratio > worst[0]):
            worst = (ratio, path.name, bound)
        if not bound and (worst_measured is None or ratio > worst_measured[0]):
            worst_measured = (ratio, path.name)
        if ratio > 1 and bound in ("", "lower"):
            over.append(f"{path.name} ({ratio_text})")
        plain_ratio = ""
        if t_done and p_done:
            plain_ratio = compare.fmt_ratio(t_cpu / max(p_cpu, 1e-4))
        largest = max(max(caps), max(sizes))
        print(f"| {path.name} | {kind} | {len(caps)} | {len(sizes)} | {largest} "
              f"| {compare.fmt_seconds(t_cpu, t_done, args.tool_timeout)} "
              f"| {compare.fmt_seconds(p_cpu, p_done, args.timeout)}{c_text} | {plain_ratio} "
              f"| {ratio_text} | {t_peak / 1024:.1f} MiB | {p_peak / 1024:.1f} MiB | {same} |",
              flush=True)
        cp_tsv = None if c_done is None else (c_cpu, c_done)
        tsv.append(compare.tsv_row(kind, path.name, (t_cpu, t_done), (p_cpu, p_done), cp_tsv,
                                   t_peak / 1024, same.replace("*", "")))

    if args.tsv:
        Path(args.tsv).write_text(compare.TSV_HEADER + "".join(tsv))
    print()
    if worst:
        qualifier = {"": "", "upper": " (at most: the plain search ran out of time)",
                     "lower": " (at least: the tool ran out of time)"}[worst[2]]
        print(f"Worst tool time against the target max({FLOOR * 1000:.0f} ms, 2 x plain): "
              f"{worst[0]:.2f} x target on {worst[1]}{qualifier}.")
    if worst_measured:
        print(f"Worst where both finished: {worst_measured[0]:.2f} x target on "
              f"{worst_measured[1]}.")
    print(f"Over the target: {', '.join(over) if over else 'none'}.")
    if args.fail_over_target and over:
        failures.append(f"{len(over)} instances over the target")
    for failure in failures:
        print(f"FAILED: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
