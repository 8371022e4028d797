#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Fetches Debian's kernel for the guest line test (tests/guest): the package
# linux-image-amd64 points to, with apt-get download, unpacked with dpkg -x
# into DIR (default build/guest-kernel); only the kernel and the USB host and
# serial modules are kept. Nothing is installed on this machine. Does nothing
# when DIR already holds that version.
#   scripts/guest-kernel.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/guest-kernel}
package=$(apt-cache depends linux-image-amd64 2>/dev/null \
  | sed -n 's/^ *Depends: \(linux-image-[^ ]*\)$/\1/p' | head -1)
if [ -z "$package" ]; then
  echo "guest-kernel.sh: apt-cache names no kernel for linux-image-amd64 (run apt-get update)" >&2
  exit 1
fi
if [ -f "$dir/package" ] && [ "$(cat "$dir/package")" = "$package" ]; then
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt-get download writes into the current directory, which _apt must be
# able to enter.
chmod 755 "$work"
(cd "$work" && apt-get download -q "$package" >/dev/null)
dpkg -x "$work"/*.deb "$work/root"
rm -rf "$dir"
mkdir -p "$dir/boot"
cp "$work"/root/boot/vmlinuz-* "$dir/boot/"
for module in usb-common usbcore xhci-hcd xhci-pci usbserial ftdi_sio; do
  find "$work/root/lib/modules" -name "$module.ko*" | while read -r file; do
    target="$dir/${file#"$work/root/"}"
    mkdir -p "$(dirname "$target")"
    cp "$file" "$target"
  done
done
echo "$package" > "$dir/package"
