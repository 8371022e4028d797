#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# The package lists the README gives are the tree's: its Building list is
# build-essential and debian/control's Build-Depends, and its list of what
# run.sh installs is scripts/install-deps.sh's run group.
#   package-lists.sh <source dir>
set -euo pipefail
src=$1
failed=0
# compare <what> <expected words> <got words>
compare() {
  local want got
  want=$(tr ' ' '\n' <<<"$2" | sed '/^$/d' | sort -u)
  got=$(tr ' ' '\n' <<<"$3" | sed '/^$/d' | sort -u)
  if [ "$want" != "$got" ]; then
    echo "FAIL: $1"
    diff <(echo "$want") <(echo "$got") | sed -n 's/^</  missing from README:/p; s/^>/  only in README:/p' || true
    failed=1
  fi
}

# Build-Depends, without the debhelper that dpkg-buildpackage brings and
# without build profiles or versions.
build_depends=$(awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, "") }
                     on && /^[A-Za-z-]+:/ && !/^Build-Depends:/ { on = 0 }
                     on { print }' "$src/debian/control" |
  tr ',' '\n' | sed 's/<[^>]*>//g; s/([^)]*)//g; s/[[:space:]]//g' | grep -v '^debhelper-compat$' | tr '\n' ' ')
readme_building=$(awk '/^## Building/ { on = 1 } on && /^## / && !/^## Building/ { on = 0 } on' "$src/README.md" |
  awk '/sudo apt-get install/ { on = 1 } on { print } on && !/\\$/ { exit }' |
  sed 's/sudo apt-get install//; s/\\//g' | tr '\n' ' ')
compare "README's Building list is build-essential and the Build-Depends" \
  "build-essential $build_depends" "$readme_building"

run_group=$(awk '/^ *run\) packages\+=\(/ { on = 1 } on { print } on && /\) ;;/ { exit }' "$src/scripts/install-deps.sh" |
  sed 's/run) packages+=(//; s/) ;;//' | tr '\n' ' ')
readme_run=$(tr '\n' ' ' <"$src/README.md" | grep -o '`run.sh` installs .*; the clang tools' |
  grep -o '`[a-z0-9][a-z0-9.+-]*`' | tr -d '`' | grep -v '^run.sh$' | tr '\n' ' ')
compare "README's list of what run.sh installs is install-deps.sh's run group" "$run_group" "$readme_run"

[ "$failed" -eq 0 ] && echo "README's package lists match debian/control and scripts/install-deps.sh"
exit "$failed"
