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
# alarm-sim --background returns once COMn is published (or with the status
# it would have ended with); its log goes to the file, shown here as it grows.
started=$(./build/sim/alarm-sim --com "$com" --background --log "$log") && rc=0 || rc=$?
if [ "$rc" -ne 0 ]; then
  rm -f "$log"
  echo "run.sh: the virtual alarm did not start (exit $rc)." >&2
  [ "$rc" -eq 3 ] && echo "run.sh: COM$com is already linked to a live device; try ALARM_SIM_COM=<n> or --hardware." >&2
  exit 1
fi
sim=${started%% *}
tail -n +1 -f --pid="$sim" "$log" &
shown=$!
stop_sim() {
  ./build/sim/alarm-sim --com "$com" --stop >/dev/null 2>&1 || true
  kill "$shown" 2>/dev/null || true
  wait "$shown" 2>/dev/null || true
  rm -f "$log"
}
trap stop_sim EXIT
trap 'exit 130' INT TERM HUP

echo "run.sh: open COM$com in the tool; the virtual alarm logs each frame here."
./build/ui/alarm-tester
