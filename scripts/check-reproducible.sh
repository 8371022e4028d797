#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Builds the Debian packages twice with Debian's reprotest, the second time
# in another directory, at another time (faketime, a year and more ahead),
# in another time zone and locale, under another umask and with another
# number of CPUs, and fails unless both builds give the same .deb files bit
# for bit. The test suite is left out (nocheck): faked time is no clock for
# tests that wait, and the packages are the same without it. The source is
# the files git tracks, copied into build-repro/; reprotest keeps what it
# compared in build-repro/out/.
#   scripts/check-reproducible.sh
#   JOBS=2 scripts/check-reproducible.sh     two jobs at a time in each build
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh package reproducible
source scripts/debian-tree.sh
out=build-repro
debian_tree "$out" nocheck

reprotest --vary=-all,+build_path,+time,+timezone,+locales,+umask,+num_cpus \
  --store-dir="$out/out" \
  -c "DEB_BUILD_OPTIONS='nocheck parallel=${JOBS:-$(nproc)}' dpkg-buildpackage -us -uc -b -Pnocheck" \
  "$src" '../*.deb' -- null
echo "check-reproducible.sh: both builds gave the same packages:"
(cd "$out/out" 2>/dev/null && ls -1 ./*/ 2>/dev/null) || true
