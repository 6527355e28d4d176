#!/usr/bin/env bash
# The bash completion against the programs themselves: every option a program's --help lists is
# offered, and the values of the options that take files, card numbers, routines or defect kinds.
# Usage: completion_test.sh COMPLETION_FILE PROGRAM_PATH...
set -uo pipefail

completion_file=$1
shift
export QT_QPA_PLATFORM=offscreen

failures=0
passes=0
check() {  # check DESCRIPTION COMMAND...
  local description=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAILED: $description" >&2
  fi
}

# shellcheck source=/dev/null
source "$completion_file" || exit 1

# The words offered for the command line "$@", the last word being the one completed.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  local function
  function=$(complete -p "$1" 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  [ -n "$function" ] || return 1
  "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}"
}

offers() {  # offers WORD COMMAND_LINE...: WORD is among the words offered
  local word=$1
  shift
  offered "$@" | grep -xF -- "$word" >/dev/null
}

offers_option() {  # offers_option OPTION PROGRAM: offered bare or with its '='
  offers "$1" "$2" -- || offers "$1=" "$2" --
}

offers_only_options() {  # offers_only_options PROGRAM: every word offered for "-" is an option
  local words
  words=$(offered "$1" -) || return 1
  [ -n "$words" ] && ! grep -v '^--' <<<"$words"
}

scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
touch "$scratch/trace-file.txt"

for path in "$@"; do
  program=$(basename "$path")
  check "$program has a completion" eval "complete -p \"$program\" >/dev/null"
  help=$("$path" --help 2>/dev/null)
  check "$program --help lists options" test -n "$help"
  for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    # An option the completion offers bare or with its '='.
    check "$program: $option is offered" offers_option "$option" "$program"
  done
  check "$program: nothing but options is offered for '-'" offers_only_options "$program"
  check "$program: --trace FILE completes files" \
    offers "$scratch/trace-file.txt" "$program" --trace "$scratch/trace-"
  check "$program: --trace=FILE completes files" \
    offers "$scratch/trace-file.txt" "$program" --trace = "$scratch/trace-"
  check "$program: --sim-fail=ROUTINE: completes the driver's routines" \
    offers "QL60258_point_set:" "$program" --sim-fail = QL60258_poi
  check "$program: --sim-defect=KIND: completes the defect kinds" \
    offers "stuck1:" "$program" --sim-defect = st
  check "$program: --sim-fail=... without '=' splitting keeps the option" \
    offers "--sim-fail=QL60258_timer_stop:" "$program" --sim-fail=QL60258_timer_sto
done

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
