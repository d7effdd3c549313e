"""Running a program under a CPU-time limit and measuring its wall time, CPU time and peak
memory, through the run_measured launcher (see run_measured.cpp for why a launcher).

Limits count CPU seconds, not wall seconds, so that a busy machine does not turn a finished run
into a timeout; a wall-clock backstop still ends a run that stalls."""

import os
import signal
import subprocess
import sys
import tempfile
from dataclasses import dataclass


@dataclass
class Run:
    seconds: float  # wall time
    cpu: float  # user + system time
    finished: bool  # False when the program hit the CPU limit or the wall backstop
    status: int  # exit status, or -signal
    peak_kib: int  # maximum resident set size
    output: bytes  # everything it wrote to standard output


def stop_on_sigterm():
    """Turns SIGTERM into an exception, so that a running measurement is cleaned up."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))


def run_once(launcher, cmd, limit):
    """Runs `cmd` with standard output captured and at most `limit` CPU seconds."""
    cpu_limit = max(1, int(limit + 0.999))
    with tempfile.NamedTemporaryFile() as out:
        launch = [str(launcher), str(cpu_limit), out.name, *map(str, cmd)]
        child = subprocess.Popen(launch, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 start_new_session=True)
        try:
            report, _ = child.communicate(timeout=3 * limit + 10)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()
            return Run(3 * limit + 10, 0.0, False, -signal.SIGKILL, 0, b"")
        except BaseException:  # interrupted: take the launched program down too
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()
            raise
        if child.returncode != 0:
            raise RuntimeError(f"{launcher} could not run {cmd}")
        fields = report.split()
        status, seconds, cpu, peak = int(fields[0]), float(fields[1]), float(fields[2]), int(
            fields[3])
        if status == 127:
            raise RuntimeError(f"could not start {cmd}")
        output = out.read()
    over = status == -signal.SIGXCPU or (status == -signal.SIGKILL and cpu >= cpu_limit)
    return Run(seconds, cpu, not over, status, peak, output)
