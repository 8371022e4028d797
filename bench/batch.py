#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

"""alarm-cli's batch against alarm-sim, as ratios to its floors.

The batch is the README's one-unit commissioning script (its code block that
begins "# one unit"), run by alarm-cli against a fresh alarm-sim each time:

  default   the default silence gap (scaled to the rate)
  floor     the same with --gap 1: what the batch costs when nothing waits
            for a silence
  paced     against alarm-sim --pace (the line's byte times played), from
            9600 baud; its floor is the line time of every byte sent and
            received, at the rate each went at (10 bits a byte, 8N1)

The three are interleaved and shuffled, round by round, with a pause between
launches. Times are alarm-cli's whole run (start to exit) as the shell sees it.
It first measures the peak memory of a dry run of a million-line script.
With --scan it also times a full scan (eight rates, addresses 1-254, --all)
and compares it with the line time of its frames and replies.

  bench/batch.py [--build DIR] [--rounds N] [--scan]
"""

import argparse
import json
import os
import random
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RATES = [1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200]


def unit_script():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    for block in re.findall(r"^```[a-z]*\n(.*?)^```$", text, re.S | re.M):
        if block.startswith("# one unit"):
            return block
    sys.exit("batch.py: README.md has no code block starting '# one unit'")


class Sim:
    """alarm-sim on COM1 of a private link directory."""

    def __init__(self, build, runtime, arguments):
        self.link = os.path.join(runtime, "alarm-tester", "ports", "COM1")
        self.process = subprocess.Popen(
            [os.path.join(build, "sim", "alarm-sim"), "--com", "1"] + arguments,
            stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 5
        while not os.path.exists(self.link):
            if time.monotonic() > deadline or self.process.poll() is not None:
                sys.exit("batch.py: alarm-sim did not publish COM1")
            time.sleep(0.005)

    def stop(self):
        self.process.terminate()
        self.process.wait()


def run_cli(build, arguments):
    start = time.perf_counter()
    done = subprocess.run([os.path.join(build, "cli", "alarm-cli"), "--com", "1"] + arguments,
                          capture_output=True, check=False)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("batch.py: alarm-cli %s exited %d: %s"
                 % (" ".join(arguments), done.returncode, done.stderr.decode()))
    return elapsed, done.stdout.decode()


def line_time(records):
    """Seconds the bytes of the JSON records take on an 8N1 line."""
    total = 0.0
    for record in records:
        if "sent" not in record:
            continue
        count = (len(record["sent"]) + len(record["received"] or "")) // 2
        total += count * 10 / record["baud"]
    return total


def spread(values):
    return "%.2f-%.2f" % (min(values), max(values))


def batch(build, runtime, rounds, script_path):
    kinds = {
        "default": ([], []),
        "floor": ([], ["--gap", "1"]),
        "paced": (["--pace"], []),
    }
    times = {kind: [] for kind in kinds}
    paced_floor = None
    for _ in range(rounds):
        order = list(kinds)
        random.shuffle(order)
        for kind in order:
            sim_arguments, cli_arguments = kinds[kind]
            sim = Sim(build, runtime, sim_arguments)
            try:
                elapsed, out = run_cli(build, cli_arguments + ["--json", "--script", script_path])
            finally:
                sim.stop()
            times[kind].append(elapsed)
            if kind == "paced" and paced_floor is None:
                paced_floor = line_time(json.loads(line) for line in out.splitlines())
            time.sleep(0.05)
    commands = sum(1 for line in open(script_path, encoding="utf-8")
                   if line.split("#")[0].split() and line.split()[0] not in ("address", "baud"))
    ms = {kind: statistics.median(values) * 1000 for kind, values in times.items()}
    ratios = [d / f for d, f in zip(times["default"], times["floor"])]
    print("alarm-cli batch: the README's one-unit script, %d commands, %d rounds interleaved"
          % (commands, rounds))
    print("  default gap        median %7.1f ms" % ms["default"])
    print("  --gap 1 (floor)    median %7.1f ms" % ms["floor"])
    print("  ratio              %.2fx (round by round %s)   target <= 2x: %s"
          % (ms["default"] / ms["floor"], spread(ratios),
             "MET" if ms["default"] <= 2 * ms["floor"] else "MISSED"))
    paced_ratios = [t / paced_floor for t in times["paced"]]
    print("  paced, from 9600   median %7.1f ms, line time of its bytes %.1f ms"
          % (ms["paced"], paced_floor * 1000))
    print("  ratio              %.2fx (round by round %s)   target <= 1.3x: %s"
          % (ms["paced"] / (paced_floor * 1000), spread(paced_ratios),
             "MET" if ms["paced"] <= 1.3 * paced_floor * 1000 else "MISSED"))


def memory(build):
    """Peak memory of a dry run of a million-line script."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt") as script:
        # Written in pieces: a forked child counts this process's memory
        # until it runs the program.
        for _ in range(1000):
            script.write("read-id --expect valid\n" * 1000)
        script.flush()
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        done = subprocess.run([os.path.join(build, "cli", "alarm-cli"), "--dry-run", "--script",
                               script.name], stdout=subprocess.DEVNULL, check=False)
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    if done.returncode != 0:
        sys.exit("batch.py: the million-line dry run exited %d" % done.returncode)
    note = "" if peak > before else " (an earlier child's peak was higher)"
    print("alarm-cli memory: a 1,000,000-line script, dry run: peak %.1f MB%s   target < 200 MB: %s"
          % (peak / 1024, note, "MET" if peak < 200 * 1024 else "MISSED"))


def scan(build, runtime):
    # The unit answers at the last rate tried, so --all covers every probe.
    sim = Sim(build, runtime, ["--baud", "115200", "--address", "200"])
    try:
        elapsed, out = run_cli(build, ["--all", "--json", "scan"])
    finally:
        sim.stop()
    summary = json.loads(out.splitlines()[-1])
    probe_bytes = 8 + 9  # read-address and its answer
    floor = sum(254 * probe_bytes * 10 / rate for rate in RATES)
    print("alarm-cli scan: 8 rates x addresses 1-254, default gap, %d probes, %d hit"
          % (summary["probes"], summary["hits"]))
    print("  whole run          %7.1f s" % elapsed)
    print("  line time alone    %7.1f s (frame and reply bytes at each rate)" % floor)
    print("  ratio              %.2fx" % (elapsed / floor))


def main():
    parser = argparse.ArgumentParser(description="alarm-cli's batch and scan against alarm-sim")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--scan", action="store_true", help="also time a full scan (90 s)")
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="alarm-batch-") as runtime:
        os.chmod(runtime, 0o700)
        os.environ["XDG_RUNTIME_DIR"] = runtime
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as script:
            script.write(unit_script())
        try:
            memory(options.build)
            batch(options.build, runtime, options.rounds, script.name)
            if options.scan:
                scan(options.build, runtime)
        finally:
            os.unlink(script.name)


if __name__ == "__main__":
    main()
