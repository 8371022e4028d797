#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Builds the whole project, tests included, into ./build-asan with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang 14), then runs every
# test but the guest line test headless. Any sanitizer report, a leak included, fails its test and so
# the script.
#
#   bash scripts/sanitize.sh                 build and run every test
#   bash scripts/sanitize.sh -R tst_faults   extra arguments go to ctest
#
# ALARM_SANITIZE_CXX picks another compiler (g++ works too). The flags are in
# scripts/sanitizers/sanitize.cmake, the leak suppressions for the platform's
# own libraries in scripts/sanitizers/lsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build-asan
cxx=${ALARM_SANITIZE_CXX:-clang++-14}

bash scripts/install-deps.sh run test clang
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$cxx" -DALARM_BUILD_BENCH=ON \
  -DCMAKE_PROJECT_alarm-tester_INCLUDE="$root/scripts/sanitizers/sanitize.cmake" >/dev/null
cmake --build "$build" --parallel "${JOBS:-$(nproc)}"

# Every finding ends the program with a failing exit code at once.
common="halt_on_error=1:exitcode=86:print_summary=1"
export ASAN_OPTIONS="$common:detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1"
export UBSAN_OPTIONS="$common:print_stacktrace=1:report_error_type=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
# The guest line test (label guest) runs alarm-cli in an emulator, where the
# sanitizers would only slow it down, and the screen reader's test (label
# reader) drives the window over D-Bus on an X server of its own: the plain
# suite runs both.
ctest --test-dir "$build" --output-on-failure --timeout 300 --parallel "${JOBS:-$(nproc)}" \
  --label-exclude "guest|reader" "$@"
