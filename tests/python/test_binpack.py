"""The Python module binpack: the worked example, rejected text, stops, and agreement with the
binpack tool. Run by CTest with the staged package on PYTHONPATH; BINPACK_TOOL names the tool and
BINPACK_HARD_INSTANCE an instance that takes far longer than any test."""

import os
import random
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import xml.etree.ElementTree as ET

import binpack

WORKED_EXAMPLE = ([10, 5], [7, 6, 3, 2])


def hard_instance():
    with open(os.environ["BINPACK_HARD_INSTANCE"], "rb") as f:
        return binpack.parse(f.read())


class WorkedExample(unittest.TestCase):
    def test_pack_returns_the_bins(self):
        self.assertEqual(binpack.pack(*WORKED_EXAMPLE), [0, -1, 1, 0])
        self.assertEqual(binpack.pack((10, 5), iter([7, 6, 3, 2]), time_limit=10), [0, -1, 1, 0])
        self.assertEqual(binpack.format_assignment([0, -1, 1, 0]), "0 -1 1 0 ")

    def test_solve_gives_an_exact_result_that_draws_itself(self):
        result = binpack.solve(*WORKED_EXAMPLE)
        self.assertTrue(result.exact)
        self.assertEqual(result.outcome, "exact")
        self.assertEqual(result.bins, [0, -1, 1, 0])
        self.assertEqual(result.dropped, [1])
        stats = result.statistics
        self.assertEqual((stats["attempts"], stats["drops"]), (2, 1))
        self.assertEqual(len(stats["closed_by"]), 14)
        picture = ET.fromstring(result._repr_svg_())
        self.assertTrue(picture.tag.endswith("svg"))
        self.assertIn("exact", repr(result))

    def test_version(self):
        self.assertRegex(binpack.__version__, r"^\d+\.\d+\.\d+$")


class Errors(unittest.TestCase):
    def test_invalid_instances_raise_value_error(self):
        cases = {
            "no_bins": ([], [1]),
            "no_items": ([1], []),
            "zero_capacity": ([4, 0], [1]),
            "negative_size": ([4], [1, -2]),
            "size_above_int32": ([4], [2**31]),
            "far_above_int64": ([2**80], [1]),
        }
        for name, (capacities, sizes) in cases.items():
            with self.subTest(name):
                with self.assertRaises(ValueError):
                    binpack.pack(capacities, sizes)
        for limit in (-1, float("nan"), float("inf")):
            with self.subTest(time_limit=limit):
                with self.assertRaises(ValueError):
                    binpack.pack(*WORKED_EXAMPLE, time_limit=limit)

    def test_what_is_no_integer_raises_type_error(self):
        for sizes in (["7"], [7.0], None):
            with self.subTest(sizes=sizes):
                with self.assertRaises(TypeError):
                    binpack.pack([10], sizes)

    def test_memory_running_out_raises_memory_error(self):
        # In a child whose address space is capped a little above what it holds: the library
        # cannot make its arrays of the values (the text itself, copied, still fits).
        script = (
            "import resource, binpack\n"
            "text = b'1 5 5000000 ' + b'1 ' * 5_000_000\n"
            "sizes = [1] * 5_000_000\n"
            "with open('/proc/self/statm') as f: pages = int(f.read().split()[0])\n"
            "used = pages * resource.getpagesize()\n"
            "resource.setrlimit(resource.RLIMIT_AS, (used + (14 << 20), resource.RLIM_INFINITY))\n"
            "for call in (lambda: binpack.parse(text), lambda: binpack.pack([10], sizes)):\n"
            "    try:\n"
            "        call()\n"
            "    except MemoryError:\n"
            "        print('MemoryError')\n")
        child = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                               timeout=120)
        self.assertEqual(child.stdout, "MemoryError\nMemoryError\n", child.stderr)


class Parse(unittest.TestCase):
    def test_reads_what_the_tool_reads(self):
        self.assertEqual(binpack.parse("2 10 5\n4 7 6 3 2\n"), ([10, 5], [7, 6, 3, 2]))
        instance = binpack.parse(b"1 +5 1 007 trailing text")
        self.assertEqual((instance.capacities, instance.sizes), ([5], [7]))

    def test_rejected_text_says_why_and_where(self):
        cases = {
            "empty": ("", "ended_early", 0, 0),
            "ends_early": ("1 5 2 3", "ended_early", 7, 4),
            "letter": ("2 5 x 1 1", "not_a_number", 4, 2),
            "negative": ("2 5 -3 1 1", "below_one", 4, 2),
            "hex_reads_as_zero": ("1 0x1F 1 5", "below_one", 2, 1),
            "too_large": ("1 5 1 2147483648", "too_large", 6, 3),
            "byte_order_mark": (b"\xef\xbb\xbf1 5 1 5", "not_a_number", 0, 0),
        }
        for name, (text, reason, offset, value_index) in cases.items():
            with self.subTest(name):
                with self.assertRaises(binpack.ParseError) as caught:
                    binpack.parse(text)
                error = caught.exception
                self.assertIsInstance(error, ValueError)
                self.assertEqual((error.reason, error.offset, error.value_index),
                                 (reason, offset, value_index))
                self.assertIn(f"at byte {offset}", str(error))
        with self.assertRaises(TypeError):
            binpack.parse(12)


class Stopping(unittest.TestCase):
    def test_a_time_limit_stops_a_hard_instance(self):
        capacities, sizes = hard_instance()
        start = time.monotonic()
        result = binpack.solve(capacities, sizes, time_limit=0.2)
        elapsed = time.monotonic() - start
        self.assertEqual(result.outcome, "deadline")
        self.assertFalse(result.exact)
        self.assertIsNone(result.bins)
        self.assertIsNone(result._repr_svg_())
        self.assertGreater(result.statistics["nodes"], 0)
        self.assertLess(elapsed, 5)
        self.assertGreaterEqual(elapsed, 0.2)
        with self.assertRaises(ValueError):
            result.svg()
        with self.assertRaises(TimeoutError):
            binpack.pack(capacities, sizes, time_limit=0.05)

    def test_sigint_stops_a_long_pack_with_keyboard_interrupt(self):
        capacities, sizes = hard_instance()
        timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
        start = time.monotonic()
        timer.start()
        try:
            with self.assertRaises(KeyboardInterrupt):
                binpack.pack(capacities, sizes)
        finally:
            timer.cancel()
        self.assertLess(time.monotonic() - start, 5)
        # The module still works afterwards.
        self.assertEqual(binpack.pack(*WORKED_EXAMPLE), [0, -1, 1, 0])

    def test_other_threads_run_while_it_searches(self):
        capacities, sizes = hard_instance()
        ticks = 0
        done = threading.Event()

        def count():
            nonlocal ticks
            while not done.is_set():
                ticks += 1
                time.sleep(0.001)

        counter = threading.Thread(target=count)
        counter.start()
        try:
            binpack.solve(capacities, sizes, time_limit=0.3)
        finally:
            done.set()
            counter.join()
        self.assertGreater(ticks, 50)


class AgreesWithTheTool(unittest.TestCase):
    def test_random_instances(self):
        rng = random.Random(20250104)
        tool = os.environ["BINPACK_TOOL"]
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "instance.txt")
            for i in range(300):
                capacities = [rng.randint(1, 60) for _ in range(rng.randint(1, 6))]
                sizes = [rng.randint(1, 40) for _ in range(rng.randint(1, 14))]
                text = (f"{len(capacities)} {' '.join(map(str, capacities))}\n"
                        f"{len(sizes)} {' '.join(map(str, sizes))}\n")
                with open(path, "w") as f:
                    f.write(text)
                printed = subprocess.run([tool, path], capture_output=True, check=True).stdout
                with self.subTest(i=i, text=text):
                    self.assertEqual(binpack.parse(text), (capacities, sizes))
                    bins = binpack.pack(capacities, sizes)
                    self.assertEqual(binpack.format_assignment(bins).encode(), printed)


if __name__ == "__main__":
    unittest.main()
