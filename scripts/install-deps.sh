#!/usr/bin/env bash
# Installs what building, running and testing alarm-tester needs on Debian 12
# (clang and its tools are for the sanitizer, fuzzing and lint checks).
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
packages=(
  build-essential cmake dpkg-dev
  qt6-base-dev qt6-serialport-dev qt6-translations-l10n
  libgl-dev fonts-noto-cjk
  xvfb xauth libx11-dev libxtst-dev
  clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
