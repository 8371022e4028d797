#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Configures and builds into ./build (Release with debug info), the
# benchmark programs included. JOBS=N builds N at a time (default: one per
# CPU); test.sh and package.sh take it too.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DALARM_BUILD_BENCH=ON "$@" >/dev/null
cmake --build build --parallel "${JOBS:-$(nproc)}"
