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
  start     one frame that waits for nothing: the start, the open and the
            exit, beside two bare programs doing the same on the line (one
            Qt Core program with QSerialPort, one with open and tcsetattr
            alone): the floors of a start in Qt and without it
  paced     against alarm-sim --pace (the line's byte times played) at 9600
            and at 115200 baud, the script without its rate change (every
            frame at that rate); its floor is the line time of every byte
            sent and received (10 bits a byte, 8N1) plus the silence the
            line keeps before each frame (3.5 characters, 1.75 ms above
            19200 baud)

They are interleaved and shuffled, round by round, with a pause between
launches. Times are alarm-cli's whole run (start to exit) as the shell sees it.
It first measures the peak memory of a dry run of a million-line script.
With --scan it also times a full scan (eight rates, addresses 1-254, --all)
and compares it with its floors: each probe's silence and line time, then
for an address that answers (a hit and its confirmation) the answer's line
time, and for one that does not the wait that finds a unit answering within
the documented turnaround (20 ms): on a pseudo-terminal the turnaround and
the answer's first character, on a real line also the probe's own line
time, a receive FIFO's trigger or timeout and a USB adapter's latency timer
(protocol/linetiming.h).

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
PACED_RATES = [9600, 115200]
# The line's timing, as protocol/linetiming.h states it (seconds).
TURNAROUND = 0.020
ADAPTER_LATENCY = 0.016
FIFO_TRIGGER, FIFO_TRIGGER_FROM, FIFO_TIMEOUT = 8, 2400, 4
PROBE_BYTES, ANSWER_BYTES = 8, 9  # read-address and its answer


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


def run_cli(build, arguments, program=None):
    """Times alarm-cli on COM1 with arguments, or program (a command line)."""
    command = program or [os.path.join(build, "cli", "alarm-cli"), "--com", "1"] + arguments
    start = time.perf_counter()
    done = subprocess.run(command, capture_output=True, check=False)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("batch.py: %s exited %d: %s"
                 % (" ".join(command), done.returncode, done.stderr.decode()))
    return elapsed, done.stdout.decode()


def characters(count, rate):
    """Seconds count characters take on an 8N1 line at rate."""
    return count * 10 / rate


def silence(rate):
    """The silence the line keeps before a frame."""
    return 0.00175 if rate > 19200 else characters(3.5, rate)


def paced_floor(records):
    """Seconds the bytes of the JSON records take on the line, with the
    silence before each frame."""
    total = 0.0
    for record in records:
        if "sent" not in record:
            continue
        count = (len(record["sent"]) + len(record["received"] or "")) // 2
        total += characters(count, record["baud"]) + silence(record["baud"])
    return total


def exchange_excess(records):
    """Seconds the exchanges took beyond their bytes' line time, from the frame
    leaving to the reply's last byte (elapsed_ms): the far end's share."""
    total = 0.0
    for record in records:
        if "sent" not in record:
            continue
        count = (len(record["sent"]) + len(record["received"] or "")) // 2
        # elapsed_ms counts whole milliseconds, cut short: half a
        # millisecond restores its mean.
        total += (record["elapsed_ms"] + 0.5) / 1000 - characters(count, record["baud"])
    return total


def rate_script(script_text):
    """The script without its rate change: every frame at one rate."""
    kept = [line for line in script_text.splitlines(keepends=True)
            if not line.split() or line.split()[0] not in ("set-baud", "baud")]
    return "".join(kept)


def spread(values):
    return "%.2f-%.2f" % (min(values), max(values))


def batch(build, runtime, rounds, script_path, paced_path):
    kinds = {
        "default": ([], [], script_path),
        "floor": ([], ["--gap", "1"], script_path),
        # The start, the open and the exit: one frame, for a unit that is not
        # there, that waits for nothing.
        "start": ([], ["--address", "2", "--wait", "0", "read-address", "--expect", "none"],
                  None),
        # The same start, open, frame and exit by a bare Qt Core program
        # (QSerialPort) and by one without Qt (open, tcsetattr, write).
        "bare qt": ([], ["alarm-bench-bare-cli"], None),
        "bare line": ([], ["alarm-bench-bare-line"], None),
    }
    for rate in PACED_RATES:
        kinds["paced %d" % rate] = (["--pace", "--baud", str(rate)], ["--baud", str(rate)],
                                    paced_path)
    times = {kind: [] for kind in kinds}
    floors = {}
    excess = {kind: [] for kind in kinds}
    for _ in range(rounds):
        order = list(kinds)
        random.shuffle(order)
        for kind in order:
            sim_arguments, cli_arguments, path = kinds[kind]
            sim = Sim(build, runtime, sim_arguments)
            try:
                if kind.startswith("bare"):
                    program = [os.path.join(build, "bench", cli_arguments[0]),
                               os.path.realpath(sim.link), "9600"]
                    elapsed, out = run_cli(build, [], program)
                else:
                    script = ["--script", path] if path else []
                    elapsed, out = run_cli(build, ["--json"] + script + cli_arguments)
            finally:
                sim.stop()
            times[kind].append(elapsed)
            if kind.startswith("paced"):
                records = [json.loads(line) for line in out.splitlines()]
                floors.setdefault(kind, paced_floor(records))
                excess[kind].append(exchange_excess(records))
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
    start_ms = ms["start"] - silence(9600) * 1000
    print("  start, open, exit  median %7.1f ms (one frame that waits for nothing, less its"
          " silence)" % start_ms)
    print("  bare Qt Core       median %7.1f ms (QCoreApplication, QSerialPort's open with its"
          " lock file, the frame, close)" % ms["bare qt"])
    print("  bare, no Qt        median %7.1f ms (open, tcsetattr, the frame, close)"
          % ms["bare line"])
    print("  alarm-cli's own    %7.1f ms of its start beyond the bare Qt program's"
          % (start_ms - ms["bare qt"]))
    for rate in PACED_RATES:
        kind = "paced %d" % rate
        floor_ms = floors[kind] * 1000
        paced_ratios = [t * 1000 / floor_ms for t in times[kind]]
        print("  paced at %-6d    median %7.1f ms, line time and silences %.1f ms"
              % (rate, ms[kind], floor_ms))
        print("  ratio              %.2fx (round by round %s)   target <= 1.1x: %s"
              % (ms[kind] / floor_ms, spread(paced_ratios),
                 "MET" if ms[kind] <= 1.1 * floor_ms else "MISSED"))
        print("  less the start     %.2fx; the floor with a bare Qt program's start %.2fx,"
              " with a bare start without Qt %.2fx"
              % ((ms[kind] - start_ms) / floor_ms, (floor_ms + ms["bare qt"]) / floor_ms,
                 (floor_ms + ms["bare line"]) / floor_ms))
        far_ms = statistics.median(excess[kind]) * 1000
        own_ms = ms[kind] - start_ms - floor_ms - far_ms
        print("  of the excess      the simulator's pacing %.1f ms (its exchanges beyond their"
              " line time), alarm-cli's own %.1f ms; less both %.2fx"
              % (far_ms, own_ms, (floor_ms + own_ms) / floor_ms))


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


def no_answer_wait(rate, receiver):
    """The wait after a probe has left that finds a unit answering within the
    turnaround: until its answer's first character is there, and with a real
    receiver until the FIFO or the adapter hands it over."""
    if not receiver:
        return max(silence(rate), TURNAROUND + characters(1, rate))
    trigger = FIFO_TRIGGER if rate >= FIFO_TRIGGER_FROM else 1
    fifo = characters(trigger if ANSWER_BYTES >= trigger else ANSWER_BYTES + FIFO_TIMEOUT, rate)
    adapter = characters(1, rate) + ADAPTER_LATENCY
    return max(silence(rate), TURNAROUND + max(fifo, adapter))


def scan_floor(addresses, hit_rate, answered, line_time, receiver):
    """Seconds a scan of every rate needs. A probe that is answered (a hit or
    its confirmation) costs its bytes and the answer's and the silence after
    it; one that is not, its bytes and the wait (which holds the silence)."""
    total = 0.0
    for rate in RATES:
        probe = characters(PROBE_BYTES, rate) if line_time else 0.0
        answer = characters(ANSWER_BYTES, rate) if line_time else 0.0
        heard = answered if rate == hit_rate else 0
        unanswered = addresses - (1 if heard else 0)
        total += unanswered * (probe + no_answer_wait(rate, receiver))
        total += heard * (probe + answer + silence(rate))
    return total


def scan(build, runtime):
    # The unit answers at the last rate tried, so --all covers every probe.
    sim = Sim(build, runtime, ["--baud", "115200", "--address", "200"])
    try:
        elapsed, out = run_cli(build, ["--all", "--json", "scan"])
    finally:
        sim.stop()
    summary = json.loads(out.splitlines()[-1])
    addresses = 254
    # Probes beyond one an address and rate are confirmations of hits.
    answered = summary["hits"] + max(0, summary["probes"] - addresses * len(RATES))
    line_floor = scan_floor(addresses, 115200, answered, True, True)
    pty_floor = scan_floor(addresses, 115200, answered, False, False)
    waits = scan_floor(addresses, 115200, answered, False, True)
    print("alarm-cli scan: 8 rates x addresses 1-254, %d probes, %d hit"
          % (summary["probes"], summary["hits"]))
    print("  whole run, a pty   %7.1f s" % elapsed)
    print("  floor, a real line %7.1f s (each probe's bytes, then the wait for a 20 ms unit"
          " through a FIFO or an adapter)" % line_floor)
    print("  floor, a pty       %7.1f s   ratio %.2fx (no bytes' time, no receiver to wait for)"
          % (pty_floor, elapsed / pty_floor))
    print("  the real line's waits without its bytes' time %7.1f s   ratio %.2fx"
          "   target <= 1.1x: %s"
          % (waits, elapsed / waits, "MET" if elapsed <= 1.1 * waits else "MISSED"))


def main():
    parser = argparse.ArgumentParser(description="alarm-cli's batch and scan against alarm-sim")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--scan", action="store_true", help="also time a full scan (3 min)")
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="alarm-batch-") as runtime:
        os.chmod(runtime, 0o700)
        os.environ["XDG_RUNTIME_DIR"] = runtime
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as script:
            script.write(unit_script())
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as paced:
            paced.write(rate_script(unit_script()))
        try:
            memory(options.build)
            batch(options.build, runtime, options.rounds, script.name, paced.name)
            if options.scan:
                scan(options.build, runtime)
        finally:
            os.unlink(script.name)
            os.unlink(paced.name)


if __name__ == "__main__":
    main()
