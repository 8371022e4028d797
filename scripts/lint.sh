#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Checks the project's own sources: clang-format (the committed .clang-format),
# clang-tidy (the committed .clang-tidy) over ./build's compile commands, and
# that every file states its licence and copyright (reuse lint).
#   scripts/lint.sh          check both
#   scripts/lint.sh --fix    rewrite the sources in the house format first
# Needs a configured ./build (scripts/build.sh) for clang-tidy.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh lint
FORMAT=clang-format-14
TIDY=run-clang-tidy-14
dirs='protocol serial commandline ui cli art sim tools bench tests fuzz'

# Quoted, so git matches them in every subfolder, not the shell in the top one.
pathspecs=()
for d in $dirs; do pathspecs+=("$d/*.cpp" "$d/*.h"); done
mapfile -t sources < <(git ls-files -- "${pathspecs[@]}")

if [ "${1:-}" = "--fix" ]; then
  "$FORMAT" -i "${sources[@]}"
fi

echo "lint: clang-format on ${#sources[@]} files"
"$FORMAT" --dry-run --Werror "${sources[@]}"

[ -f build/compile_commands.json ] || { echo "lint: no build/compile_commands.json; run scripts/build.sh first" >&2; exit 1; }
# Only translation units of our own that this build compiles (the fuzz
# targets are built in their own configuration).
pattern="^$PWD/($(echo $dirs | tr ' ' '|'))/.*\\.cpp\$"
echo "lint: clang-tidy"
"$TIDY" -p build -quiet -j "$(nproc)" "$pattern" > build/clang-tidy.log 2>&1 || {
  sed 's/\x1b\[[0-9;]*m//g' build/clang-tidy.log | grep -E -A3 '(warning|error):' >&2 || cat build/clang-tidy.log >&2
  echo "lint: clang-tidy found problems (whole log: build/clang-tidy.log)" >&2
  exit 1
}
echo "lint: reuse"
reuse lint --quiet || { reuse lint | tail -n 30 >&2; exit 1; }
echo "lint: clean"
