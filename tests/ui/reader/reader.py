# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

"""The window as a screen reader meets it over AT-SPI: the program started on
the session's display with Qt's bridge on, its tree read with pyatspi, its
events heard as a reader registers for them, keys pressed on the X server
(xdotool) and a serial line whose far end is held here (a pseudo-terminal
published as COMn in the session's port directory). Used by tst_reader.py and
bench/readerflood.py; runs inside tests/ui/reader/session.sh."""

import os
import pty
import select
import subprocess
import time
import tty

import pyatspi
from gi.repository import Atspi, GLib

# Events Debian 12's Orca registers for (Qt's bridge sends some only while a
# listener for them is registered: a list's name change follows a listener
# for values).
READER_EVENTS = [
    "object:property-change:accessible-value",
    "object:property-change:accessible-description",
    "object:value-changed",
    "object:text-selection-changed",
    "object:state-changed:selected",
    "object:state-changed:showing",
    "object:state-changed:focused",
    "object:state-changed:expanded",
    "object:property-change:accessible-name",
    "object:selection-changed",
    "object:text-changed:insert",
    "object:text-changed:delete",
    "object:text-caret-moved",
    "focus:",
]


def pump(seconds=0.0, until=None):
    """Turns the event loop (events arrive through it) for up to seconds, or
    until until() holds; gives until()'s last answer (True without one)."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if until is not None and until():
            return True
        if time.monotonic() >= deadline:
            return until is None
        time.sleep(0.01)


class Heard:
    """Events as a reader gets them: type, source role and name, details and
    payload, noted when they arrive (the source is asked then, as Orca does)."""

    def __init__(self, types=READER_EVENTS, keep_sources=True):
        self.events = []
        self.longest_text = 0
        self.keep_sources = keep_sources
        self._types = types
        pyatspi.Registry.registerEventListener(self._on_event, *types)

    def close(self):
        pyatspi.Registry.deregisterEventListener(self._on_event, *self._types)

    def _on_event(self, event):
        data = event.any_data
        if isinstance(data, str):
            self.longest_text = max(self.longest_text, len(data))
        if not self.keep_sources:
            self.events.append((event.type, None, None, event.detail1, event.detail2, None))
            return
        try:
            role, name = event.source.getRole(), event.source.name
        except Exception:  # the source went away meanwhile
            role, name = None, None
        self.events.append((event.type, role, name, event.detail1, event.detail2,
                            data if isinstance(data, str) else None))

    def clear(self):
        self.events.clear()
        self.longest_text = 0

    def of(self, prefix, role=None):
        return [e for e in self.events if e[0].startswith(prefix) and (role is None or e[1] == role)]

    def notifications(self):
        """What a reader speaks from notifications: the names of those that
        became showing."""
        return [e[2] for e in self.of("object:state-changed:showing", pyatspi.ROLE_NOTIFICATION)
                if e[3] == 1]


class Line:
    """A serial line whose far end the test holds, published as COMn."""

    def __init__(self, com):
        self.master, slave = pty.openpty()
        tty.setraw(slave)
        self.slave_path = os.ttyname(slave)
        self._slave = slave  # kept open so the line does not hang up between opens
        ports = os.path.join(os.environ["XDG_RUNTIME_DIR"], "alarm-tester", "ports")
        os.makedirs(ports, exist_ok=True)
        self.link = os.path.join(ports, "COM%d" % com)
        if os.path.lexists(self.link):
            os.unlink(self.link)
        os.symlink(self.slave_path, self.link)

    def read_quiet(self, quiet=0.3, timeout=5.0):
        got = b""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], quiet)
            if not ready:
                if got:
                    break
                continue
            got += os.read(self.master, 65536)
        return got

    def drain(self):
        while select.select([self.master], [], [], 0)[0]:
            os.read(self.master, 65536)

    def write(self, data):
        os.write(self.master, data)

    def close(self):
        os.close(self.master)
        os.close(self._slave)
        if os.path.lexists(self.link):
            os.unlink(self.link)


class Program:
    """alarm-tester on the session's display, found on the bus."""

    def __init__(self, path):
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.process = subprocess.Popen([path], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.app = None
        found = pump(20, until=lambda: self._find() is not None)
        if not found:
            self.stop()
            raise RuntimeError("alarm-tester did not appear on the accessibility bus")
        self.app = self._find()
        # Asked afresh each time, as the window builds its command frame
        # after the first paint and changes states a reader reads.
        self.app.set_cache_mask(Atspi.Cache.NONE)
        if not pump(10, until=lambda: self.named(pyatspi.ROLE_PUSH_BUTTON, "闪光") is not None):
            raise RuntimeError("the window's command buttons did not appear")

    def _find(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    def on_bus(self):
        """The program is still on the accessibility bus and answers there."""
        app = self._find()
        if app is None:
            return False
        try:
            return app.childCount >= 1 and bool(app.getChildAtIndex(0).name)
        except Exception:
            return False

    def all(self, role):
        return pyatspi.findAllDescendants(self.app, lambda o: o is not None and o.getRole() == role)

    def named(self, role, name):
        found = pyatspi.findDescendant(
            self.app, lambda o: o is not None and o.getRole() == role and o.name == name)
        return found

    def peak_memory_kib(self):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return -1

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def key(*names):
    """Keys pressed on the X server, to the window that has the focus."""
    subprocess.run(["xdotool", "key", "--clearmodifiers"] + list(names), check=True)


def focus(obj):
    """Puts the keyboard focus on obj, as a reader's "go to" does."""
    obj.queryComponent().grabFocus()
    pump(5, until=lambda: obj.getState().contains(pyatspi.STATE_FOCUSED))
    return obj.getState().contains(pyatspi.STATE_FOCUSED)


def labelled_by(obj):
    names = []
    for relation in obj.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def wait_xdotool_window(title, seconds=10):
    """Waits for the window with title to be there and gives it the focus."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--name", title], capture_output=True,
                               text=True).stdout.split()
        if found:
            subprocess.run(["xdotool", "windowactivate", "--sync", found[0]],
                           capture_output=True)
            return True
        time.sleep(0.1)
    return False


def first_byte_after(line, action, timeout=3.0):
    """Seconds from action() to the first byte on the line."""
    line.drain()
    start = time.monotonic()
    action()
    ready, _, _ = select.select([line.master], [], [], timeout)
    if not ready:
        return None
    return time.monotonic() - start

