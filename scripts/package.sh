#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Builds the Debian packages alarm-tester, alarm-sim and alarm-cli from
# debian/ with dpkg-buildpackage (the test suite runs in the build), then
# checks them and the source package with lintian, every error and warning
# failing, and what it shows against packaging/README.md's table. The source is
# copied from the files git tracks into build-deb/, so nothing is written into
# the worktree or next to it; the packages end up in build-deb/.
#   scripts/package.sh
#   DEB_BUILD_OPTIONS=nocheck scripts/package.sh     without the test suite
#   JOBS=2 scripts/package.sh                        two jobs at a time
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh package
source scripts/debian-tree.sh
out=build-deb
debian_tree "$out"

# The source package as well, as an upload carries it, from the tree before
# anything is built in it.
(cd "$out/src" && dpkg-source -b "alarm-tester-$version" >/dev/null)
mv "$out"/src/alarm-tester_"$version".dsc "$out"/src/alarm-tester_"$version".tar.* "$out"/

# nocheck is a build profile too: the <!nocheck> Build-Depends are not needed.
profiles=()
case " ${DEB_BUILD_OPTIONS:-} " in *" nocheck "*) profiles=(-Pnocheck) ;; esac
(cd "$src" && dpkg-buildpackage -us -uc -b -j"${JOBS:-$(nproc)}" "${profiles[@]}")
changes=$(ls "$out"/src/alarm-tester_"$version"_*.changes)
mv "$out"/src/*.deb "$out"/src/*.buildinfo "$changes" "$out"/
# One run at every level, overrides shown; only errors and warnings fail.
report=$(lintian --fail-on error,warning -I -E --pedantic --show-overrides \
  --tag-display-limit 0 "$out"/*.changes "$out"/alarm-tester_"$version".dsc) || {
  printf '%s\n' "$report"; exit 1; }
printf '%s\n' "$report"
# packaging/README.md's table of what lintian shows is made from this run.
bash scripts/lintian-table.sh packaging/README.md <<<"$report"
echo "package.sh: built and checked:"
ls -1 "$out"/*.deb
