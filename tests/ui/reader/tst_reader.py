# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

"""A screen reader's user does the whole job: the window read over AT-SPI and
worked by keyboard, each check what a reader hears. Runs inside session.sh:
    session.sh /usr/bin/python3 tst_reader.py <alarm-tester> [check...]"""

import sys
import threading
import time
import traceback

import pyatspi

from reader import Heard, Line, Program, focus, key, labelled_by, pump, wait_xdotool_window

TITLE = "Morvessa 声光报警器测试软件"
LISTS = [("串口号", "COM1"), ("波特率", "9600"), ("数据位", "8"), ("停止位", "1")]


class Failed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failed(what)


def combo(program, caption):
    for box in program.all(pyatspi.ROLE_COMBO_BOX):
        if labelled_by(box)[:1] == [caption]:
            return box
    raise Failed("no combo box labelled by " + caption)


def start(path):
    program = Program(path)
    check(wait_xdotool_window(TITLE), "the window is on the display")
    return program


def lists_say_caption_and_value(path):
    line = Line(1)
    program = start(path)
    heard = Heard()
    try:
        for caption, value in LISTS:
            box = combo(program, caption)
            check(box.name == value, "%s says its value: %r" % (caption, box.name))
            check(box.getState().contains(pyatspi.STATE_COLLAPSED), caption + " collapsed")
            # Orca reads a combo box's value from its text.
            check(box.queryText().getText(0, -1) == value, caption + "'s text is its value")
        baud = combo(program, "波特率")
        check(focus(baud), "波特率 takes the focus")
        heard.clear()
        key("Down")
        check(pump(10, until=lambda: baud.name == "19200"), "Down gives 19200: %r" % baud.name)
        pump(0.3)
        changes = [e for e in heard.of("object:property-change:accessible-name")
                   if e[1] == pyatspi.ROLE_COMBO_BOX]
        check(changes and changes[-1][2] == "19200",
              "the change is a name change read as 19200: %r" % changes)
        check(heard.of("object:selection-changed", pyatspi.ROLE_COMBO_BOX),
              "and a selection change")
        # What Orca speaks of the change: the new text, inserted where the
        # list's text is selected.
        inserts = [e for e in heard.of("object:text-changed:insert", pyatspi.ROLE_COMBO_BOX)]
        check(inserts and inserts[-1][5] == "19200" and inserts[-1][3] == 0,
              "the new entry is inserted as the list's text: %r" % inserts)
        text = baud.queryText()
        check(text.getNSelections() == 1 and text.getSelection(0) == (0, 5),
              "and selected while the list has the focus")
        check(not heard.of("object:text-changed:delete", pyatspi.ROLE_COMBO_BOX),
              "no deletion a reader would call the selection deleted")
        check(labelled_by(baud)[:1] == ["波特率"], "still labelled 波特率 after the change")
        key("Up")
        check(pump(10, until=lambda: baud.name == "9600"), "Up gives 9600 back")
    finally:
        heard.close()
        program.stop()
        line.close()


def port_list_for_the_ear(path):
    line = Line(1)
    program = start(path)
    heard = Heard()
    try:
        ports = combo(program, "串口号")
        check(focus(ports), "串口号 takes the focus")
        heard.clear()
        key("alt+Down")
        check(pump(10, until=lambda: ports.getState().contains(pyatspi.STATE_EXPANDED)),
              "Alt+Down expands the list")
        check(pump(10, until=lambda: heard.of("object:state-changed:focused", pyatspi.ROLE_LIST_ITEM)),
              "an entry is focused")
        entries = [e for e in heard.of("object:state-changed:focused")
                   if e[3] == 1 and e[1] == pyatspi.ROLE_LIST_ITEM]
        check(entries[0][2] == "COM1", "the first entry focused is the selected one: %r" % entries)
        lists = [e for e in heard.of("object:state-changed:focused")
                 if e[3] == 1 and e[1] == pyatspi.ROLE_LIST]
        check(all(e[2] == "串口号" for e in lists), "the popup is named by the caption: %r" % lists)
        popup = pyatspi.findDescendant(ports, lambda o: o is not None and o.getRole() == pyatspi.ROLE_LIST)
        check(popup is not None, "the popup is the list's child")
        first = popup.getChildAtIndex(0)
        check(first.name == "COM1" and "alarm-tester" not in first.description
              and first.description.startswith(line.slave_path),
              "COM1 describes its device: %r" % first.description)
        second = popup.getChildAtIndex(1)
        check("不存在" in second.description, "COM2 says it is not there: %r" % second.description)
        key("Escape")
        check(pump(10, until=lambda: not ports.getState().contains(pyatspi.STATE_EXPANDED)),
              "Escape: expanded cleared")
        check(ports.getState().contains(pyatspi.STATE_COLLAPSED), "collapsed again")
        pump(10, until=lambda: not any(popup.getChildAtIndex(i).getState().contains(pyatspi.STATE_FOCUSED)
                                      for i in range(popup.childCount)))
        focused = [popup.getChildAtIndex(i).name for i in range(popup.childCount)
                   if popup.getChildAtIndex(i).getState().contains(pyatspi.STATE_FOCUSED)]
        check(not focused, "no entry of the closed popup claims the focus: %r" % focused)
        check(ports.getState().contains(pyatspi.STATE_FOCUSED), "the list has the focus again")
    finally:
        heard.close()
        program.stop()
        line.close()


def reply_is_heard(path):
    line = Line(1)
    program = start(path)
    heard = Heard()
    try:
        opener = program.named(pyatspi.ROLE_PUSH_BUTTON, "打开端口")
        check(focus(opener), "打开端口 takes the focus")
        heard.clear()
        key("space")
        check(pump(10, until=lambda: "端口已打开..." in heard.notifications()),
              "opening is heard: %r" % heard.notifications())
        flash = program.named(pyatspi.ROLE_PUSH_BUTTON, "闪光")
        check(pump(10, until=lambda: flash.getState().contains(pyatspi.STATE_SHOWING)), "闪光 shown")
        check(focus(flash), "闪光 takes the focus")
        heard.clear()
        key("space")
        frame = line.read_quiet()
        check(frame, "闪光 puts its frame on the line")
        reply = bytes.fromhex("01 10 00 1A 00 01 61 CE 99")
        line.write(reply[:4])
        time.sleep(0.05)
        line.write(reply[4:])
        spoken = lambda: [n for n in heard.notifications() if n and n.startswith("收到")]
        check(pump(10, until=spoken), "the reply is heard without moving")
        check(spoken()[-1] == "收到 9 字节：01 10 00 1A 00 01 61 CE …",
              "heard as its size and first bytes: %r" % spoken())
        check(len(spoken()) == 1, "once, after the reply went quiet: %r" % spoken())
        check(flash.getState().contains(pyatspi.STATE_FOCUSED), "the focus stayed on 闪光")
        closer = program.named(pyatspi.ROLE_PUSH_BUTTON, "关闭端口")
        check(focus(closer), "关闭端口 takes the focus")
        heard.clear()
        key("space")
        check(pump(10, until=lambda: "端口已关闭！" in heard.notifications()),
              "closing is heard: %r" % heard.notifications())
        # Opened again, then the line goes away under it.
        check(focus(opener), "打开端口 again")
        key("space")
        check(pump(10, until=lambda: closer.getState().contains(pyatspi.STATE_ENABLED)), "open again")
        heard.clear()
        line.close()
        check(pump(5, until=lambda: "串口连接已断开，端口已关闭" in heard.notifications()),
              "losing the port is heard: %r" % heard.notifications())
        key("Return")  # the error box
    finally:
        heard.close()
        program.stop()


def spinner_keys_as_on_windows(path):
    line = Line(1)
    program = start(path)
    try:
        opener = program.named(pyatspi.ROLE_PUSH_BUTTON, "打开端口")
        check(focus(opener), "打开端口 takes the focus")
        key("space")
        bar = program.named(pyatspi.ROLE_SCROLL_BAR, "当前设备地址 微调")
        box = program.named(pyatspi.ROLE_TEXT, "当前设备地址")
        check(pump(10, until=lambda: bar is not None and bar.getState().contains(pyatspi.STATE_SHOWING)),
              "the spinner is shown")
        check(focus(bar), "the spinner takes the focus")
        value = bar.queryValue()
        text = box.queryText()
        for sameAs, sideways in (("Down", "Right"), ("Up", "Left")):
            before = value.currentValue
            key(sameAs)
            pump(5, until=lambda: value.currentValue != before)
            step = value.currentValue - before
            check(step != 0, sameAs + " steps")
            mid = value.currentValue
            key(sideways)
            pump(5, until=lambda: value.currentValue != mid)
            check(value.currentValue - mid == step,
                  "%s steps as %s does: %r then %r" % (sideways, sameAs, step, value.currentValue - mid))
            shown = text.getText(0, -1)
            check(int(shown) == int(value.currentValue), "the address shows it: %r" % shown)
    finally:
        program.stop()
        line.close()


def read_only_boxes(path):
    line = Line(1)
    program = start(path)
    try:
        for name in ("数据发送", "数据接收"):
            box = program.named(pyatspi.ROLE_TEXT, name)
            check(box is not None, name + " is there")
            state = box.getState()
            check(state.contains(pyatspi.STATE_READ_ONLY), name + " is read only")
            check(not state.contains(pyatspi.STATE_EDITABLE), name + " does not claim editable")
    finally:
        program.stop()
        line.close()


def flood_cannot_cut_it_off(path):
    """64 MiB into an open port with a reader listening: every text event
    bounded, and the program still on the bus and answering afterwards."""
    line = Line(1)
    program = start(path)
    heard = Heard(keep_sources=False)
    try:
        opener = program.named(pyatspi.ROLE_PUSH_BUTTON, "打开端口")
        check(focus(opener), "打开端口 takes the focus")
        key("space")
        closer = program.named(pyatspi.ROLE_PUSH_BUTTON, "关闭端口")
        check(pump(10, until=lambda: closer.getState().contains(pyatspi.STATE_ENABLED)), "port open")
        received = program.named(pyatspi.ROLE_TEXT, "数据接收").queryText()
        total = 64 << 20
        block = bytes(range(256)) * 256
        writer = threading.Thread(target=lambda: [line.write(block) for _ in range(total // len(block))])
        writer.start()
        while writer.is_alive():
            pump(0.05)
        done = pump(120, until=lambda: received.characterCount == 2 * total)
        check(done, "all 64 MiB shown: %d characters" % received.characterCount)
        pump(1)
        check(program.on_bus(), "the program is still on the bus")
        inserts = heard.of("object:text-changed:insert")
        check(inserts, "the flood was told")
        check(heard.longest_text <= 1000, "no event carried more than 1000 characters: %d"
              % heard.longest_text)
        flash = program.named(pyatspi.ROLE_PUSH_BUTTON, "闪光")
        check(focus(flash), "闪光 takes the focus after the flood")
        line.drain()
        key("space")
        check(line.read_quiet(), "and its frame reaches the line")
        print("   flood: %d insert events, longest %d characters, peak memory %d KiB"
              % (len(inserts), heard.longest_text, program.peak_memory_kib()))
    finally:
        heard.close()
        program.stop()
        line.close()


CHECKS = [lists_say_caption_and_value, port_list_for_the_ear, reply_is_heard,
          spinner_keys_as_on_windows, read_only_boxes, flood_cannot_cut_it_off]


def main():
    path = sys.argv[1]
    wanted = sys.argv[2:]
    failed = 0
    for run in CHECKS:
        if wanted and run.__name__ not in wanted:
            continue
        try:
            run(path)
            print("PASS   : " + run.__name__)
        except Exception as error:  # a failed check or a broken run
            failed += 1
            print("FAIL!  : %s: %s" % (run.__name__, error))
            if not isinstance(error, Failed):
                traceback.print_exc()
        sys.stdout.flush()
    print("Totals: %d failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
