#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Runs a command as a screen reader's user meets the window: on a private X
# server with a window manager, a session bus of its own and the
# accessibility bus and registry on it, Qt's bridge always on.
#   session.sh <command...>
# Exits 77 (skipped) when a tool is missing, unless CI=true, where that fails.
set -euo pipefail
# The system's Python, where the bindings are (not one a user has put first).
PYTHON=/usr/bin/python3
need=(Xvfb openbox xdotool dbus-run-session "$PYTHON" /usr/libexec/at-spi-bus-launcher)
missing=()
for tool in "${need[@]}"; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "$tool" ] || missing+=("$tool")
done
"$PYTHON" -c 'import pyatspi' 2>/dev/null || missing+=(python3-pyatspi)
if [ "${#missing[@]}" -gt 0 ]; then
  echo "session.sh: missing ${missing[*]} (scripts/install-deps.sh reader installs them)" >&2
  if [ "${CI:-}" = "true" ]; then exit 1; fi
  exit 77
fi

if [ -z "${READER_SESSION_INSIDE:-}" ]; then
  export READER_SESSION_INSIDE=1
  exec dbus-run-session -- bash "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number of its own: Xvfb picks the first free one and says which.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
# Keys reach the window the manager makes active: wait until it manages.
for _ in $(seq 200); do xdotool get_desktop >/dev/null 2>&1 && break; sleep 0.05; done
xdotool get_desktop >/dev/null 2>&1 || { echo "session.sh: openbox did not start" >&2; cat "$work/openbox.log" >&2; exit 1; }
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$@"
