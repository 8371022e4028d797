#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Packs the guest line test's initramfs: busybox (busybox-static), alarm-cli
# with the libraries ldd names, the USB serial modules of the kernel that
# scripts/guest-kernel.sh unpacked, and an init that answers commands on
# ttyS0. Exits with 3 when there is no static busybox.
#   tests/guest/initramfs.sh OUT.cpio ALARM_CLI KERNEL_DIR
set -euo pipefail
out=$1 cli=$2 kernel=$3
here=$(cd "$(dirname "$0")" && pwd)
busybox=$(command -v busybox || true)
[ -x /bin/busybox ] && busybox=/bin/busybox
if [ -z "$busybox" ] || ldd "$busybox" >/dev/null 2>&1; then
  echo "initramfs.sh: no static busybox (install busybox-static)" >&2
  exit 3
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{bin,dev,proc,sys,tmp,run/lock,var,modules}
ln -s ../run/lock "$root/var/lock"
cp "$busybox" "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
cp "$cli" "$root/bin/alarm-cli"
# Each library at the path the loader looks for it, links followed.
ldd "$cli" | awk '/=> \// { print $3 } /^\t\/[^ ]+ \(/ { print $1 }' | while read -r lib; do
  mkdir -p "$root$(dirname "$lib")"
  cp -L "$lib" "$root$lib"
done
# The USB host and serial modules, in the order their dependencies need.
modules=$(find "$kernel/lib/modules" -name '*.ko')
order=()
add() {
  local name=$1 file deps dep
  for done_name in "${order[@]}"; do [ "$done_name" = "$name" ] && return; done
  file=$(printf '%s\n' "$modules" | grep "/$name.ko$" | head -1)
  [ -n "$file" ] || { echo "initramfs.sh: no module $name" >&2; exit 1; }
  deps=$(grep -ao 'depends=[^[:cntrl:]]*' "$file" | head -1 | sed 's/^depends=//')
  for dep in ${deps//,/ }; do add "$dep"; done
  cp "$file" "$root/modules/"
  order+=("$name")
}
for m in xhci-pci ftdi_sio; do add "$m"; done
printf '%s\n' "${order[@]}" > "$root/modules/order"
install -m 755 "$here/init" "$root/init"
(cd "$root" && find . | "$busybox" cpio -o -H newc 2>/dev/null) > "$out"
