#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Compares the table of what lintian shows in a document (packaging/README.md)
# with one lintian run at every level (-I -E --pedantic --show-overrides) read
# from standard input. Each row's options keep the tags of some kinds: none
# errors and warnings (E, W), -I info (I) too, --pedantic P, -E experimental
# (X), --show-overrides overridden ones (O). Each tag is given with the
# file it names, without lengths or line numbers. A row whose lines differ
# fails, and the table as it should be is printed.
#   scripts/lintian-table.sh packaging/README.md < lintian-output
set -euo pipefail
doc=$1
# A tag's place is kept to its file: lengths and line numbers change with
# every edit ("781 > 512 [README.md:105]" is "[README.md]").
report=$(grep -E '^[EWIPXO]: ' | sed -E 's/^([EWIPXO]: [^:]+: [^ ]+) .*\[([^]:]+)(:[0-9]+)?\]$/\1 [\2]/' || true)

# The lines a row's options show, each in backticks, <br> between, or "nothing".
shown() {
  local kinds="EW" line cell=""
  case " $1 " in *" -I "*) kinds+="I" ;; esac
  case " $1 " in *" --pedantic "*) kinds+="P" ;; esac
  case " $1 " in *" -E "*) kinds+="X" ;; esac
  case " $1 " in *" --show-overrides "*) kinds+="O" ;; esac
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    case "$kinds" in *"${line:0:1}"*) cell+="${cell:+<br>}\`$line\`" ;; esac
  done <<<"$(sort -u <<<"$report")"
  printf '%s' "${cell:-nothing}"
}

# shellcheck disable=SC2016  # the backticks are Markdown's
header='| `lintian` options | shows |'
grep -qxF "$header" "$doc" || { echo "lintian-table.sh: no table of what lintian shows in $doc" >&2; exit 1; }
status=0
expected=""
while IFS= read -r row; do
  options=$(sed -E 's/^\| ([^|]*) \|.*/\1/; s/`//g; s/ *$//' <<<"$row")
  [ "$options" = "none (errors and warnings)" ] && options=""
  want=$(shown "$options")
  label=$(sed -E 's/^\| ([^|]*) \|.*/\1/; s/ *$//' <<<"$row")
  expected+="| $label | $want |"$'\n'
  got=$(sed -E 's/^\|[^|]*\| (.*) \|$/\1/' <<<"$row")
  if [ "$got" != "$want" ]; then
    echo "lintian-table.sh: $doc says lintian ${options:-} shows: $got" >&2
    echo "                  but it shows: $want" >&2
    status=1
  fi
done < <(awk -v header="$header" '$0 == header { on = 1; getline; next }
                                  on && /^\|/ { print; next } { on = 0 }' "$doc")
if [ "$status" -ne 0 ]; then
  printf 'lintian-table.sh: the table as lintian shows it:\n%s\n%s' "$header" "| --- | --- |" >&2
  printf '\n%s' "$expected" >&2
fi
exit "$status"
