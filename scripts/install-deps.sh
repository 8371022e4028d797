#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Installs what a task needs on Debian 12, and nothing more; each script asks
# for its own groups.
#   scripts/install-deps.sh [group...]      default: run
#
#   run        build the programs and run them: compiler, CMake, Qt,
#              help2man, the benchmark's X libraries, and what the window
#              loads at run time (Qt's translations, the CJK fonts); README
#              lists them
#   test       the test suite's optional checkers (desktop-file-validate,
#              appstreamcli)
#   lint       clang-format, clang-tidy and reuse
#   clang      clang with its sanitizer and fuzzer run-time libraries
#   xvfb       an X server for screenshots and trying the window headless
#   reader     the screen reader's test (screen_reader): an X server and window
#              manager, a session bus, the accessibility bus, pyatspi and
#              xdotool
#   package    Debian packaging: debhelper, lintian (the build dependencies
#              themselves come from debian/control)
#   cleanroot  debootstrap (and dpkg-dev), for building and installing the
#              packages on clean Debian 12 roots
#   guest      QEMU and a static busybox, for the test on the kernel's serial
#              drivers in a guest (tests/guest; scripts/guest-kernel.sh
#              fetches its kernel)
#   reproducible  reprotest and faketime, for building the packages twice
#              under varied conditions
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

packages=()
for group in "${@:-run}"; do
  case "$group" in
    run) packages+=(build-essential cmake help2man
                    qt6-base-dev qt6-serialport-dev libgl-dev
                    libx11-dev libxtst-dev
                    qt6-translations-l10n
                    fonts-arphic-gbsn00lp fonts-arphic-uming fonts-noto-cjk) ;;
    test) packages+=(desktop-file-utils appstream) ;;
    lint) packages+=(clang-format-14 clang-tidy-14 reuse) ;;
    clang) packages+=(clang-14 libclang-rt-14-dev) ;;
    xvfb) packages+=(xvfb xauth) ;;
    reader) packages+=(xvfb xauth openbox dbus-daemon at-spi2-core
                       python3-pyatspi gir1.2-atspi-2.0 xdotool) ;;
    package) packages+=(build-essential debhelper dpkg-dev lintian) ;;
    cleanroot) packages+=(debootstrap dpkg-dev) ;;
    guest) packages+=(qemu-system-x86 busybox-static) ;;
    reproducible) packages+=(reprotest faketime) ;;
    *) echo "install-deps.sh: no group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
