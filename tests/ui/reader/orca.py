# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

"""What Debian 12's Orca says while the window is worked by keyboard: Orca
runs with a debug log in a private home, the window is walked (the lists, a
change of 波特率, the port list dropped down and closed, the port opened, 闪光
and its reply, closing, the line lost), and Orca's spoken output is printed
from its log. A check by ear, not a test (Orca is not among the test tools):
    tests/ui/reader/session.sh /usr/bin/python3 tests/ui/reader/orca.py build/ui/alarm-tester
"""

import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi

from reader import Line, Program, focus, key, labelled_by, pump, wait_xdotool_window


def main():
    home = tempfile.mkdtemp()
    log = os.path.join(home, "orca.log")
    orca = subprocess.Popen(["orca", "--replace", "-e", "speech", "--debug-file=" + log],
                            env=dict(os.environ, HOME=home), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    time.sleep(4)
    line = Line(1)
    program = Program(sys.argv[1])
    try:
        wait_xdotool_window("Morvessa 声光报警器测试软件")
        pump(3)
        baud = [b for b in program.all(pyatspi.ROLE_COMBO_BOX) if labelled_by(b)[:1] == ["波特率"]][0]
        focus(baud)
        pump(1)
        key("Down")
        pump(2)
        ports = [b for b in program.all(pyatspi.ROLE_COMBO_BOX) if labelled_by(b)[:1] == ["串口号"]][0]
        focus(ports)
        pump(1)
        key("alt+Down")
        pump(2)
        key("Down")
        pump(1)
        key("Escape")
        pump(2)
        focus(program.named(pyatspi.ROLE_PUSH_BUTTON, "打开端口"))
        pump(1)
        key("space")
        pump(2)
        focus(program.named(pyatspi.ROLE_PUSH_BUTTON, "闪光"))
        pump(1)
        key("space")
        line.read_quiet()
        line.write(bytes.fromhex("0110001A000161CE99"))
        pump(3)
        focus(program.named(pyatspi.ROLE_PUSH_BUTTON, "关闭端口"))
        pump(1)
        key("space")
        pump(2)
        focus(program.named(pyatspi.ROLE_PUSH_BUTTON, "打开端口"))
        key("space")
        pump(2)
        line.close()
        pump(3)
        key("Return")
        pump(2)
    finally:
        program.stop()
        orca.terminate()
        orca.wait()
    with open(log, encoding="utf-8", errors="replace") as lines:
        for entry in lines:
            if "SPEECH OUTPUT" in entry:
                print(re.sub(r"\{'established'.*|\[\{.*", "", entry.rstrip()))


if __name__ == "__main__":
    main()
