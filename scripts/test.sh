#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Installs what is needed, builds, and runs every test headless, as many at
# a time as there are CPUs or JOBS says (each test keeps its ptys and links
# to itself).
#   scripts/test.sh [ctest options]      e.g. -R tst_faults, --repeat until-fail:5
#   JOBS=2 scripts/test.sh               two compilers and two tests at a time
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run test reader
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --timeout 300 --parallel "${JOBS:-$(nproc)}" "$@"
