#!/usr/bin/env python3
"""Times the tool against the reference search and checks that both print the same bytes.

  compare.py [options] PATH...            files, or folders of *.txt: one table row per instance
  compare.py [options] --family NAME      generates instances of a family into the scratch folder
                                          (--seed, --count) and compares on them
  compare.py [options] --million [FILE]   the tool against read_sum on a million-item instance
                                          (million_fit seed 1 unless FILE is given), with the
                                          peak-memory check
  compare.py [options] --published [DIR]  the tool and the comparator over
                                          DIR/*/{fit,short}/*.txt with a per-instance timeout
                                          (default bench/instances/published)
  compare.py [options] --scaled           the committed hard instances scaled to the top of the
                                          32-bit range, against their unscaled assignment
  compare.py [options] --smoke            a quick byte-for-byte check on small instances; exits
                                          nonzero on any difference

The constraint-model comparator (binpack_cp, built when Gecode is installed) runs beside the tool
and the reference wherever it was built, unless --no-cp. Any difference among the outputs of the
programs that finished, or with an assignment recorded beside the instance (<name>.expected), is
reported on standard error and makes the exit status 1. Times are wall-clock and CPU seconds,
limits CPU seconds; peak memory is the program's maximum resident set. --tsv FILE also writes
one line per instance (class, instance, CPU seconds of tool, literal and comparator, ...) for
plotting.

Where the reference cannot finish (its ordering alone is quadratic), the expected assignment is
still known when first fit in the reference's order never fails: the search then takes the first
bin with room at every step and never backtracks. That model stands in for it and is marked so.
"""

import argparse
import heapq
import os
import re
import statistics
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import generate  # noqa: E402
import measure  # noqa: E402

REPO = generate.REPO
MIB = 1 << 20
LAUNCHER = None  # run_measured of the build in use


def measured(cmd, limit):
    return measure.run_once(LAUNCHER, cmd, limit)


def run_median(cmd, runs, limit):
    """Runs `cmd` up to `runs` times, stopping at the first run that does not finish. Returns the
    runs and whether they all finished with the same status and output."""
    results = []
    for _ in range(runs):
        results.append(measured(cmd, limit))
        if not results[-1].finished:
            return results, False
    first = results[0]
    agree = all(r.output == first.output and r.status == first.status for r in results)
    return results, agree


def median_of(results, field):
    return statistics.median(getattr(r, field) for r in results)


# --- The first-fit model ----------------------------------------------------------------------


def selection_order(sizes):
    """The (size, input index) order the reference's selection sort leaves: at each position i,
    the lowest position at or after i holding the largest size is exchanged into i. Computed with
    a lazily cleaned min-heap of positions per size instead of the quadratic scan."""
    size = list(sizes)
    origin = list(range(len(size)))
    heaps = {}
    for p, s in enumerate(size):
        heaps.setdefault(s, []).append(p)  # increasing positions: already a heap
    left = {s: len(h) for s, h in heaps.items()}  # positions at or after i holding s
    distinct = sorted(heaps, reverse=True)
    k = 0
    for i in range(len(size)):
        while left[distinct[k]] == 0:
            k += 1
        best = distinct[k]
        heap = heaps[best]
        while heap[0] < i or size[heap[0]] != best:
            heapq.heappop(heap)
        m = heap[0]
        if m != i:
            moved = size[i]
            size[i], size[m] = best, moved
            origin[i], origin[m] = origin[m], origin[i]
            heapq.heappush(heaps[moved], m)
        left[best] -= 1
    return size, origin


def first_fit_model(caps, sizes):
    """The reference's assignment text if first fit in its order places every item, else None."""
    if not sizes:
        return None
    order, origin = selection_order(sizes)
    leaves = 1
    while leaves < len(caps):
        leaves *= 2
    tree = [0] * (2 * leaves)  # maximum room over each subtree of bins
    tree[leaves:leaves + len(caps)] = caps
    for node in range(leaves - 1, 0, -1):
        tree[node] = max(tree[2 * node], tree[2 * node + 1])
    bins = [0] * len(sizes)
    for position, s in enumerate(order):
        if tree[1] < s:
            return None  # the search would backtrack here
        node = 1
        while node < leaves:
            node = 2 * node if tree[2 * node] >= s else 2 * node + 1
        bins[origin[position]] = node - leaves
        tree[node] -= s
        node //= 2
        while node:
            tree[node] = max(tree[2 * node], tree[2 * node + 1])
            node //= 2
    return "".join(f"{b} " for b in bins).encode()


# --- Modes ------------------------------------------------------------------------------------


def fmt_ratio(ratio, bound=False):
    """A ratio of times: whole numbers from 10 on, two significant digits below."""
    text = f"{ratio:.0f}" if ratio >= 10 else f"{ratio:.2g}"
    return (">" if bound else "") + text + "x"


def fmt_seconds(seconds, finished=True, limit=0):
    if not finished:
        return f">{limit:g} s"
    return f"{seconds:.3f} s" if seconds < 10 else f"{seconds:.1f} s"


def recorded_literal(path):
    """(wall, cpu, assignment) kept beside a hunted instance, or None."""
    expected = path.with_suffix(".expected")
    index = path.parent / "index.tsv"
    if not expected.exists() or not index.exists():
        return None
    for line in index.read_text().splitlines()[1:]:
        fields = line.split("\t")
        if fields[0] == path.name:
            return float(fields[-2]), float(fields[-1]), expected.read_bytes()
    return None


def natural(path):
    """Sort key that puts hard_small_9 before hard_small_10."""
    return [int(part) if part.isdigit() else part for part in re.split(r"(\d+)", path.name)]


def instance_files(paths):
    files = []
    for p in map(Path, paths):
        files.extend(sorted(p.glob("*.txt"), key=natural) if p.is_dir() else [p])
    return files


def literal_run(args, path):
    """(wall, cpu, finished, output, note) of the reference on `path`."""
    recorded = recorded_literal(path) if args.recorded else None
    if recorded:
        return (*recorded[:2], True, recorded[2], " (recorded)")
    if args.timeout <= 0:
        return 0.0, 0.0, False, None, ""
    run = measured([args.literal, str(path)], args.timeout)
    if run.finished and run.status != 0:
        return run.seconds, run.cpu, False, None, f" (exit status {run.status})"
    return run.seconds, run.cpu, run.finished, run.output if run.finished else None, ""


# Exit status of binpack_cp when the instance's numbers exceed its model's exact arithmetic.
CP_OUT_OF_RANGE = 3


def cp_run(args, path, limit):
    """(run, note) of the constraint-model comparator on `path`; run is None when the comparator
    was not run or gave no answer, and note then says why ("" when it is not in use)."""
    if not args.cp:
        return None, ""
    run = measured([args.cp, str(path)], limit)
    if not run.finished:
        return None, "timeout"
    if run.status == CP_OUT_OF_RANGE:
        return None, "out of range"
    if run.status != 0:
        return None, f"exit status {run.status}"
    return run, ""


def instance_class(path):
    """The family an instance belongs to, for grouping: its name without a trailing _<number>,
    or the name of its folder."""
    match = re.fullmatch(r"(.+?)_\d+", path.stem)
    return match.group(1) if match else path.parent.name


TSV_HEADER = ("class\tinstance\ttool_s\tliteral_s\tcp_s\ttool_done\tliteral_done\tcp_done"
              "\ttool_peak_mib\tsame\n")


def tsv_row(klass, name, tool, literal, cp, peak_mib, same):
    """One line of the TSV: tool, literal and cp are (cpu seconds, finished) or None when not
    run; a run that did not finish shows its limit as its time and 0 as done."""
    def cells(run):
        return ("", "") if run is None else (f"{run[0]:.4f}", "1" if run[1] else "0")
    t, l, c = cells(tool), cells(literal), cells(cp)
    peak = "" if peak_mib is None else f"{peak_mib:.1f}"
    return f"{klass}\t{name}\t{t[0]}\t{l[0]}\t{c[0]}\t{t[1]}\t{l[1]}\t{c[1]}\t{peak}\t{same}\n"


def write_tsv(args, lines):
    if args.tsv:
        Path(args.tsv).write_text(TSV_HEADER + "".join(lines))
        print(f"\nTSV written to {args.tsv}", file=sys.stderr)


def agreement(outputs):
    """When all the outputs ({name: bytes}) are identical: "yes" if the tool was checked against
    the literal search alone, else "yes (a, b, ...)" naming what it was checked against. None
    when they differ."""
    if len(set(outputs.values())) != 1:
        return None
    others = [name for name in ("literal", "cp", "recorded", "first-fit model") if name in outputs]
    return "yes" if others == ["literal"] else f"yes ({', '.join(others)})"


def compare_table(args, files):
    cp_head = " | cp CPU | cp/tool (CPU)" if args.cp else ""
    cp_rule = "|---:|---:" if args.cp else ""
    print(f"| instance | tool wall (median of {args.runs}) | tool CPU | literal wall | literal CPU "
          f"| literal/tool (CPU){cp_head} | tool peak RSS | same output |")
    print(f"|---|---:|---:|---:|---:|---:{cp_rule}|---:|---|")
    failures, tsv = [], []
    for path in files:
        tool_runs, agree = run_median([args.tool, str(path)], args.runs, args.tool_timeout)
        tool = tool_runs[0]
        t_done = tool_runs[-1].finished
        t_wall, t_cpu = median_of(tool_runs, "seconds"), median_of(tool_runs, "cpu")
        l_wall, l_cpu, l_done, l_out, l_note = literal_run(args, path)
        cp, cp_note = cp_run(args, path, args.cp_timeout)
        if l_note.startswith(" (exit"):
            failures.append(f"{path}: literal{l_note}")
        if cp_note.startswith("exit"):
            failures.append(f"{path}: comparator {cp_note}")
        if t_done and not agree:
            failures.append(f"{path}: tool output differs between runs")
        if t_done and tool.status != 0:
            failures.append(f"{path}: tool exit status {tool.status}")
        # Every answer known for this instance must be the same bytes.
        outputs = {}
        if t_done and tool.status == 0:
            outputs["tool"] = tool.output
        if l_out is not None:
            outputs["literal"] = l_out
        if cp is not None:
            outputs["cp"] = cp.output
        beside = path.with_suffix(".expected")
        if beside.exists() and "literal" not in outputs:
            outputs["recorded"] = beside.read_bytes()
        if (len(outputs) < 2 and "tool" in outputs and not args.no_model):
            model = first_fit_model(*generate.read_instance_file(path))
            if model is not None:
                outputs["first-fit model"] = model
        if not t_done:
            same = "tool timed out"
            if len(outputs) >= 2 and len(set(outputs.values())) > 1:
                same = "**NO** (" + ", ".join(sorted(outputs)) + ")"
                failures.append(f"{path}: {' and '.join(sorted(outputs))} differ")
        elif len(outputs) < 2:
            same = "not checked"
        else:
            same = agreement(outputs)
            if same is None:
                odd = sorted(k for k, v in outputs.items() if v != outputs["tool"])
                same = f"**NO** ({', '.join(odd)})"
                failures.append(f"{path}: tool output differs from {', '.join(odd)}")
        if l_done:
            literal = fmt_seconds(l_wall) + l_note, fmt_seconds(l_cpu)
        elif args.timeout > 0 and not l_note:
            literal = fmt_seconds(l_wall), fmt_seconds(l_cpu, False, args.timeout)
        else:
            literal = "not run" + l_note, "-"
        if not t_done:
            ratio = ""
        elif l_done:
            ratio = fmt_ratio(l_cpu / max(t_cpu, 1e-3))
        elif args.timeout > 0 and not l_note:
            ratio = fmt_ratio(args.timeout / max(t_cpu, 1e-3), bound=True)
        else:
            ratio = ""
        cp_cells = ""
        if args.cp:
            if cp is not None:
                cp_ratio = fmt_ratio(cp.cpu / max(t_cpu, 1e-3)) if t_done else ""
                cp_cells = f" | {fmt_seconds(cp.cpu)} | {cp_ratio}"
            elif cp_note == "timeout":
                cp_ratio = (fmt_ratio(args.cp_timeout / max(t_cpu, 1e-3), bound=True)
                            if t_done else "")
                cp_cells = f" | {fmt_seconds(0, False, args.cp_timeout)} | {cp_ratio}"
            else:
                cp_cells = f" | {cp_note} | "
        t_cpu_text = fmt_seconds(t_cpu, t_done, args.tool_timeout)
        t_wall_text = fmt_seconds(t_wall) if t_done else "-"
        peak = max(r.peak_kib for r in tool_runs) / 1024
        print(f"| {path.name} | {t_wall_text} | {t_cpu_text} | {literal[0]} | {literal[1]} "
              f"| {ratio}{cp_cells} | {peak:.1f} MiB | {same} |", flush=True)
        l_tsv = None
        if l_done:
            l_tsv = (l_cpu, True)
        elif args.timeout > 0 and not l_note:
            l_tsv = (args.timeout, False)
        cp_tsv = None
        if cp is not None:
            cp_tsv = (cp.cpu, True)
        elif cp_note == "timeout":
            cp_tsv = (args.cp_timeout, False)
        tsv.append(tsv_row(args.klass or instance_class(path), path.name,
                           (t_cpu if t_done else args.tool_timeout, t_done), l_tsv, cp_tsv, peak,
                           same.replace("*", "")))
    write_tsv(args, tsv)
    return failures


def million(args):
    if args.paths:
        path = Path(args.paths[0])
    else:
        path = generate.write_instance("million_fit", 1, args.scratch)
    tool_runs, _ = run_median([args.tool, str(path)], args.runs, args.tool_timeout)
    base_runs, _ = run_median([args.read_sum, str(path)], args.runs, args.tool_timeout)
    tool, t_done = tool_runs[0], tool_runs[-1].finished
    count = int(base_runs[0].output.split()[1])
    limit = 2 * (count * 12 + 16 * MIB)
    peak = max(r.peak_kib for r in tool_runs) * 1024
    failures = []
    check = "not checked (tool did not finish)"
    if t_done and tool.status != 0:
        failures.append(f"{path}: tool exit status {tool.status}")
    elif t_done and not args.no_model:
        expected = first_fit_model(*generate.read_instance_file(path))
        if expected is None:
            check = "not checked (first fit fails, the reference would backtrack)"
        elif expected == tool.output:
            check = "same as the first-fit model"
        else:
            check = "**DIFFERENT** from the first-fit model"
            failures.append(f"{path}: tool output differs from the first-fit model")
    if peak > limit:
        failures.append(f"{path}: peak RSS {peak / MIB:.1f} MiB over {limit / MIB:.1f} MiB")
    print(f"| {path.name} | tool | read_sum | tool / read_sum |")
    print("|---|---:|---:|---:|")
    if t_done:
        for label, field in (("wall", "seconds"), ("CPU", "cpu")):
            t, r = median_of(tool_runs, field), median_of(base_runs, field)
            print(f"| {label} time (median of {args.runs}) | {fmt_seconds(t)} | {fmt_seconds(r)} "
                  f"| {t / max(r, 1e-3):.2f} |")
    else:
        print(f"| CPU time | >{args.tool_timeout:g} s | {fmt_seconds(median_of(base_runs, 'cpu'))} | |")
    print(f"| peak RSS | {peak / MIB:.1f} MiB | {base_runs[0].peak_kib / 1024:.1f} MiB | |")
    print(f"\n{count} integers: memory limit 2 x ({count} x 12 B + 16 MiB) = {limit / MIB:.1f} MiB, "
          f"tool peak {peak / MIB:.1f} MiB: {'within' if peak <= limit else '**OVER**'}.")
    print(f"Tool output: {check}.")
    return failures


def published(args):
    root = Path(args.paths[0]) if args.paths else REPO / "bench" / "instances" / "published"
    timeout = args.published_timeout
    cp_timeout = args.cp_timeout
    rows, slow, failures, tsv = [], [], [], []
    for set_dir in sorted(p for p in root.iterdir() if p.is_dir()):
        for scenario in ("fit", "short"):
            files = sorted((set_dir / scenario).glob("*.txt"), key=natural)
            if not files:
                continue
            runs, unfinished, checked = [], [], 0
            cp_runs, cp_unfinished, cp_checked = [], [], 0
            for path in files:
                run = measured([args.tool, str(path)], timeout)
                done = run.finished and run.status == 0
                if not run.finished:
                    unfinished.append(path.stem)
                elif run.status != 0:
                    failures.append(f"{path}: tool exit status {run.status}")
                    unfinished.append(path.stem)
                else:
                    runs.append(run)
                cp, cp_note = cp_run(args, path, cp_timeout)
                if cp_note.startswith("exit"):
                    failures.append(f"{path}: comparator {cp_note}")
                if args.cp and cp is None:
                    cp_unfinished.append(path.stem)
                elif cp is not None:
                    cp_runs.append(cp)
                same = "not checked"
                if done and cp is not None:
                    cp_checked += 1
                    same = "yes (cp)"
                    if cp.output != run.output:
                        same = "NO (cp)"
                        failures.append(f"{path}: tool output differs from the comparator's")
                elif done and not args.no_model:
                    expected = first_fit_model(*generate.read_instance_file(path))
                    if expected is not None:
                        checked += 1
                        same = "yes (first-fit model)"
                        if expected != run.output:
                            same = "NO (first-fit model)"
                            failures.append(f"{path}: tool output differs from the first-fit model")
                cp_tsv = None
                if cp is not None:
                    cp_tsv = (cp.cpu, True)
                elif cp_note == "timeout":
                    cp_tsv = (cp_timeout, False)
                tsv.append(tsv_row(f"{set_dir.name}/{scenario}", path.name,
                                   (run.cpu if done else timeout, done), None, cp_tsv,
                                   run.peak_kib / 1024, same))
            spread = " | ".join(
                f"{fmt_seconds(how(getattr(r, field) for r in runs))}" if runs else "-"
                for field in ("seconds", "cpu") for how in (statistics.median, max))
            cp_cells = ""
            if args.cp:
                cp_spread = " | ".join(
                    f"{fmt_seconds(how(r.cpu for r in cp_runs))}" if cp_runs else "-"
                    for how in (statistics.median, max))
                cp_cells = f" {len(cp_runs)}/{len(files)} | {cp_spread} | {cp_checked} |"
            rows.append(f"| {set_dir.name} | {scenario} | {len(runs)}/{len(files)} | {spread} "
                        f"| {checked} |{cp_cells}")
            if unfinished:
                slow.append(f"- tool, {set_dir.name}/{scenario}: {', '.join(unfinished)}")
            if cp_unfinished:
                slow.append(f"- cp, {set_dir.name}/{scenario}: {', '.join(cp_unfinished)}")
            cp_note = f", cp {len(cp_runs)}/{len(files)}" if args.cp else ""
            print(f"{set_dir.name}/{scenario}: tool {len(runs)}/{len(files)} finished{cp_note}",
                  file=sys.stderr, flush=True)
    cp_head = (f" cp finished within {cp_timeout:g} s CPU | cp median CPU | cp max CPU "
               "| checked against cp |") if args.cp else ""
    cp_rule = "---:|---:|---:|---:|" if args.cp else ""
    print(f"| set | scenario | finished within {timeout:g} s CPU | median wall | max wall "
          f"| median CPU | max CPU | checked by first-fit model |{cp_head}")
    print(f"|---|---|---:|---:|---:|---:|---:|---:|{cp_rule}")
    print("\n".join(rows))
    if slow:
        print("\nNot finished within the limit:\n" + "\n".join(slow))
    write_tsv(args, tsv)
    return failures


def scaled(args):
    """Every committed hard instance scaled up to the top of the 32-bit range, against the
    unscaled instance's recorded assignment."""
    files = [generate.write_instance("scaled", seed, args.scratch)
             for seed in generate.family_seeds("scaled", 1, 0)]
    return compare_table(args, files)


def smoke(args):
    """Small instances of every mix of fit and drop, one medium instance that fits, and the
    committed hard instances against their recorded output."""
    failures = []
    keep = Path(args.scratch) / "smoke-failures"
    with tempfile.TemporaryDirectory() as tmp:
        count = args.smoke_count
        paths = [generate.write_instance("small", seed, tmp) for seed in range(1, count + 1)]
        paths.append(generate.write_instance("medium_fit", 1, tmp))
        checked = 0
        for path in paths:
            tool = measured([args.tool, str(path)], min(args.tool_timeout, 10))
            literal = measured([args.literal, str(path)], min(args.timeout, 10))
            problem = None
            if not tool.finished or not literal.finished:
                problem = "timed out"
            elif tool.status != 0 or literal.status != 0:
                problem = f"exit status tool {tool.status}, literal {literal.status}"
            elif tool.output != literal.output:
                problem = "outputs differ"
            else:
                model = first_fit_model(*generate.read_instance_file(path))
                if model is not None and model != literal.output:
                    problem = "first-fit model differs from the literal search"
                cp, cp_note = cp_run(args, path, min(args.cp_timeout, 10))
                if cp_note.startswith("exit"):
                    problem = f"comparator {cp_note}"
                elif cp is not None and cp.output != literal.output:
                    problem = "comparator differs from the literal search"
            if problem:
                keep.mkdir(parents=True, exist_ok=True)
                kept = keep / path.name
                kept.write_bytes(path.read_bytes())
                failures.append(f"{kept}: {problem}")
            checked += 1
        # The committed hard instances, against the reference's recorded output: the tool must
        # match it without the minutes the reference would need.
        for path in instance_files([generate.HARD_SMALL_DIR]):
            expected = path.with_suffix(".expected")
            if not expected.exists():
                continue
            tool = measured([args.tool, str(path)], min(args.tool_timeout, 10))
            if not tool.finished:
                failures.append(f"{path}: tool timed out")
            elif tool.status != 0 or tool.output != expected.read_bytes():
                failures.append(f"{path}: tool differs from {expected.name}")
            # Some of these take the comparator longer than a smoke check should wait.
            cp, cp_note = cp_run(args, path, 1)
            if cp_note.startswith("exit"):
                failures.append(f"{path}: comparator {cp_note}")
            elif cp is not None and cp.output != expected.read_bytes():
                failures.append(f"{path}: comparator differs from {expected.name}")
            checked += 1
    print(f"smoke: {checked} instances, {len(failures)} failures")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("paths", nargs="*", help="instance files or folders")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--family", choices=generate.ALL_FAMILIES, help="generate and compare")
    mode.add_argument("--million", action="store_true", help="tool against read_sum")
    mode.add_argument("--published", action="store_true", help="tool over published sets")
    mode.add_argument("--smoke", action="store_true", help="quick byte-for-byte check")
    mode.add_argument("--scaled", action="store_true",
                      help="the committed hard instances scaled to the top of the 32-bit range")
    parser.add_argument("--build", default=str(REPO / "build" / "bench"),
                        help="build folder holding binpack and bench/ (default build/bench)")
    parser.add_argument("--tool", help="the tool (default BUILD/binpack)")
    parser.add_argument("--literal", help="reference (default BUILD/bench/binpack_literal)")
    parser.add_argument("--read-sum", help="baseline (default BUILD/bench/read_sum)")
    parser.add_argument("--cp", help="constraint-model comparator (default BUILD/bench/binpack_cp "
                        "when it was built)")
    parser.add_argument("--no-cp", action="store_true", help="do not run the comparator")
    parser.add_argument("--cp-timeout", type=float, default=10,
                        help="CPU seconds for the comparator (default 10)")
    parser.add_argument("--tsv", help="also write the results as tab-separated values to this file")
    parser.add_argument("--class", dest="klass",
                        help="class of every instance in the TSV (default: the name without its "
                        "trailing _<number>, or the folder)")
    parser.add_argument("--runs", type=int, default=3, help="tool runs per instance (median)")
    parser.add_argument("--timeout", type=float, default=100,
                        help="CPU seconds for the reference (default 100; 0: do not run it)")
    parser.add_argument("--tool-timeout", type=float, default=600,
                        help="CPU seconds for the tool (default 600)")
    parser.add_argument("--published-timeout", type=float, default=10,
                        help="CPU seconds per published instance (default 10)")
    parser.add_argument("--recorded", action="store_true",
                        help="take the reference's time and output from index.tsv and *.expected "
                        "where an instance has them")
    parser.add_argument("--no-model", action="store_true", help="skip the first-fit model check")
    parser.add_argument("--seed", type=int, default=1, help="--family: first seed")
    parser.add_argument("--count", type=int, default=1, help="--family: instances")
    parser.add_argument("--smoke-count", type=int, default=300, help="--smoke: small instances")
    parser.add_argument("--scratch", default=str(REPO / "build" / "bench-scratch"),
                        help="folder for generated instances (default build/bench-scratch)")
    args = parser.parse_args()
    measure.stop_on_sigterm()
    build = Path(args.build)
    args.tool = args.tool or str(build / "binpack")
    args.literal = args.literal or str(build / "bench" / "binpack_literal")
    args.read_sum = args.read_sum or str(build / "bench" / "read_sum")
    if args.no_cp:
        args.cp = None
    elif args.cp is None:
        default_cp = build / "bench" / "binpack_cp"
        args.cp = str(default_cp) if os.access(default_cp, os.X_OK) else None
    elif not os.access(args.cp, os.X_OK):
        parser.error(f"{args.cp} is not an executable")
    global LAUNCHER
    LAUNCHER = build / "bench" / "run_measured"
    for program in (args.tool, args.literal, args.read_sum, LAUNCHER):
        if not os.access(program, os.X_OK):
            parser.error(f"{program} is not an executable; build with -DBINPACK_BUILD_BENCH=ON "
                         "or pass --build")

    if args.smoke:
        failures = smoke(args)
    elif args.million:
        failures = million(args)
    elif args.published:
        failures = published(args)
    elif args.scaled:
        failures = scaled(args)
    else:
        files = instance_files(args.paths)
        if args.family:
            files = [generate.write_instance(args.family, s, args.scratch)
                     for s in generate.family_seeds(args.family, args.seed, args.count)]
        if not files:
            parser.error("no instances given")
        failures = compare_table(args, files)
    for failure in failures:
        print(f"FAILED: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
