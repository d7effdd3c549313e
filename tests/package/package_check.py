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
  debian    the .deb built by CPack holds the same files under /usr, and its manual pages
            render without warnings
  browser   a headless browser renders the worked example's picture (skipped without one)

Exit status 0 on success, 77 when a mode cannot run here (skipped), 1 on any failure.
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib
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
    return paths + [generated / "many_dropped.txt", generated / "item_larger_than_every_bin.txt"]


def check_picture(svg_bytes, capacities, sizes, bins, name):
    root = ET.fromstring(svg_bytes)
    check(root.tag == SVG + "svg", f"{name}: root is {root.tag}")
    groups = list(root.iter(SVG + "g"))

    totals = [g for g in groups if g.get("class") == "totals"]
    check(len(totals) == 1, f"{name}: {len(totals)} totals groups")
    dropped = [i for i, b in enumerate(bins) if b == -1]
    expected_totals = {
        "data-bins": len(capacities), "data-items": len(sizes),
        "data-capacity": sum(capacities),
        "data-packed-items": len(sizes) - len(dropped),
        "data-packed-size": sum(s for s, b in zip(sizes, bins) if b != -1),
        "data-dropped-items": len(dropped),
        "data-dropped-size": sum(sizes[i] for i in dropped),
    }
    for key, value in expected_totals.items():
        check(totals[0].get(key) == str(value), f"{name}: {key} {totals[0].get(key)} != {value}")
    totals_text = " ".join(t.text for t in totals[0].iter(SVG + "text"))
    check(f"of total size {expected_totals['data-packed-size']} into capacity "
          f"{sum(capacities)}" in totals_text, f"{name}: totals text {totals_text!r}")

    columns = [g for g in groups if g.get("class") == "bin-column"]
    check([int(g.get("data-bin")) for g in columns] == list(range(len(capacities))),
          f"{name}: bin columns {[g.get('data-bin') for g in columns]}")
    heights = []
    seen = {}
    for bin_index, column in enumerate(columns):
        fill = sum(s for s, b in zip(sizes, bins) if b == bin_index)
        check(column.get("data-capacity") == str(capacities[bin_index]), f"{name}: capacity")
        check(column.get("data-fill") == str(fill), f"{name}: bin {bin_index} fill")
        outline = [r for r in column.findall(SVG + "rect") if r.get("class") == "bin"]
        check(len(outline) == 1, f"{name}: bin {bin_index} outline")
        heights.append((float(outline[0].get("height")), capacities[bin_index]))
        texts = [t.text for t in column.iter(SVG + "text")]
        check(f"{fill} / {capacities[bin_index]}" in " ".join(texts), f"{name}: fill text {texts}")
        for item in column.findall(SVG + "g"):
            seen[int(item.get("data-index"))] = (item, bin_index)

    aside = [g for g in groups if g.get("class") == "dropped-items"]
    check(len(aside) == (1 if dropped else 0), f"{name}: {len(aside)} groups of dropped items")
    for group in aside:
        for item in group.findall(SVG + "g"):
            check(item.get("class") == "item dropped", f"{name}: dropped item class")
            seen[int(item.get("data-index"))] = (item, -1)

    check(sorted(seen) == list(range(len(sizes))), f"{name}: items drawn {sorted(seen)}")
    for index, (item, bin_index) in seen.items():
        check(bin_index == bins[index], f"{name}: item {index} drawn in {bin_index}")
        check(item.get("data-size") == str(sizes[index]), f"{name}: item {index} size")
        check(item.get("data-bin") == str(bins[index]), f"{name}: item {index} bin")
        title = item.find(SVG + "title").text
        check(title.startswith(f"item {index}, size {sizes[index]},"), f"{name}: title {title!r}")
        heights.append((float(item.find(SVG + "rect").get("height")), sizes[index]))
    # One scale for every bin and item: heights are proportional to the numbers. Coordinates
    # carry two decimals, hence the tolerance.
    tallest = max(heights, key=lambda pair: pair[1])
    scale = tallest[0] / tallest[1]
    for height, value in heights:
        check(abs(height - value * scale) < 0.011, f"{name}: height {height} for {value}")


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


def check_file_set(found, args, where):
    targets_per_config = {f for f in found if Path(f).name.startswith("binpackTargets-")}
    check(len(targets_per_config) == 1, f"{where}: per-configuration targets {targets_per_config}")
    missing = expected_files(args) - found
    extra = found - expected_files(args) - targets_per_config
    check(not missing and not extra, f"{where}: missing {sorted(missing)}, unexpected {sorted(extra)}")


def check_man_pages(man_dir, where):
    if shutil.which("man") is None:
        print("man not installed: manual pages not rendered")
        return
    for page in ("binpack.1", "binpack-draw.1"):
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
    check_file_set(files_under(prefix), args, "install")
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


def mode_debian(args):
    for program in ("cpack", "dpkg-deb"):
        if shutil.which(program) is None:
            print(f"{program} not installed: skipped")
            return SKIP
    out = fresh(args.scratch / "debian")
    run_ok(["cpack", "-G", "DEB", "--config", args.build / "CPackConfig.cmake", "-B", out])
    packages = sorted(out.glob("*.deb"))
    check(len(packages) == 1, f"packages built: {packages}")
    package = packages[0]
    fields = run_ok(["dpkg-deb", "-f", package, "Package", "Version", "Description"]).stdout.decode()
    for expected in ("Package: binpack", "Version: 1.0", "input order. When", "binpack-draw"):
        check(expected in fields, f"control fields lack {expected!r}:\n{fields}")
    root = fresh(args.scratch / "debian-root")
    run_ok(["dpkg-deb", "-x", package, root])
    usr = root / "usr"
    check(files_under(root) == {"usr/" + f for f in files_under(usr)}, "files outside /usr")
    check_file_set(files_under(usr), args, "debian")
    listed = run_ok(["dpkg-deb", "-c", package]).stdout.decode()
    for name in expected_files(args):
        check(f"./usr/{name}\n" in listed, f"dpkg-deb -c does not list {name}")
    check_programs(usr / args.bindir, args, "debian")
    check_man_pages(usr / args.mandir / "man1", "debian")
    print(f"{package.name}: {len(files_under(usr))} files under /usr as installed")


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


def mode_browser(args):
    browser = find_browser()
    if browser is None:
        print("no chromium on the PATH: skipped")
        return SKIP
    example = args.source / "examples" / "worked_example.txt"
    scratch = fresh(args.scratch / "browser")
    svg = scratch / "worked_example.svg"
    run_ok([args.draw, example, "/dev/stdin", svg], input=WORKED_EXAMPLE_ASSIGNMENT)
    root = ET.fromstring(svg.read_bytes())
    width, height = (int(float(root.get(key))) for key in ("width", "height"))
    png = scratch / "worked_example.png"
    with tempfile.TemporaryDirectory(dir=scratch) as profile:
        run_ok([browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                f"--user-data-dir={profile}", f"--screenshot={png}",
                f"--window-size={width},{height}", svg.as_uri()], timeout=120)
    png_width, png_height, channels, rows = png_pixels(png.read_bytes())
    check((png_width, png_height) == (width, height), f"screenshot {png_width}x{png_height}")
    # The items are drawn in colour; a page that failed to render is white or grey only.
    coloured = sum(1 for row in rows for x in range(0, len(row), channels)
                   if max(row[x:x + 3]) - min(row[x:x + 3]) > 40)
    check(coloured > width * height // 50, f"only {coloured} coloured pixels")
    if args.keep:
        shutil.copyfile(png, args.keep)
    print(f"rendered {width}x{height}, {coloured} coloured pixels")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode",
                        choices=["draw", "install", "consumer", "python", "debian", "browser"])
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
    parser.add_argument("--keep", type=Path, help="browser: copy the screenshot here")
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
