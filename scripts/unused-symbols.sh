#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Lists the project's own functions that none of the three
# installed programs reaches: what only the tests, the benchmark or the
# tools call, or nothing at all. Builds the programs alone into
# ./build-unused (no tests, no benchmark; -O0, so nothing is inlined away,
# and one section per function), links each again with every object of the
# project's libraries in it and the linker's garbage collection on, and
# keeps what the linker removed from all three. A function defined in a
# header that nothing calls is never compiled, so it cannot show here.
#   scripts/unused-symbols.sh            the summary and the list
#   JOBS=N scripts/unused-symbols.sh     N compilers at a time
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-unused
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DALARM_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="-O0 -ffunction-sections -fdata-sections" >/dev/null
cmake --build "$out" --parallel "${JOBS:-$(nproc)}" --target alarm-tester alarm-cli alarm-sim >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: > "$work/removed"
: > "$work/present"
for program in ui/alarm-tester cli/alarm-cli sim/alarm-sim; do
  dir=$out/$(dirname "$program")
  name=$(basename "$program")
  # The link as CMake runs it, with each of the project's archives once and
  # whole, and the output beside the real one.
  read -r -a words < "$dir/CMakeFiles/$name.dir/link.txt"
  link=()
  declare -A seen=()
  for w in "${words[@]}"; do
    w=${w//\"/}
    case "$w" in
      *libalarm_*.a)
        [ -n "${seen[$(basename "$w")]:-}" ] && continue
        seen[$(basename "$w")]=1
        link+=(-Wl,--whole-archive "$w" -Wl,--no-whole-archive) ;;
      "$name") link+=("$work/$name") ;;
      *) link+=("$w") ;;
    esac
  done
  unset seen
  (cd "$dir" && "${link[@]}" -Wl,--gc-sections -Wl,--print-gc-sections) 2>&1 |
    sed -n "s/.*removing unused section '\.text\.\([^']*\)' in file '\([^']*\)'.*/\1 \2/p" |
    grep -v "^[^ ]* /usr/" >> "$work/removed" || true
  nm --defined-only "$work/$name" | awk '{print $3}' >> "$work/present"
done

# Removed from every program that had it: in none of the three.
sort -u "$work/present" > "$work/present.sorted"
awk '{print $1}' "$work/removed" | sort -u | comm -23 - "$work/present.sorted" > "$work/unused"
# Where each is defined, demangled, the project's own names only (Qt's
# inline functions instantiated in our files are Qt's).
join "$work/unused" <(sort -u -k1,1 "$work/removed") |
  while read -r symbol file; do
    printf '%s\t%s\n' "$(basename "$file")" "$(c++filt "$symbol")"
  done |
  grep -E $'\t''(\(anonymous namespace\)::|ui::|serial::|protocol::|Pro_Pub::|texts::|cli::|sim::|artwork::|commandline::)' |
  sort -u > "$work/list" || true

count=$(wc -l < "$work/list")
echo "unused-symbols: $count of the project's functions are in none of alarm-tester, alarm-cli, alarm-sim"
if [ "$count" -gt 0 ]; then
  cut -f1 "$work/list" | sed 's/.*(\(.*\)\.cpp\.o)/\1/; s/\.cpp\.o$//' | sort | uniq -c | sort -rn |
    awk '{printf "  %3d in %s\n", $1, $2}'
  echo
  sed 's/^[^(]*(\(.*\)\.cpp\.o)\t/\1: /; s/\.cpp\.o\t/: /' "$work/list"
fi
