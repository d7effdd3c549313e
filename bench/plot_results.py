#!/usr/bin/env python3
"""Draws benchmark results as an SVG bar chart: the median time per instance class, one bar per
program, on a logarithmic axis. Plain Python, no dependencies.

  plot_results.py RESULTS... [-o plot.svg] [--match REGEX] [--class-column NAME] [--title TEXT]

RESULTS are tables of one row per instance, in any of three forms: tab-separated, comma-separated,
or the Markdown tables compare.py prints (`compare.py ... > results.md`). Several files are read as
one table as long as their columns agree.

Instance class: the column named by --class-column, else a column named class, family or set, else
the first column with its extension and a trailing _NUMBER removed (hard_small_42.txt is in class
hard_small).

Bars: every column holding times, or those whose header matches --match (a regular expression,
case-insensitive), so a column added for another program is drawn without changing this script. A
time is a number with a unit (0.004 s, 12 ms) or a plain number in a column whose header says
seconds. A time of the form ">100 s" is a run stopped at its limit: it counts as the limit, and the
bar is marked with a ">" above it. Cells such as "-" or "not run" are left out.
"""

import argparse
import csv
import math
import re
import statistics
import sys
from pathlib import Path

UNITS = {"s": 1.0, "ms": 1e-3, "us": 1e-6, "µs": 1e-6, "min": 60.0}
TIME = re.compile(r"^(>)?\s*([0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\s*(min|ms|us|µs|s)?\b")
PALETTE = ["#4e79a7", "#f28e2b", "#59a14f", "#e15759", "#76b7b2", "#edc948", "#b07aa1", "#9c755f"]


def read_rows(path):
    """Header and rows of one results file."""
    text = Path(path).read_text()
    lines = [line for line in text.splitlines() if line.strip()]
    table = [line for line in lines if line.lstrip().startswith("|")]
    if table:
        cells = [[cell.strip() for cell in line.strip().strip("|").split("|")] for line in table]
        cells = [row for row in cells if not all(re.fullmatch(r":?-+:?", c) for c in row if c)]
        # compare.py prints several tables in some modes; the first header decides.
        header = cells[0]
        return header, [row for row in cells[1:] if row != header and len(row) == len(header)]
    dialect = "excel-tab" if "\t" in lines[0] else "excel"
    rows = list(csv.reader(lines, dialect=dialect))
    return rows[0], [row for row in rows[1:] if len(row) == len(rows[0])]


def parse_time(cell, header):
    """(seconds, stopped at a limit) or None."""
    match = TIME.match(cell.strip())
    if not match:
        return None
    limited, number, unit = match.groups()
    if unit is None:
        if not re.search(r"seconds|\(s\)|_s\b", header, re.IGNORECASE):
            return None
        unit = "s"
    return float(number) * UNITS[unit], limited is not None


def class_of(row, header, class_column):
    if class_column is not None:
        return row[header.index(class_column)]
    for name in ("class", "family", "set"):
        if name in (h.lower() for h in header):
            return row[[h.lower() for h in header].index(name)]
    stem = re.sub(r"\.[A-Za-z]+$", "", row[0])
    return re.sub(r"[_-][0-9]+$", "", stem)


def collect(paths, match, class_column):
    header, rows = None, []
    for path in paths:
        h, r = read_rows(path)
        if header is not None and h != header:
            sys.exit(f"{path}: columns differ from the first file's")
        header = h
        rows += r
    if header is None or not rows:
        sys.exit("no rows to plot")
    series = []
    for index, name in enumerate(header):
        if name == class_column or index == 0:
            continue
        if match and not re.search(match, name, re.IGNORECASE):
            continue
        times = [parse_time(row[index], name) for row in rows]
        if sum(t is not None for t in times) * 2 >= len(rows):
            series.append((index, name))
    if not series:
        sys.exit("no column of times found" + (f" matching {match!r}" if match else ""))
    classes = {}
    for row in rows:
        classes.setdefault(class_of(row, header, class_column), []).append(row)
    data = {}
    for cls, members in classes.items():
        for index, name in series:
            times = [t for t in (parse_time(row[index], name) for row in members) if t]
            if times:
                data[cls, name] = (statistics.median(t[0] for t in times),
                                   any(t[1] for t in times), len(times))
    return list(classes), [name for _, name in series], data


def label_of(seconds):
    if seconds >= 1:
        return f"{seconds:.3g} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.3g} ms"
    return f"{seconds * 1e6:.3g} µs"


def escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def draw(classes, names, data, title):
    values = [v[0] for v in data.values() if v[0] > 0]
    low = math.floor(math.log10(min(values))) if values else -3
    high = math.ceil(math.log10(max(values))) if values else 0
    high = max(high, low + 1)
    bar, group_gap, left, top, plot_h = 26, 60, 70, 50, 300
    group_w = bar * len(names) + group_gap
    width = max(640, left + group_w * len(classes) + 20)
    legend_y = top + plot_h + 60
    height = legend_y + 22 * len(names) + 20

    def y_of(seconds):
        position = (math.log10(max(seconds, 10.0 ** low)) - low) / (high - low)
        return top + plot_h * (1 - position)

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="sans-serif" font-size="12">',
           f'<rect width="100%" height="100%" fill="#fff"/>',
           f'<text x="{left}" y="24" font-size="15" font-weight="bold">{escape(title)}</text>']
    for power in range(low, high + 1):
        y = y_of(10.0 ** power)
        out.append(f'<line x1="{left}" x2="{width - 20}" y1="{y:.1f}" y2="{y:.1f}" '
                   f'stroke="#ddd"/>')
        out.append(f'<text x="{left - 6}" y="{y + 4:.1f}" text-anchor="end">'
                   f'{escape(label_of(10.0 ** power))}</text>')
    for c, cls in enumerate(classes):
        x0 = left + c * group_w + group_gap / 2
        for s, name in enumerate(names):
            if (cls, name) not in data:
                continue
            seconds, limited, count = data[cls, name]
            x, y = x0 + s * bar, y_of(seconds)
            note = f"{cls}, {name}: median {label_of(seconds)} over {count} instances"
            if limited:
                note += ", some stopped at the time limit"
            out.append(f'<rect x="{x:.1f}" y="{y:.1f}" width="{bar - 3}" '
                       f'height="{top + plot_h - y:.1f}" fill="{PALETTE[s % len(PALETTE)]}">'
                       f'<title>{escape(note)}</title></rect>')
            if limited:
                out.append(f'<text x="{x + (bar - 3) / 2:.1f}" y="{y - 3:.1f}" '
                           f'text-anchor="middle">&gt;</text>')
        out.append(f'<text x="{x0 + bar * len(names) / 2:.1f}" y="{top + plot_h + 18}" '
                   f'text-anchor="middle">{escape(cls)}</text>')
    out.append(f'<line x1="{left}" x2="{width - 20}" y1="{top + plot_h}" y2="{top + plot_h}" '
               f'stroke="#444"/>')
    out.append(f'<text x="{left}" y="{top + plot_h + 40}" fill="#555">median time per instance '
               f'class, logarithmic; "&gt;" marks runs stopped at their time limit</text>')
    for s, name in enumerate(names):
        y = legend_y + 22 * s
        out.append(f'<rect x="{left}" y="{y - 11}" width="14" height="14" '
                   f'fill="{PALETTE[s % len(PALETTE)]}"/>')
        out.append(f'<text x="{left + 20}" y="{y}">{escape(name)}</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("results", nargs="+", help="TSV, CSV or compare.py Markdown tables")
    parser.add_argument("-o", "--output", default="-", help="SVG file (default: standard output)")
    parser.add_argument("--match", help="draw only the time columns whose header matches")
    parser.add_argument("--class-column", help="column naming each row's instance class")
    parser.add_argument("--title", default="Time per instance class")
    args = parser.parse_args()
    classes, names, data = collect(args.results, args.match, args.class_column)
    svg = draw(classes, names, data, args.title)
    if args.output == "-":
        sys.stdout.write(svg)
    else:
        Path(args.output).write_text(svg)


if __name__ == "__main__":
    main()
