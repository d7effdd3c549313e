#!/usr/bin/env python3
"""Checks of what the project delivers, each run by CTest as one mode of this script:

  draw      binpack-draw on real instances: well-formed SVG whose numbers agree with the instance
            and the assignment; rejected inputs and a failed write give the documented statuses
  install   `cmake --install` into a scratch prefix gives exactly the expected files, and the
            installed programs and manual pages work
  consumer  examples/consumer builds against that prefix with find_package(binpack), and with
            nothing but the installed headers and `pkg-config --libs binpack`; it prints the
            tool's assignment, and stops a hard instance at its deadline
  python    the installed Python module, imported from the prefix, packs the worked example
  debian    the .deb built by CPack holds the same files under /usr, stripped, its manual pages
            compressed and rendering without warnings, with a copyright file that follows LICENSE
            and a changelog
  lintian   lintian finds no error and no warning in that package (skipped without lintian)
  browser   pictures of the worked example, 30, 300 and 3,000 bins in a headless browser (skipped
            without one): each fits the page's width, no two texts overlap, the SVG stays small
  browser_long  the same for a million items, over 1,000 bins and over 30

Exit status 0 on success, 77 when a mode cannot run here (skipped), 1 on any failure.
"""

import argparse
import gzip
import html
import json
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib
from fractions import Fraction
from pathlib import Path

SKIP = 77
SVG = "{http://www.w3.org/2000/svg}"
WORKED_EXAMPLE_ASSIGNMENT = b"0 -1 1 0 "


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(command, **kwargs):
    return subprocess.run([str(part) for part in command], capture_output=True, **kwargs)


def run_ok(command, **kwargs):
    result = run(command, **kwargs)
    check(result.returncode == 0, f"{' '.join(map(str, command))} exited with {result.returncode}:\n"
          f"{result.stdout.decode(errors='replace')}{result.stderr.decode(errors='replace')}")
    return result


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    path.mkdir(parents=True)
    return path


def read_instance(path):
    """The instance as the tool reads well-formed files: capacities and sizes."""
    values = [int(token) for token in path.read_text().split()]
    bins = values[0]
    capacities = values[1:1 + bins]
    items = values[1 + bins]
    sizes = values[2 + bins:2 + bins + items]
    return capacities, sizes


# --- draw --------------------------------------------------------------------------------------

def draw_instances(args):
    paths = sorted((args.source / "examples").glob("*.txt"))
    paths += sorted((args.source / "bench" / "instances" / "hard_small").glob("*.txt"))[:3]
    generated = fresh(args.scratch / "draw")
    # One with many items dropped and one dropped item larger than every bin.
    (generated / "many_dropped.txt").write_text("3 10 7 4\n12 9 9 8 6 5 5 4 3 3 2 2 1\n")
    (generated / "item_larger_than_every_bin.txt").write_text("2 3 4\n3 9 2 4\n")
    # Items too thin to draw, packed and dropped: merged into bands.
    (generated / "thin_items.txt").write_text(
        "3 1000 40 100\n" + str(2 + 150 + 5) + " 600 30 " + "1 " * 150 + "2 " * 5 + "\n")
    (generated / "thin_dropped_items.txt").write_text("1 1000\n31 990" + " 1" * 30 + "\n")
    # More bins than the picture draws one by one: the summary, with a bin left empty.
    (generated / "summary.txt").write_text("151" + " 10" * 151 + "\n300" + " 7 3" * 150 + "\n")
    return paths + [generated / name for name in (
        "many_dropped.txt", "item_larger_than_every_bin.txt", "thin_items.txt",
        "thin_dropped_items.txt", "summary.txt")]


def percent_down(part, whole):
    tenths = part * 1000 // whole if whole else 0
    return f"{tenths // 10}.{tenths % 10}%"


THIN = 3  # items drawn thinner than this many pixels are merged into their column's band


def check_picture(svg_bytes, capacities, sizes, bins, name):
    root = ET.fromstring(svg_bytes)
    check(root.tag == SVG + "svg", f"{name}: root is {root.tag}")
    check(root.get("width") == "1200", f"{name}: page width {root.get('width')}")
    groups = list(root.iter(SVG + "g"))

    totals = [g for g in groups if g.get("class") == "totals"]
    check(len(totals) == 1, f"{name}: {len(totals)} totals groups")
    dropped = [i for i, b in enumerate(bins) if b == -1]
    packed_size = sum(s for s, b in zip(sizes, bins) if b != -1)
    expected_totals = {
        "data-bins": len(capacities), "data-items": len(sizes),
        "data-capacity": sum(capacities),
        "data-packed-items": len(sizes) - len(dropped),
        "data-packed-size": packed_size,
        "data-dropped-items": len(dropped),
        "data-dropped-size": sum(sizes[i] for i in dropped),
    }
    for key, value in expected_totals.items():
        check(totals[0].get(key) == str(value), f"{name}: {key} {totals[0].get(key)} != {value}")
    totals_text = " ".join(t.text for t in totals[0].iter(SVG + "text"))
    check(f"of total size {packed_size:,} into capacity {sum(capacities):,} "
          f"({percent_down(packed_size, sum(capacities))})" in totals_text,
          f"{name}: totals text {totals_text!r}")
    fills = [0] * len(capacities)
    for size, bin_index in zip(sizes, bins):
        if bin_index != -1:
            fills[bin_index] += size
    if root.get("class") == "summary":
        check_summary(groups, capacities, fills, [sizes[i] for i in dropped], name)
    else:
        check(root.get("class") == "columns", f"{name}: picture class {root.get('class')}")
        check_columns(groups, capacities, sizes, bins, fills, name)


def check_summary(groups, capacities, fills, dropped_sizes, name):
    profile = [g for g in groups if g.get("class") == "fill-profile"]
    check(len(profile) == 1, f"{name}: {len(profile)} fill profiles")
    profile = profile[0]
    ratios = sorted((Fraction(f, c) for f, c in zip(fills, capacities)), reverse=True)
    check(profile.get("data-bins") == str(len(capacities)), f"{name}: profile bins")
    check(profile.get("data-full-bins") == str(sum(f == c for f, c in zip(fills, capacities))),
          f"{name}: full bins {profile.get('data-full-bins')}")
    check(profile.get("data-empty-bins") == str(fills.count(0)), f"{name}: empty bins")
    for which, ratio in (("median", ratios[len(ratios) // 2]), ("least", ratios[-1])):
        bin_index = int(profile.get(f"data-{which}-bin"))
        fill, capacity = fills[bin_index], capacities[bin_index]
        check(profile.get(f"data-{which}-fill") == str(fill)
              and profile.get(f"data-{which}-capacity") == str(capacity)
              and Fraction(fill, capacity) == ratio, f"{name}: {which} bin {bin_index}")
        text = " ".join(t.text for t in profile.iter(SVG + "text"))
        check(f"{which} fill: bin {bin_index:,}, {fill:,} of {capacity:,} "
              f"({percent_down(fill, capacity)})" in text, f"{name}: {which} text {text!r}")
    check(len(profile.findall(SVG + "polygon")) == 1, f"{name}: profile polygon")
    aside = [g for g in groups if g.get("class") == "dropped-summary"]
    check(len(aside) == 1, f"{name}: {len(aside)} dropped summaries")
    check(aside[0].get("data-dropped-items") == str(len(dropped_sizes))
          and aside[0].get("data-dropped-size") == str(sum(dropped_sizes))
          and aside[0].get("data-largest-dropped") == str(max(dropped_sizes, default=0)),
          f"{name}: dropped summary {aside[0].attrib}")
    check(not [g for g in groups if g.get("class") in ("bin-column", "item", "band")],
          f"{name}: a summary with columns")


def check_columns(groups, capacities, sizes, bins, fills, name):
    columns = [g for g in groups if g.get("class") == "bin-column"]
    check([int(g.get("data-bin")) for g in columns] == list(range(len(capacities))),
          f"{name}: bin columns {[g.get('data-bin') for g in columns]}")
    aside = [g for g in groups if g.get("class") == "dropped-items"]
    check(len(aside) == (1 if -1 in bins else 0), f"{name}: {len(aside)} groups of dropped items")
    dropped_columns = [g for g in groups if g.get("class") == "dropped-column"]
    # Every column: (the bin or -1, its group); every bin has one, the dropped items one or more.
    everything = [(i, g) for i, g in enumerate(columns)] + [(-1, g) for g in dropped_columns]
    heights, drawn, merged = [], {}, {}
    for bin_index, column in everything:
        texts = [t.text for t in column.findall(SVG + "text")]
        if bin_index >= 0:
            fill, capacity = fills[bin_index], capacities[bin_index]
            check(column.get("data-capacity") == str(capacity), f"{name}: capacity")
            check(column.get("data-fill") == str(fill), f"{name}: bin {bin_index} fill")
            outline = [r for r in column.findall(SVG + "rect") if r.get("class") == "bin"]
            check(len(outline) == 1, f"{name}: bin {bin_index} outline")
            heights.append((float(outline[0].get("height")), capacity))
            check(texts[-4:] == [f"bin {bin_index:,}", f"{fill:,}", f"of {capacity:,}",
                                 percent_down(fill, capacity)], f"{name}: bin texts {texts}")
        else:
            check(texts[-3].startswith("dropped"), f"{name}: dropped column named {texts[-3:]}")
        for part in column.findall(SVG + "g"):
            rect = part.find(SVG + "rect")
            check(part.get("data-bin") == str(bin_index), f"{name}: {part.attrib} in {bin_index}")
            if part.get("class").startswith("band"):
                merged.setdefault(bin_index, []).append(
                    (int(part.get("data-items")), int(part.get("data-size"))))
                heights.append((float(rect.get("height")), int(part.get("data-size"))))
                continue
            index = int(part.get("data-index"))
            check(index not in drawn, f"{name}: item {index} drawn twice")
            drawn[index] = bin_index
            check(part.get("class") == ("item dropped" if bin_index < 0 else "item"),
                  f"{name}: item {index} class")
            check(part.get("data-size") == str(sizes[index]), f"{name}: item {index} size")
            title = part.find(SVG + "title").text
            check(title.startswith(f"item {index}, size {sizes[index]},"),
                  f"{name}: title {title!r}")
            heights.append((float(rect.get("height")), sizes[index]))
    # One scale for every bin, item and band: heights are proportional to the numbers.
    # Coordinates carry two decimals, hence the tolerance.
    tallest = max(heights, key=lambda pair: pair[1])
    scale = tallest[0] / tallest[1]
    for height, value in heights:
        check(abs(height - value * scale) < 0.011, f"{name}: height {height} for {value}")
    # Each item is drawn on its own where it is at least THIN pixels tall, else counted in the
    # one band of its column.
    for index, bin_index in enumerate(bins):
        thin = sizes[index] * scale < THIN - 0.01
        check((index in drawn) != thin, f"{name}: item {index} drawn {index in drawn}, "
              f"{sizes[index] * scale:.2f} px")
        check(index not in drawn or drawn[index] == bin_index, f"{name}: item {index} misplaced")
    for bin_index in set(bins):
        thin = [sizes[i] for i, b in enumerate(bins) if b == bin_index and i not in drawn]
        bands = merged.get(bin_index, [])
        check(sum(n for n, _ in bands) == len(thin) and sum(s for _, s in bands) == sum(thin),
              f"{name}: bands {bands} of bin {bin_index}")
        check(len(bands) <= (1 if bin_index >= 0 else len(dropped_columns)),
              f"{name}: bands of {bin_index}")


def mode_draw(args):
    for path in draw_instances(args):
        capacities, sizes = read_instance(path)
        assignment = run_ok([args.tool, path]).stdout
        bins = [int(token) for token in assignment.split()]
        out = args.scratch / "draw" / (path.stem + ".svg")
        assignment_file = args.scratch / "draw" / (path.stem + ".out")
        assignment_file.write_bytes(assignment)
        run_ok([args.draw, path, assignment_file, out])
        check_picture(out.read_bytes(), capacities, sizes, bins, path.name)
        # Standard input and standard output serve when the paths are left out.
        piped = run_ok([args.draw, path], input=assignment).stdout
        check(piped == out.read_bytes(), f"{path.name}: piped picture differs")
        print(f"{path.name}: {len(capacities)} bins, {len(sizes)} items, picture checked")

    scratch = args.scratch / "draw"
    example = args.source / "examples" / "worked_example.txt"
    rejected = {
        "no_arguments": ([], None),
        "missing_instance": ([scratch / "absent.txt"], b"0 -1 1 0 "),
        "rejected_instance": ([scratch / "bad.txt"], b"0 "),
        "too_few_numbers": ([example], b"0 -1 1 "),
        "overfilled_bin": ([example], b"0 0 1 0 "),
        "bin_out_of_range": ([example], b"0 -1 2 0 "),
        "not_a_number": ([example], b"0 -1 1 zero "),
    }
    (scratch / "bad.txt").write_text("1 0x1F 1 5")
    for case, (paths, stdin) in rejected.items():
        out = scratch / f"{case}.svg"
        out.write_text("stale")
        arguments = paths + ([scratch / f"{case}.in", out] if paths else [])
        if paths:
            (scratch / f"{case}.in").write_bytes(stdin)
        result = run([args.draw] + arguments)
        check(result.returncode == 1, f"{case}: status {result.returncode}, expected 1")
        check(result.stdout == b"" and result.stderr == b"", f"{case}: printed something")
        if paths:
            check(out.read_bytes() == b"", f"{case}: the picture file is not empty")
    # An input named as the picture file too is left as it was when the run is rejected, and
    # replaced by the picture when it is not.
    for case, text in {"rejected_own_output": b"0 -1 1 zero ",
                       "accepted_own_output": WORKED_EXAMPLE_ASSIGNMENT}.items():
        both = scratch / f"{case}.out"
        both.write_bytes(text)
        result = run([args.draw, example, both, both])
        if text == WORKED_EXAMPLE_ASSIGNMENT:
            check(result.returncode == 0, f"{case}: status {result.returncode}, expected 0")
            check(b"<svg" in both.read_bytes(), f"{case}: the picture did not replace it")
        else:
            check(result.returncode == 1, f"{case}: status {result.returncode}, expected 1")
            check(both.read_bytes() == text, f"{case}: the assignment file was changed")
    if Path("/dev/full").exists():
        result = run([args.draw, example, "/dev/stdin", "/dev/full"],
                     input=WORKED_EXAMPLE_ASSIGNMENT)
        check(result.returncode == 2, f"/dev/full: status {result.returncode}, expected 2")
    print("rejections and write failure: statuses as documented")


# --- install, consumer, debian -----------------------------------------------------------------


def expected_files(args):
    cmake_dir = f"{args.libdir}/cmake/binpack"
    return {
        f"{args.bindir}/binpack", f"{args.bindir}/binpack-draw",
        f"{args.mandir}/man1/binpack.1", f"{args.mandir}/man1/binpack-draw.1",
        f"{args.includedir}/binpack/binpack.h", f"{args.includedir}/binpack/version.h",
        f"{args.libdir}/libbinpack.a", f"{args.libdir}/pkgconfig/binpack.pc",
        f"{cmake_dir}/binpackConfig.cmake", f"{cmake_dir}/binpackConfigVersion.cmake",
        f"{cmake_dir}/binpackTargets.cmake",
    } | python_files(args)


def python_files(args):
    if not args.python_module:
        return set()
    return {f"{args.python_dir}/binpack/{name}"
            for name in ("__init__.py", "__init__.pyi", "py.typed", args.python_module)}


def files_under(root):
    return {str(p.relative_to(root)) for p in root.rglob("*") if p.is_file() or p.is_symlink()}


def debian_files(args):
    """The installed files as the package holds them: its manual pages compressed, with the
    copyright file, the changelog and the lintian overrides that Debian's policy asks for."""
    doc = "share/doc/binpack"
    return ({f + ".gz" if f.startswith(f"{args.mandir}/") else f for f in expected_files(args)}
            | {f"{doc}/copyright", f"{doc}/changelog.Debian.gz", "share/lintian/overrides/binpack"})


def check_file_set(found, expected, where):
    targets_per_config = {f for f in found if Path(f).name.startswith("binpackTargets-")}
    check(len(targets_per_config) == 1, f"{where}: per-configuration targets {targets_per_config}")
    missing = expected - found
    extra = found - expected - targets_per_config
    check(not missing and not extra, f"{where}: missing {sorted(missing)}, unexpected {sorted(extra)}")


def check_man_pages(man_dir, where, suffix=""):
    if shutil.which("man") is None:
        print("man not installed: manual pages not rendered")
        return
    for page in ("binpack.1" + suffix, "binpack-draw.1" + suffix):
        result = run(["man", "--warnings", "-l", man_dir / page],
                     env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
        check(result.returncode == 0 and result.stderr == b"",
              f"{where}: man {page}: status {result.returncode}, {result.stderr.decode()}")
        text = re.sub(".\b", "", result.stdout.decode())  # overstrike bold, without a tty
        for heading in ("SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "EXAMPLES", "SEE ALSO"):
            check(heading in text, f"{where}: {page} has no {heading}")


def check_programs(bin_dir, args, where):
    example = args.source / "examples" / "worked_example.txt"
    output = run_ok([bin_dir / "binpack", example]).stdout
    check(output == WORKED_EXAMPLE_ASSIGNMENT, f"{where}: binpack printed {output!r}")
    picture = run_ok([bin_dir / "binpack-draw", example], input=output).stdout
    ET.fromstring(picture)


def mode_install(args):
    prefix = args.scratch / "prefix"
    shutil.rmtree(prefix, ignore_errors=True)
    run_ok(["cmake", "--install", args.build, "--prefix", prefix])
    check_file_set(files_under(prefix), expected_files(args), "install")
    check_programs(prefix / args.bindir, args, "install")
    check_man_pages(prefix / args.mandir / "man1", "install")
    print(f"installed under {prefix}: {len(files_under(prefix))} files as expected")


def mode_consumer(args):
    prefix = args.scratch / "prefix"
    build = fresh(args.scratch / "consumer-build")
    configure = ["cmake", "-S", args.source / "examples" / "consumer", "-B", build,
                 f"-DCMAKE_PREFIX_PATH={prefix}", "-DCMAKE_BUILD_TYPE=Release"]
    if args.generator:
        configure += ["-G", args.generator]
    if args.cxx:
        configure.append(f"-DCMAKE_CXX_COMPILER={args.cxx}")
    if args.consumer_flags:
        configure += [f"-DCMAKE_CXX_FLAGS={args.consumer_flags}",
                      f"-DCMAKE_EXE_LINKER_FLAGS={args.consumer_flags}"]
    run_ok(configure)
    run_ok(["cmake", "--build", build])
    program = build / "pack_report"
    report = run_ok([program, args.source / "examples" / "worked_example.txt"]).stdout.decode()
    expected = ("bin 0: 0 3 (9 of 10)\nbin 1: 2 (3 of 5)\ndropped: 1 (total 6)\n"
                "assignment: 0 -1 1 0 \n")
    check(report == expected, f"consumer printed:\n{report}")
    for path in sorted((args.source / "examples").glob("*.txt")):
        tool = run_ok([args.tool, path]).stdout.decode()
        piped = run_ok([program], input=path.read_bytes()).stdout.decode()
        check(f"assignment: {tool}\n" in piped, f"{path.name}: consumer and tool disagree")
    rejected = run([program], input=b"1 0x1F 1 5")
    check(rejected.returncode == 1, "consumer accepted a rejected instance")
    print("consumer built against the installed package and agrees with the tool")

    # The same programs with nothing but the installed headers and the flags pkg-config gives:
    # the one archive links on its own.
    if shutil.which("pkg-config") is None:
        print("pkg-config not installed: the programs are not built by hand")
        return
    env = dict(os.environ, PKG_CONFIG_PATH=str(prefix / args.libdir / "pkgconfig"))
    libs = run_ok(["pkg-config", "--libs", "binpack"], env=env).stdout.decode().split()
    check([flag for flag in libs if not flag.startswith("-L")] == ["-lbinpack"],
          f"pkg-config --libs binpack: {libs}")
    cflags = run_ok(["pkg-config", "--cflags", "binpack"], env=env).stdout.decode().split()
    extra = args.consumer_flags.split() if args.consumer_flags else []
    by_hand = fresh(args.scratch / "consumer-pkg-config")
    for name in ("pack_report", "pack_bounded"):
        run_ok([args.cxx or "c++", "-std=c++20", *extra, *cflags, "-o", by_hand / name,
                args.source / "examples" / "consumer" / f"{name}.cpp", *libs])
    report = run_ok([by_hand / "pack_report", args.source / "examples" / "worked_example.txt"])
    check(report.stdout.decode() == expected, f"pkg-config consumer printed:\n{report.stdout}")
    # A hard instance, stopped at its deadline: the statistics say what the search did.
    bounded = run([by_hand / "pack_bounded", "200", args.hard_instance], timeout=60)
    lines = dict(line.split(": ", 1) for line in bounded.stdout.decode().splitlines())
    check(bounded.returncode == 3 and lines.get("outcome") == "deadline",
          f"pack_bounded: status {bounded.returncode}, {lines}")
    check(200 <= int(lines["elapsed ms"]) < 5000, f"pack_bounded: stopped after {lines}")
    check(int(lines["nodes"]) > 0 and int(lines["attempts"]) >= 1, f"pack_bounded: {lines}")
    check(sum(int(v) for k, v in lines.items() if k.startswith("closed by ")) > 0,
          f"pack_bounded: nothing closed: {lines}")
    finished = run([by_hand / "pack_bounded", "10000", args.source / "examples" /
                    "worked_example.txt"])
    check(finished.returncode == 0 and b"assignment: 0 -1 1 0 \n" in finished.stdout,
          f"pack_bounded on the worked example: {finished.stdout}")
    # A result thrown away is a compiler warning.
    discarded = by_hand / "discarded.cpp"
    discarded.write_text("#include <binpack/binpack.h>\n"
                         "void f(const binpack::Instance& i) { binpack::pack(i, {}); }\n")
    compiled = run([args.cxx or "c++", "-std=c++20", "-Werror=unused-result", *cflags, "-c",
                    "-o", by_hand / "discarded.o", discarded])
    check(compiled.returncode != 0 and b"nodiscard" in compiled.stderr,
          "a discarded pack() result compiles without a warning")
    print(f"built by hand with {' '.join(cflags + libs)}; the hard instance stopped after "
          f"{lines['elapsed ms']} ms, {lines['nodes']} nodes")


def mode_python(args):
    if not args.python_module:
        print("the Python module is not built: skipped")
        return SKIP
    prefix = args.scratch / "prefix"
    site = prefix / args.python_dir
    env = dict(os.environ, PYTHONPATH=str(site))
    command = "import binpack; print(binpack.pack([10, 5], [7, 6, 3, 2]))"
    printed = run_ok([args.python, "-c", command], env=env, cwd=args.scratch).stdout
    check(printed == b"[0, -1, 1, 0]\n", f"installed module printed {printed!r}")
    where = run_ok([args.python, "-c", "import binpack; print(binpack._binpack.__file__)"],
                   env=env, cwd=args.scratch).stdout.decode().strip()
    check(Path(where).resolve().is_relative_to(site.resolve()), f"module loaded from {where}")
    print(f"the module installed under {site} packs the worked example")


def elf_sections(path):
    """The section names of a 64-bit little-endian ELF file."""
    data = path.read_bytes()
    check(data[:6] == b"\x7fELF\x02\x01", f"{path.name}: not a 64-bit little-endian ELF file")
    offset, = struct.unpack_from("<Q", data, 0x28)
    entry_size, count, names_index = struct.unpack_from("<HHH", data, 0x3A)
    headers = [struct.unpack_from("<IIQQQQ", data, offset + k * entry_size) for k in range(count)]
    names_at = headers[names_index][4]
    return {data[names_at + h[0]:data.index(b"\0", names_at + h[0])].decode() for h in headers}


def build_package(args, out):
    run_ok(["cpack", "-G", "DEB", "--config", args.build / "CPackConfig.cmake", "-B", out])
    packages = sorted(out.glob("*.deb"))
    check(len(packages) == 1, f"packages built: {packages}")
    return packages[0]


def absent(*programs):
    """Says which of the programs is not on the PATH; True if one is not."""
    for program in programs:
        if shutil.which(program) is None:
            print(f"{program} not installed: skipped")
            return True
    return False


def mode_debian(args):
    if absent("cpack", "dpkg-deb"):
        return SKIP
    package = build_package(args, fresh(args.scratch / "debian"))
    fields = run_ok(["dpkg-deb", "-f", package, "Package", "Version", "Description"]).stdout.decode()
    for expected in ("Package: binpack", "Version: 1.0-", "input order. When", "binpack-draw"):
        check(expected in fields, f"control fields lack {expected!r}:\n{fields}")
    check(all(len(line) <= 80 for line in fields.splitlines()), f"long lines:\n{fields}")
    root = fresh(args.scratch / "debian-root")
    run_ok(["dpkg-deb", "-x", package, root])
    usr = root / "usr"
    check(files_under(root) == {"usr/" + f for f in files_under(usr)}, "files outside /usr")
    check_file_set(files_under(usr), debian_files(args), "debian")
    listed = run_ok(["dpkg-deb", "-c", package]).stdout.decode()
    for name in debian_files(args):
        check(f"./usr/{name}\n" in listed, f"dpkg-deb -c does not list {name}")
    for program in ("binpack", "binpack-draw"):
        sections = elf_sections(usr / args.bindir / program)
        check(not sections & {".symtab", ".comment"} and not any(
            name.startswith(".debug") for name in sections), f"{program} unstripped: {sections}")
    # The copyright file carries the licence's text, a dot for each empty line.
    copyright_text = (usr / "share/doc/binpack/copyright").read_text()
    licence = (args.source / "LICENSE").read_text()
    body = licence[licence.index("Permission"):].strip()
    check("Copyright: 2027 The binpack authors\n" in copyright_text
          and "\n".join(" " + (line or ".") for line in body.splitlines()) in copyright_text,
          f"copyright file:\n{copyright_text}")
    changelog = gzip.decompress((usr / "share/doc/binpack/changelog.Debian.gz").read_bytes())
    version = fields.split("Version: ")[1].split()[0]
    check(changelog.startswith(f"binpack ({version}) ".encode()), f"changelog: {changelog[:80]}")
    check_programs(usr / args.bindir, args, "debian")
    check_man_pages(usr / args.mandir / "man1", "debian", ".gz")
    print(f"{package.name}: {len(files_under(usr))} files under /usr, stripped and compressed")


def mode_lintian(args):
    if absent("cpack", "lintian"):
        return SKIP
    package = build_package(args, fresh(args.scratch / "lintian"))
    # -I shows the informational tags too, among them an override that matches nothing.
    result = run(["lintian", "--fail-on", "error,warning", "-I", package])
    report = result.stdout.decode(errors="replace")
    print(report, end="")
    tags = [line for line in report.splitlines() if line[:2] in ("E:", "W:")]
    check(result.returncode == 0 and not tags, f"lintian exited with {result.returncode}: {tags}")
    # Every override is still needed: one that no longer matches hides nothing but itself.
    stale = [line for line in report.splitlines() if "unused-override" in line
             or "mismatched-override" in line]
    check(not stale, f"overrides that match nothing: {stale}")
    print(f"lintian: no error, no warning on {package.name}")


# --- browser -----------------------------------------------------------------------------------

def png_pixels(data):
    """Width, height and RGB(A) rows of an 8-bit truecolour PNG, in plain Python."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    check(depth == 8 and colour in (2, 6) and interlace == 0, f"unexpected PNG kind {header}")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                row[i] = (row[i] + pred) & 0xFF
        rows.append(row)
        previous = row
    return width, height, channels, rows


def find_browser():
    for name in ("chromium", "chromium-browser", "google-chrome", "google-chrome-stable"):
        path = shutil.which(name)
        if path:
            return path
    return None


def browser_command(browser, profile):
    # Without the background services Chromium tries the network at every start; the sandbox
    # refuses to run as root, and only then is it turned off.
    command = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--hide-scrollbars", f"--user-data-dir={profile}"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        command.append("--no-sandbox")
    return command


def screenshot(browser, svg, png, scratch):
    root = ET.fromstring(svg.read_bytes())
    width, height = (int(float(root.get(key))) for key in ("width", "height"))
    with tempfile.TemporaryDirectory(dir=scratch) as profile:
        run_ok(browser_command(browser, profile) + [f"--screenshot={png}",
               f"--window-size={width},{height}", svg.as_uri()], timeout=120)
    png_width, png_height, channels, rows = png_pixels(png.read_bytes())
    check((png_width, png_height) == (width, height), f"screenshot {png_width}x{png_height}")
    # The items are drawn in colour; a page that failed to render is white or grey only.
    coloured = sum(1 for row in rows for x in range(0, len(row), channels)
                   if max(row[x:x + 3]) - min(row[x:x + 3]) > 40)
    check(coloured > width * height // 50, f"only {coloured} coloured pixels")
    return f"{width}x{height}, {coloured} coloured pixels"


# Run in the page once it is laid out: where the browser put every text and every shape.
LAYOUT_SCRIPT = """
const svg = document.querySelector("svg");
const page = svg.getBoundingClientRect();
const box = (e) => { const r = e.getBoundingClientRect();
  return [r.left - page.left, r.top - page.top, r.right - page.left, r.bottom - page.top]; };
const texts = [...svg.querySelectorAll("text")].map((t) => box(t).concat([t.textContent]));
const shapes = [...svg.querySelectorAll("rect,polygon,line")].map(box);
document.getElementById("layout").textContent = JSON.stringify({
  width: page.width, height: page.height, scrollWidth: document.documentElement.scrollWidth,
  texts, right: shapes.reduce((m, b) => Math.max(m, b[2]), 0),
  bottom: shapes.reduce((m, b) => Math.max(m, b[3]), 0)});
"""


def overlapping_texts(texts, slack=0.25):
    """Pairs of text boxes that overlap by more than `slack` pixels both ways."""
    texts = sorted(texts)
    pairs = []
    for i, (left, top, right, bottom, text) in enumerate(texts):
        for other in texts[i + 1:]:
            if other[0] >= right - slack:
                break
            if min(bottom, other[3]) - max(top, other[1]) > slack:
                pairs.append((text, other[4]))
    return pairs


def check_layout(browser, svg, scratch, name):
    """The picture in a page of its own width: it fits, and no two texts overlap."""
    root = ET.fromstring(svg.read_bytes())
    width, height = (float(root.get(key)) for key in ("width", "height"))
    page = scratch / (svg.stem + ".html")
    markup = svg.read_text().split("?>", 1)[1]
    page.write_text(f'<!DOCTYPE html><html><head><meta charset="utf-8"><style>body{{margin:0}}'
                    f'</style></head><body>{markup}<pre id="layout"></pre>'
                    f'<script>{LAYOUT_SCRIPT}</script></body></html>')
    with tempfile.TemporaryDirectory(dir=scratch) as profile:
        dom = run_ok(browser_command(browser, profile) + [
            "--dump-dom", f"--window-size={int(width)},800", page.as_uri()], timeout=300)
    found = re.search(r'<pre id="layout">(.*?)</pre>', dom.stdout.decode(), re.S)
    check(found and found.group(1), f"{name}: the page did not run its layout script")
    layout = json.loads(html.unescape(found.group(1)))
    check(layout["width"] == width and layout["height"] == height,
          f"{name}: laid out {layout['width']}x{layout['height']}, not {width}x{height}")
    check(layout["scrollWidth"] <= width, f"{name}: the page scrolls to {layout['scrollWidth']}")
    check(layout["right"] <= width and layout["bottom"] <= height,
          f"{name}: shapes reach {layout['right']}, {layout['bottom']}")
    texts = layout["texts"]
    check(texts and all(t[2] > t[0] for t in texts), f"{name}: texts without a font to draw them")
    outside = [t for t in texts if t[0] < 0 or t[2] > width or t[1] < 0 or t[3] > height]
    check(not outside, f"{name}: texts outside the page: {outside[:5]}")
    pairs = overlapping_texts(texts)
    check(not pairs, f"{name}: {len(pairs)} overlapping texts, such as {pairs[:5]}")
    return f"{len(texts)} texts apart"


def write_instance(path, capacities, sizes):
    path.write_text(f"{len(capacities)} {' '.join(map(str, capacities))}\n"
                    f"{len(sizes)} {' '.join(map(str, sizes))}\n")


def next_fit(capacities, sizes):
    """A valid assignment, quick at any size: each item into the current bin or a later one."""
    room, bins, current = list(capacities), [], 0
    for size in sizes:
        while current < len(room) and room[current] < size:
            current += 1
        if current < len(room):
            room[current] -= size
            bins.append(current)
        else:
            bins.append(-1)
    return bins


def thirty_bins():
    """30 bins of three and four digits, items 1% over their total, a tenth of them tiny."""
    rng = random.Random(1)
    capacities = [rng.randint(200, 1200) for _ in range(30)]
    sizes = []
    while sum(sizes) < sum(capacities) * 1.01:
        sizes.append(rng.randint(2, 9) if rng.random() < 0.1 else rng.randint(40, 420))
    return capacities, sizes


def many_bins(bins, items, seed):
    rng = random.Random(seed)
    capacities = [rng.randint(200, 1200) for _ in range(bins)]
    return capacities, [rng.randint(1, 400) for _ in range(items)]


def browser_cases(args, scratch, heavy):
    """(name, instance, assignment): the tool's own for the small ones, next fit's beyond."""
    cases = []
    if not heavy:
        example = args.source / "examples" / "worked_example.txt"
        cases.append(("worked example", example, WORKED_EXAMPLE_ASSIGNMENT))
        thirty = scratch / "thirty_bins.txt"
        write_instance(thirty, *thirty_bins())
        cases.append(("30 bins", thirty, run_ok([args.tool, thirty], timeout=60).stdout))
        sizes = [(300, 3000, 2), (3000, 30000, 3)]
        # The most blocks a picture of columns holds: 100 bins and 20 columns of dropped items,
        # each full of blocks just tall enough to be drawn on their own.
        most = scratch / "most_blocks.txt"
        write_instance(most, [8000] * 100, [100] * 9600)
        cases.append(("most blocks", most, b"".join(
            f"{k // 80 if k < 8000 else -1} ".encode() for k in range(9600))))
    else:
        # A million items over 1,000 bins (the summary) and over 30 (columns of bands).
        sizes = [(1000, 10 ** 6, 4), (30, 10 ** 6, 5)]
    for bins, items, seed in sizes:
        capacities, item_sizes = many_bins(bins, items, seed)
        if heavy:  # capacities scaled to hold all but about 1% of the items
            total, room = sum(item_sizes), sum(capacities)
            capacities = [c * total * 99 // (100 * room) for c in capacities]
        path = scratch / f"{bins}_bins_{items}_items.txt"
        write_instance(path, capacities, item_sizes)
        assignment = " ".join(map(str, next_fit(capacities, item_sizes))) + " "
        cases.append((f"{bins:,} bins, {items:,} items", path, assignment.encode()))
    return cases


# "A few MiB" for a million items; the pictures do not grow with the items beyond that.
MAX_SVG_BYTES = 4 << 20


def mode_browser(args, heavy=False):
    browser = find_browser()
    if browser is None:
        print("no chromium on the PATH: skipped")
        return SKIP
    scratch = fresh(args.scratch / ("browser_long" if heavy else "browser"))
    for name, instance, assignment in browser_cases(args, scratch, heavy):
        stem = re.sub(r"\W+", "_", name)
        svg, answer = scratch / f"{stem}.svg", scratch / f"{stem}.out"
        answer.write_bytes(assignment)
        run_ok([args.draw, instance, answer, svg], timeout=120)
        size = svg.stat().st_size
        check(size <= MAX_SVG_BYTES, f"{name}: {size} bytes of SVG")
        capacities, sizes = read_instance(instance)
        check_picture(svg.read_bytes(), capacities, sizes,
                      [int(token) for token in assignment.split()], name)
        report = check_layout(browser, svg, scratch, name)
        if name in ("worked example", "30 bins"):
            png = scratch / f"{stem}.png"
            report += ", " + screenshot(browser, svg, png, scratch)
            if args.keep:
                shutil.copyfile(png, args.keep / ("worked_example.png" if name == "worked example"
                                                  else "thirty_bins.png"))
        print(f"{name}: {size:,} bytes of SVG, {report}")


def mode_browser_long(args):
    return mode_browser(args, heavy=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=["draw", "install", "consumer", "python", "debian",
                                         "lintian", "browser", "browser_long"])
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--scratch", type=Path, required=True)
    parser.add_argument("--tool", type=Path, required=True)
    parser.add_argument("--draw", type=Path, required=True)
    parser.add_argument("--bindir", default="bin")
    parser.add_argument("--libdir", default="lib")
    parser.add_argument("--includedir", default="include")
    parser.add_argument("--mandir", default="share/man")
    parser.add_argument("--generator")
    parser.add_argument("--cxx")
    parser.add_argument("--consumer-flags")
    parser.add_argument("--hard-instance", type=Path, help="an instance far too long to finish")
    parser.add_argument("--python", default=sys.executable, help="the Python of the module")
    parser.add_argument("--python-dir", default="lib/python3/dist-packages")
    parser.add_argument("--python-module", help="the module's file name, when it is built")
    parser.add_argument("--keep", type=Path,
                        help="browser: copy the screenshots of the worked example and of 30 bins "
                             "into this directory")
    args = parser.parse_args()
    args.scratch.mkdir(parents=True, exist_ok=True)
    try:
        status = globals()["mode_" + args.mode](args)
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    return status or 0


if __name__ == "__main__":
    sys.exit(main())
