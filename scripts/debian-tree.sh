# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Sourced by the scripts that build the Debian packages, from the top of the
# worktree. debian_tree OUT [PROFILE] installs the Build-Depends that are
# missing (for the build profile given, such as nocheck), then empties OUT and
# copies the files git tracks into OUT/src/alarm-tester-<version>; it sets
# version and src to those.
debian_tree() {
  local out=$1 profile=${2:-}
  local profiles=()
  if [ -n "$profile" ]; then profiles=(-P"$profile"); fi
  if ! dpkg-checkbuilddeps "${profiles[@]}" >/dev/null 2>&1; then
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -qq --no-install-recommends \
      "${profiles[@]}" "$PWD"
  fi
  version=$(dpkg-parsechangelog -S Version)
  src="$out/src/alarm-tester-$version"
  rm -rf "$out"
  mkdir -p "$src"
  git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$src"
}
