#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Installs what is needed, builds, and starts the tool with a virtual alarm
# (alarm-sim) on COM1 for the session; the simulator stops when the tool exits.
#   scripts/run.sh               the tool and the virtual alarm
#   scripts/run.sh --hardware    the tool alone, for a real device
#   ALARM_SIM_COM=5 scripts/run.sh    the virtual alarm on COM5 instead
# The window needs a display: without DISPLAY or WAYLAND_DISPLAY (or a
# QT_QPA_PLATFORM of your choosing) it stops with status 2 before installing
# or building anything.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'END'
run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), and the window needs one.
run.sh: start it from a terminal in a desktop session, with --hardware there for a real device,
run.sh: or on a virtual X server: xvfb-run -a bash scripts/run.sh
run.sh: (bash scripts/install-deps.sh xvfb installs xvfb-run). Nothing was installed or built.
END
  exit 2
fi
bash scripts/install-deps.sh run
bash scripts/build.sh

if [ "${1:-}" = "--hardware" ]; then
  exec ./build/ui/alarm-tester
fi

com="${ALARM_SIM_COM:-1}"
log="$(mktemp)"
# The simulator's log goes to the terminal as well as to the file read below.
./build/sim/alarm-sim --com "$com" > >(tee "$log") 2>&1 &
sim=$!
stop_sim() {
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  rm -f "$log"
}
trap stop_sim EXIT
trap 'exit 130' INT TERM HUP

# Start the tool once COM1 is published (the simulator says so on its first line).
for _ in $(seq 100); do
  grep -q "Ctrl+C" "$log" && break
  if ! kill -0 "$sim" 2>/dev/null; then
    wait "$sim" && rc=0 || rc=$?
    echo "run.sh: the virtual alarm did not start (exit $rc)." >&2
    [ "$rc" -eq 3 ] && echo "run.sh: COM$com is already linked to a live device; try ALARM_SIM_COM=<n> or --hardware." >&2
    exit 1
  fi
  sleep 0.1
done
grep -q "Ctrl+C" "$log" || { echo "run.sh: the virtual alarm did not start in time." >&2; exit 1; }
echo "run.sh: open COM$com in the tool; the virtual alarm logs each frame here."
./build/ui/alarm-tester
