#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Builds and renders the window and its message boxes to PNGs under Xvfb.
# Usage: scripts/screenshots.sh [OUTPUT_DIR]   (default: screenshots/)
# It brings its own X server, so it needs no display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run xvfb
bash scripts/build.sh
out="${1:-screenshots}"
mkdir -p "$out"
# An X server of its own, on a display number the server picks itself
# (-displayfd), so runs at the same time never take the same one.
fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 -dpi 96 3>"$fifo_dir/display" \
  >"$fifo_dir/xvfb.log" 2>&1 &
xvfb=$!
stop_xvfb() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$fifo_dir"
}
trap stop_xvfb EXIT
read -r display <"$fifo_dir/display" || true
if [ -z "${display:-}" ]; then
  echo "screenshots.sh: Xvfb did not start:" >&2
  cat "$fifo_dir/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$display" QT_QPA_PLATFORM=xcb ./build/tools/screenshots/alarm-screenshots "$out"
