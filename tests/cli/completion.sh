#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# alarm-cli's bash completion, driven as bash drives it: COMP_WORDS split
# the way readline splits the line (with "=" a word of its own, as bash's
# default COMP_WORDBREAKS has it, or inside the word), the function called,
# COMPREPLY and the compopt options it asked for compared. In a directory
# holding a file with a blank in its name and a directory.
#   completion.sh <alarm-cli.bash-completion>
set -u
completion=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch "my unit.txt" "my other.txt" notes.log
mkdir scripts
# shellcheck source=/dev/null
source "$completion"
# compopt only works inside a completion bash runs: record what is asked.
# shellcheck disable=SC2317  # bash calls it from the completion function
compopt() { asked+=("$*"); }

failed=0
# check WANT_OPTION WANT_REPLIES... -- WORDS...: the last word is the one
# being completed.
check() {
  local want_option=$1
  shift
  local want=()
  while [ "$1" != -- ]; do want+=("$1"); shift; done
  shift
  COMP_WORDS=(alarm-cli "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  asked=()
  _alarm_cli
  local got want_text got_text
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
  want_text=$(printf '%s\n' "${want[@]}" | sort)
  got_text="${asked[*]:-}"
  if [ "$got" != "$want_text" ] || [ "$got_text" != "$want_option" ]; then
    echo "FAIL: alarm-cli $*"
    echo "  wanted: $(printf '[%s] ' "${want[@]}")options [$want_option]"
    echo "  got:    $(printf '[%s] ' "${COMPREPLY[@]}")options [$got_text]"
    failed=1
  fi
}

fn="-o filenames"
# File names whole, blanks and all; a directory as ls names it.
check "$fn" "my unit.txt" "my other.txt" -- --script my
check "$fn" "my unit.txt" -- --script "my u"
check "$fn" scripts -- --script scr
check "$fn" --script=scripts -- --script=scr         # "=" inside the word
check "$fn" scripts -- --script = scr                 # "=" a word of its own
check "$fn" /dev/null -- --device /dev/nul
# --opt=value and --opt value alike.
check "" 19200 -- --baud 19
check "" 19200 -- --baud = 19
check "" --baud=19200 -- --baud=19
check "" 1200 2400 4800 9600 19200 38400 57600 115200 -- --baud =
check "" echo -- --expect = e
check "" --expect=echo -- --expect=e
check "" 9600,19200 -- --bauds 9600,19
check "" 9600,19200 -- --bauds = 9600,19
# Values it does not guess, and what is no option's value.
check "" -- --com = ""
check "" -- --address 1
check "" flash flash-sound1 flash-sound2 -- mode fl
check "" set-address set-id set-baud -- read-id set-
check "" --script -- --scr
check "" --dry-run -- --com 1 --dr
exit "$failed"
