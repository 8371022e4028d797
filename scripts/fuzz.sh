#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Builds the libFuzzer targets in fuzz/ with clang into ./build-fuzz and runs
# them, each on a copy of its seed corpus (fuzz/corpus/<target>/ is never
# written). Fails if any target finds a crash, a leak, a timeout or a failed
# property.
#
#   bash scripts/fuzz.sh                     every target, 60 s each
#   bash scripts/fuzz.sh 300                 every target, 300 s each
#   bash scripts/fuzz.sh fuzz_frames 300     one target
#   bash scripts/fuzz.sh fuzz_frames FILE    run the target on one input, e.g.
#                                            a crash it found, and stop
#
# Targets run side by side, as many at a time as there are CPUs (FUZZ_JOBS
# overrides). What a target finds is kept in build-fuzz/artifacts/<target>/,
# its output goes to build-fuzz/run/<target>/log.
set -euo pipefail

all_targets=(fuzz_send_text fuzz_frames fuzz_receive fuzz_sim_reader)
build=build-fuzz

usage() {
  echo "usage: $0 [target] [seconds | input-file]" >&2
  echo "targets: ${all_targets[*]}" >&2
  exit 2
}

targets=("${all_targets[@]}")
seconds=60
input=""
if [ $# -gt 0 ] && [[ ! "$1" =~ ^[0-9]+$ ]]; then
  case " ${all_targets[*]} " in
    *" $1 "*) targets=("$1") ;;
    *) usage ;;
  esac
  shift
fi
if [ $# -gt 0 ]; then
  if [[ "$1" =~ ^[0-9]+$ ]] && [ "$1" -gt 0 ]; then
    seconds=$1
  elif [ -f "$1" ] && [ "${#targets[@]}" -eq 1 ]; then
    input=$(realpath "$1")
  else
    usage
  fi
  shift
fi
[ $# -eq 0 ] || usage
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run clang

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "fuzz.sh: clang++ not found (scripts/install-deps.sh clang installs clang-14)" >&2
  exit 1
fi
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi

if [ -n "$input" ]; then
  exec "$build/${targets[0]}" "$input"
fi

# One target for the given time; libFuzzer's exit status goes to rc.
run_one() {
  local t=$1 work="$build/run/$1"
  local rc=0
  "$build/$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" \
    "$work/corpus" >"$work/log" 2>&1 || rc=$?
  echo "$rc" >"$work/rc"
}

jobs_max=${FUZZ_JOBS:-$(nproc)}
trap 'kill $(jobs -p) 2>/dev/null || true' INT TERM
for t in "${targets[@]}"; do
  work="$build/run/$t"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$build/artifacts/$t"
  cp fuzz/corpus/"$t"/* "$work/corpus/"
  touch "$work/started"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  echo "fuzz.sh: $t for ${seconds}s"
  run_one "$t" &
done
wait

failed=0
for t in "${targets[@]}"; do
  log="$build/run/$t/log"
  rc=$(cat "$build/run/$t/rc" 2>/dev/null || echo "none")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  added=$(sed -n 's/^stat::new_units_added: *//p' "$log")
  if [ "$rc" = 0 ]; then
    echo "fuzz.sh: $t ok: ${runs:-?} inputs, ${added:-?} new in the corpus copy"
  else
    failed=1
    echo "fuzz.sh: $t FAILED (exit $rc); from $log:"
    report=$(awk '/property failed|ERROR: |runtime error:/ { found = 1 } found' "$log" | head -n 60)
    if [ -z "$report" ]; then report=$(tail -n 30 "$log"); fi
    printf '%s\n' "$report" | sed 's/^/  /'
    find "$build/artifacts/$t" -type f -newer "$build/run/$t/started" | while read -r a; do
      echo "fuzz.sh: reproduce with: bash scripts/fuzz.sh $t $a"
    done
  fi
done
exit "$failed"
