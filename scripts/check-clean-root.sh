#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Installs the packages scripts/package.sh built (build-deb/) on a clean
# Debian 12 root made by debootstrap (minbase, without recommends, so their
# Depends alone must do), and starts the programs there: --version, --help,
# the manual pages, then alarm-sim on COM1 with alarm-tester running beside it
# for a few seconds on the offscreen platform. Needs root (or sudo) and the
# Debian mirror; DEBIAN_MIRROR picks another.
#
# The minbase root is made once and kept as build-cleanroot/minbase.tar; each
# run unpacks a fresh copy of it into a private directory and removes that
# afterwards. Delete the tar to start from a new debootstrap.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
bash scripts/install-deps.sh cleanroot

debs=(build-deb/alarm-tester_*.deb build-deb/alarm-sim_*.deb build-deb/alarm-cli_*.deb)
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || { echo "check-clean-root.sh: no $deb; run scripts/package.sh first" >&2; exit 1; }
done

cache=build-cleanroot/minbase.tar
if [ ! -f "$cache" ]; then
  mkdir -p build-cleanroot
  fresh=$(mktemp -d /tmp/alarm-debootstrap.XXXXXX)
  chmod 755 "$fresh"
  echo "check-clean-root.sh: debootstrap bookworm from $mirror"
  $SUDO debootstrap --variant=minbase bookworm "$fresh" "$mirror" >build-cleanroot/debootstrap.log
  $SUDO tar --numeric-owner -C "$fresh" -cf "$cache" .
  $SUDO rm -rf "$fresh"
fi

root=$(mktemp -d /tmp/alarm-cleanroot.XXXXXX)
chmod 755 "$root"
cleanup() {
  for m in dev/pts proc; do
    mountpoint -q "$root/$m" && $SUDO umount "$root/$m"
  done
  $SUDO rm -rf --one-file-system "$root"
}
trap cleanup EXIT
$SUDO tar --numeric-owner -C "$root" -xf "$cache"
$SUDO cp /etc/resolv.conf "$root/etc/"
# No services start inside the root.
printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$root/usr/sbin/policy-rc.d" >/dev/null
$SUDO chmod +x "$root/usr/sbin/policy-rc.d"
$SUDO mount -t proc proc "$root/proc"
# alarm-sim needs pseudo-terminals.
$SUDO mount --bind /dev/pts "$root/dev/pts"
$SUDO cp "${debs[@]}" "$root/tmp/"

in_root() { $SUDO chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

before=$(in_root dpkg-query -W -f='.\n' | wc -l)
in_root sh -c "echo 'deb $mirror bookworm main' > /etc/apt/sources.list"
in_root apt-get update -qq
in_root sh -c 'apt-get install -y -qq --no-install-recommends /tmp/*.deb >/tmp/apt.log' ||
  { in_root cat /tmp/apt.log >&2; exit 1; }
after=$(in_root dpkg-query -W -f='.\n' | wc -l)
echo "check-clean-root.sh: $before packages in the minbase root, $after with the packages installed"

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
