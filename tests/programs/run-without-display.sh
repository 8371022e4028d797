#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# scripts/run.sh without a display must stop with status 2 and say what to
# do before it installs or builds anything; with a display it goes on to
# install. apt-get, dpkg-query, sudo and cmake are stand-ins here that
# record the call and fail, so nothing is installed either way.
#   run-without-display.sh <source dir>
set -u
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in apt-get dpkg-query sudo cmake; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
failed=0
fail() { echo "FAIL: $*"; sed 's/^/  | /' "$work/out"; failed=1; }

# run.sh with the environment given, the stand-ins first on PATH.
run() {
  rm -f "$work/called"
  status=0
  env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work" "$@" \
    bash "$src/scripts/run.sh" "${args[@]}" >"$work/out" 2>&1 </dev/null || status=$?
}

for args_text in "" "--hardware"; do
  read -r -a args <<<"$args_text"
  run
  what="run.sh${args_text:+ $args_text} without a display"
  [ "$status" -eq 2 ] || fail "$what: status $status, not 2"
  [ ! -e "$work/called" ] || fail "$what: went on to $(head -n 1 "$work/called")"
  for hint in "DISPLAY" "desktop session" "xvfb-run -a bash scripts/run.sh" "--hardware"; do
    grep -qF -- "$hint" "$work/out" || fail "$what: the message does not mention '$hint'"
  done
done

args=()
for display in DISPLAY=:91 WAYLAND_DISPLAY=wayland-9; do
  run "$display"
  [ "$status" -ne 2 ] || fail "run.sh with $display stopped as if there were no display"
  grep -q "^dpkg-query" "$work/called" 2>/dev/null || fail "run.sh with $display did not go on to install"
done

[ "$failed" -eq 0 ] && echo "run.sh: stops with 2 before installing without a display, goes on with one"
exit "$failed"
