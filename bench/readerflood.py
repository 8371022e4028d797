# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

"""A 64 MiB flood into an open port with a screen reader listening, against
the same window with none: the program's peak memory, whether it is still on
the accessibility bus, and a click on 闪光 afterwards to its first byte on the
line. Runs inside tests/ui/reader/session.sh:
    tests/ui/reader/session.sh /usr/bin/python3 bench/readerflood.py build/ui/alarm-tester [--rounds N] [--clicks N]
"""

import argparse
import os
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "ui", "reader"))

import pyatspi  # noqa: E402
from reader import Heard, Line, Program, first_byte_after, focus, key, pump, wait_xdotool_window  # noqa: E402

TITLE = "Morvessa 声光报警器测试软件"
FLOOD = 64 << 20


def click(obj):
    x, y, w, h = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return lambda: subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2),
                                   "click", "1"], check=True)


def one_run(path, listening, clicks):
    line = Line(1)
    program = Program(path)
    heard = None
    try:
        wait_xdotool_window(TITLE)
        opener = program.named(pyatspi.ROLE_PUSH_BUTTON, "打开端口")
        focus(opener)
        key("space")
        closer = program.named(pyatspi.ROLE_PUSH_BUTTON, "关闭端口")
        pump(3, until=lambda: closer.getState().contains(pyatspi.STATE_ENABLED))
        if listening:
            heard = Heard(keep_sources=False)
            pump(0.5)  # the bridge hears of the listener
        received = program.named(pyatspi.ROLE_TEXT, "数据接收").queryText()
        block = bytes(range(256)) * 256
        start = time.monotonic()
        writer = threading.Thread(target=lambda: [line.write(block) for _ in range(FLOOD // len(block))])
        writer.start()
        while writer.is_alive():
            pump(0.05)
        whole = pump(300, until=lambda: received.characterCount == 2 * FLOOD)
        seconds = time.monotonic() - start
        pump(1)
        flash = program.named(pyatspi.ROLE_PUSH_BUTTON, "闪光")
        press = click(flash)
        times = []
        for _ in range(clicks):
            pump(0.1)
            t = first_byte_after(line, press)
            line.read_quiet(0.05, 1)
            if t is not None:
                times.append(t)
        return {
            "whole": whole,
            "seconds": seconds,
            "peak_kib": program.peak_memory_kib(),
            "on_bus": program.on_bus(),
            "click": statistics.median(times) if times else float("nan"),
            "clicks": len(times),
            "events": len(heard.events) if heard else 0,
            "longest": heard.longest_text if heard else 0,
        }
    finally:
        if heard:
            heard.close()
        program.stop()
        line.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--clicks", type=int, default=20)
    args = parser.parse_args()
    results = {True: [], False: []}
    for _ in range(args.rounds):
        for listening in (False, True):
            results[listening].append(one_run(args.program, listening, args.clicks))
    print("64 MiB into an open port; %d rounds, %d clicks on 闪光 after each flood" % (args.rounds, args.clicks))
    print("   %-12s %8s %10s %9s %7s %12s %8s %8s" % ("reader", "whole", "seconds", "peak MiB", "on bus",
                                                    "click ms", "events", "longest"))
    for listening in (False, True):
        for r in results[listening]:
            print("   %-12s %8s %10.2f %9.1f %7s %12.1f %8d %8d" % (
                "listening" if listening else "none", r["whole"], r["seconds"], r["peak_kib"] / 1024,
                r["on_bus"], 1000 * r["click"], r["events"], r["longest"]))
    peak = max(r["peak_kib"] for r in results[True]) / 1024
    peak_floor = max(r["peak_kib"] for r in results[False]) / 1024
    click_ratio = statistics.median(r["click"] for r in results[True]) / \
        statistics.median(r["click"] for r in results[False])
    on_bus = all(r["on_bus"] and r["whole"] for r in results[True])
    print("   peak memory with a reader: %.1f MiB (%.2fx the window's without), within 120 MiB: %s"
          % (peak, peak / peak_floor, "yes" if peak <= 120 else "NO"))
    print("   click to line after the flood, with a reader over without: %.2fx" % click_ratio)
    print("   still on the bus after every flood, every flood shown whole: %s" % ("yes" if on_bus else "NO"))
    return 0 if on_bus and peak <= 120 else 1


if __name__ == "__main__":
    sys.exit(main())
