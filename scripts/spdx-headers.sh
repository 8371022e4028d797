#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Gives every tracked file that has none yet its SPDX copyright and licence
# header (reuse annotate), in the comment style its kind takes; files that
# cannot carry one (pictures, the Windows icon, fuzz seeds, debian/changelog,
# debian/copyright, debian/source/format) are covered by .reuse/dep5 instead;
# a hand-written manual page carries its header as roff comments, written by
# hand (reuse knows no roff style).
# Run it after adding files; scripts/lint.sh checks the result (reuse lint).
set -euo pipefail
# The work is one function, read whole before it runs: the script annotates
# itself, and bash reads a script while it runs it.
main() {
  cd "$(dirname "$0")/.."
  bash scripts/install-deps.sh lint

  annotate() {
    reuse annotate --copyright="the alarm-tester authors" --license=MIT --skip-existing "$@" >/dev/null
  }
  # Every file whose kind reuse recognises by its name.
  mapfile -t files < <(git ls-files -- ':!:fuzz/corpus/' ':!:*.png' ':!:*.ico' \
    ':!:debian/changelog' ':!:debian/copyright' ':!:debian/source/format')
  annotate --skip-unrecognised "${files[@]}"
  # Those it does not: '#' comments, XML after its declaration, C comments.
  mapfile -t files < <(git ls-files -- .ci/run .clang-format .clang-tidy debian/control \
    debian/rules 'debian/*.install' '*.supp' '*.desktop' '*.h2m')
  annotate --style=python "${files[@]}"
  mapfile -t files < <(git ls-files -- '*.xml.in')
  annotate --style=html "${files[@]}"
  mapfile -t files < <(git ls-files -- '*.rc')
  annotate --style=c "${files[@]}"
}
main "$@"; exit
