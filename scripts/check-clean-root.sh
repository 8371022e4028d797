#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Builds the source package the way Debian's builders do, then installs
# the result where nothing else is, both on clean Debian 12 roots made by
# debootstrap (minbase, without recommends), brought up to date from the
# suites an up-to-date Debian 12 takes its packages from (bookworm,
# bookworm-updates, bookworm-security). Needs root (or sudo) and the Debian
# mirrors; DEBIAN_MIRROR and DEBIAN_SECURITY_MIRROR pick others.
#
#   1. The build root holds build-essential and what debian/control's
#      Build-Depends name, nothing more (apt-get build-dep on the source;
#      with DEB_BUILD_OPTIONS=nocheck the <!nocheck> ones are left out). It
#      runs dpkg-buildpackage on the files git tracks, the test suite
#      included (dh_auto_test), so a missing Build-Depend fails here. The
#      packages go to build-cleanroot/debs/. It builds as the unprivileged
#      user builder, as Debian's builders do, so tests that hold as root
#      alone (root ignores a port's exclusive hold and file modes) fail here;
#      ALARM_CLEANROOT_USER=root builds as root instead.
#   2. The install root gets those three packages with their Depends alone,
#      and the programs start there: --version, --help, the manual pages,
#      then alarm-sim on COM1 with alarm-cli and alarm-tester beside it (the
#      window for a few seconds on the offscreen platform).
#
#   scripts/check-clean-root.sh                   both
#   scripts/check-clean-root.sh --install-only    step 2 with scripts/package.sh's build-deb/
#   JOBS=2 scripts/check-clean-root.sh            two build jobs (default: one per CPU)
#
# The minbase root is made once and kept as build-cleanroot/minbase.tar, and
# the packages apt downloads are kept in build-cleanroot/apt-archives/; each
# root is a fresh copy of the tar in a private directory, removed afterwards.
# Delete build-cleanroot/ to start from a new debootstrap.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
security_mirror=${DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
jobs=${JOBS:-$(nproc)}
install_only=0
case "${1:-}" in
  "") ;;
  --install-only) install_only=1 ;;
  *) echo "usage: $0 [--install-only]" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh cleanroot
state=build-cleanroot
mkdir -p "$state/apt-archives/partial"

cache=$state/minbase.tar
if [ ! -f "$cache" ]; then
  fresh=$(mktemp -d /tmp/alarm-debootstrap.XXXXXX)
  chmod 755 "$fresh"
  echo "check-clean-root.sh: debootstrap bookworm from $mirror"
  $SUDO debootstrap --variant=minbase bookworm "$fresh" "$mirror" >"$state/debootstrap.log"
  $SUDO tar --numeric-owner -C "$fresh" -cf "$cache.new" .
  mv "$cache.new" "$cache"
  $SUDO rm -rf "$fresh"
fi

# Every root made here, for the cleanup.
roots=()
cleanup() {
  for r in "${roots[@]}"; do
    for m in var/cache/apt/archives dev/pts proc; do
      if mountpoint -q "$r/$m"; then $SUDO umount "$r/$m"; fi
    done
    $SUDO rm -rf --one-file-system "$r"
  done
}
trap cleanup EXIT

# new_root: a fresh minbase root in $root, with proc, the host's
# pseudo-terminals (alarm-sim and the tests need them), the kept apt
# downloads and the mirrors in sources.list.
new_root() {
  root=$(mktemp -d /tmp/alarm-cleanroot.XXXXXX)
  roots+=("$root")
  chmod 755 "$root"
  $SUDO tar --numeric-owner -C "$root" -xf "$cache"
  $SUDO cp /etc/resolv.conf "$root/etc/"
  # No services start inside the root.
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$root/usr/sbin/policy-rc.d" >/dev/null
  $SUDO chmod +x "$root/usr/sbin/policy-rc.d"
  $SUDO mount -t proc proc "$root/proc"
  $SUDO mount --bind /dev/pts "$root/dev/pts"
  $SUDO mount --bind "$state/apt-archives" "$root/var/cache/apt/archives"
  # The suites an up-to-date Debian 12 takes its packages from, so the build
  # here links the libraries an up-to-date build links.
  printf 'deb %s bookworm main\ndeb %s bookworm-updates main\ndeb %s bookworm-security main\n' \
    "$mirror" "$mirror" "$security_mirror" | $SUDO tee "$root/etc/apt/sources.list" >/dev/null
  in_root apt-get update -qq
  apt_in_root upgrade
}
in_root() { $SUDO chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
# apt-get install in the root, its output kept in a log shown on failure.
apt_in_root() {
  in_root sh -c "apt-get -y -qq --no-install-recommends $* >/tmp/apt.log 2>&1" ||
    { in_root cat /tmp/apt.log >&2; echo "check-clean-root.sh: apt-get $* failed" >&2; exit 1; }
}
count_packages() { in_root dpkg-query -W -f='.\n' | wc -l; }

version=$(dpkg-parsechangelog -S Version)
if [ "$install_only" -eq 1 ]; then
  debdir=build-deb
else
  debdir=$state/debs
  rm -rf "$debdir"
  mkdir -p "$debdir"
  # Step 1: the source package on a root with its Build-Depends alone.
  step_start=$SECONDS
  new_root
  minbase=$(count_packages)
  apt_in_root install build-essential
  essential=$(count_packages)
  # The builder's ids are numeric, so chroot needs no lookup.
  case "${ALARM_CLEANROOT_USER:-builder}" in
    root) ids=0:0 home=/root ;;
    builder) ids=2000:2000 home=/home/builder
             in_root useradd --uid 2000 --user-group --create-home builder ;;
    *) echo "check-clean-root.sh: ALARM_CLEANROOT_USER is root or builder" >&2; exit 2 ;;
  esac
  src=$home/build/alarm-tester-$version
  in_root install -d -o "${ids%:*}" -g "${ids#*:}" "$home/build" "$src"
  git ls-files -z | tar --null -T - -cf - | $SUDO chroot --userspec=$ids "$root" tar -xf - -C "$src"
  # nocheck is a build profile too: the <!nocheck> Build-Depends stay out.
  profiles=""
  case " ${DEB_BUILD_OPTIONS:-} " in *" nocheck "*) profiles="-Pnocheck" ;; esac
  apt_in_root ${profiles:+--build-profiles=nocheck} build-dep "$src"
  with_deps=$(count_packages)
  echo "check-clean-root.sh: build root: $minbase packages in minbase, $essential with build-essential," \
    "$with_deps with the Build-Depends${profiles:+ ($profiles)}; building as ${ALARM_CLEANROOT_USER:-builder}"
  status=0
  $SUDO chroot --userspec=$ids "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME="$home" \
    LANG=C.UTF-8 DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-}" \
    sh -c "cd $src && dpkg-buildpackage -us -uc -b -j$jobs $profiles" >"$state/build.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 80 "$state/build.log" >&2
    echo "check-clean-root.sh: dpkg-buildpackage failed ($status) on the clean root; whole log: $state/build.log" >&2
    exit 1
  fi
  grep -E "tests passed|tests failed" "$state/build.log" || true
  cp "$root$home"/build/*.deb "$root$home"/build/*.buildinfo "$root$home"/build/*.changes "$debdir"/
  echo "check-clean-root.sh: built on the clean root in $((SECONDS - step_start)) s: $(cd "$debdir" && echo *.deb)"
  cleanup
  roots=()
fi

debs=("$debdir"/alarm-tester_"$version"_*.deb "$debdir"/alarm-sim_"$version"_*.deb "$debdir"/alarm-cli_"$version"_*.deb)
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || { echo "check-clean-root.sh: no $deb; run scripts/package.sh first" >&2; exit 1; }
done

# Step 2: the three packages on a root of their own.
new_root
$SUDO cp "${debs[@]}" "$root/tmp/"
before=$(count_packages)
apt_in_root install /tmp/*.deb
after=$(count_packages)
echo "check-clean-root.sh: install root: $before packages in minbase, $after with the three packages installed"

# The programs, as a user would start them, with a runtime directory of their own.
in_root sh -ec '
  export XDG_RUNTIME_DIR=/tmp/runtime QT_QPA_PLATFORM=offscreen
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  alarm-tester --version
  alarm-sim --version
  alarm-cli --version
  alarm-tester --help | grep -q -- "--version"
  alarm-sim --help | grep -q -- "--com <N>"
  for page in alarm-tester alarm-sim alarm-cli; do
    zcat /usr/share/man/man1/$page.1.gz | grep -q "^\.TH \"\?$(echo $page | tr a-z A-Z)"
  done
  status=0; alarm-sim --no-such-option 2>/dev/null || status=$?
  [ "$status" -eq 2 ] || { echo "alarm-sim: bad option gave $status, not 2"; exit 1; }

  alarm-sim --com 1 >/tmp/sim.log 2>&1 &
  sim=$!
  for i in $(seq 50); do grep -q "Ctrl+C" /tmp/sim.log && break; sleep 0.1; done
  grep -q "Ctrl+C" /tmp/sim.log || { cat /tmp/sim.log; echo "alarm-sim did not start"; exit 1; }
  [ -L "$XDG_RUNTIME_DIR/alarm-tester/ports/COM1" ] || { echo "alarm-sim published no COM1"; exit 1; }

  alarm-cli --com 1 mode flash --expect echo mode off --expect echo ||
    { cat /tmp/sim.log; echo "alarm-cli did not get its echo"; exit 1; }

  # The window keeps running until timeout ends it (status 124).
  status=0; timeout 3 alarm-tester >/tmp/tester.log 2>&1 || status=$?
  [ "$status" -eq 124 ] || { cat /tmp/tester.log; echo "alarm-tester ended with $status"; exit 1; }
  [ ! -s /tmp/tester.log ] || { echo "alarm-tester said:"; cat /tmp/tester.log; }

  kill -TERM $sim
  status=0; wait $sim || status=$?
  [ "$status" -eq 0 ] || { cat /tmp/sim.log; echo "alarm-sim ended with $status"; exit 1; }
  [ ! -e "$XDG_RUNTIME_DIR/alarm-tester/ports/COM1" ] || { echo "alarm-sim left its link"; exit 1; }
  echo "alarm-sim on COM1, alarm-cli and the window started and ended cleanly"
'
echo "check-clean-root.sh: passed"
