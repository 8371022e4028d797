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
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" ./build/tools/screenshots/alarm-screenshots "$out"
