#!/usr/bin/env bash
# The bash completion against the programs themselves: every option a program's --help lists is
# offered, and the values of the options that take files, card numbers, routines or defect kinds;
# for a program with commands, every command, and every option each command's --help lists.
# Usage: completion_test.sh COMPLETION_FILE PROGRAM_PATH...
set -uo pipefail

completion_file=$1
shift
export QT_QPA_PLATFORM=offscreen

# shellcheck source=tests/packaging/checks.sh
source "$(dirname "$0")/checks.sh"

# shellcheck source=/dev/null
source "$completion_file" || exit 1

# The words offered for the command line "$@", the last word being the one completed.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  # The line as typed: no blanks around the '=' and ':' that bash splits words at.
  COMP_LINE=$1
  local i
  for ((i = 1; i < ${#COMP_WORDS[@]}; i++)); do
    case ${COMP_WORDS[i]}/${COMP_WORDS[i - 1]} in
      =/* | :/* | */= | */:) COMP_LINE+=${COMP_WORDS[i]} ;;
      *) COMP_LINE+=" ${COMP_WORDS[i]}" ;;
    esac
  done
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

offers_no() {  # offers_no WORD COMMAND_LINE...: WORD is not among the words offered
  local word=$1
  shift
  ! offered "$@" | grep -xF -- "$word" >/dev/null
}

offers_option() {  # offers_option OPTION COMMAND_LINE...: offered bare or with its '='
  local option=$1
  shift
  offers "$option" "$@" -- || offers "$option=" "$@" --
}

# The options a help text lists, each at the start of its line: "  --card N", "  -h, --help".
listed_options() {
  grep -oE -- '^ +(-[a-z], )?--[a-z][a-z-]*' | grep -oE -- '--[a-z][a-z-]*' | sort -u
}

# The commands of a help text's "Commands:" section, the first word of each of its lines.
listed_commands() {
  sed -n '/^Commands:$/,/^$/p' | grep -oE '^  [a-z]+' | tr -d ' ' | sort -u
}

# An option of COMMAND's help is offered after the command, or after one of its actions.
offered_for_command() {  # offered_for_command OPTION PROGRAM COMMAND
  offers_option "$1" "$2" "$3" && return
  local action
  for action in $(offered "$2" "$3" ""); do
    offers_option "$1" "$2" "$3" "$action" && return
  done
  return 1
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
  for option in $(listed_options <<<"$help"); do
    # An option the completion offers bare or with its '='.
    check "$program: $option is offered" offers_option "$option" "$program"
  done
  check "$program: nothing but options is offered for '-'" offers_only_options "$program"
  for command in $(listed_commands <<<"$help" | grep -vx help); do
    check "$program: the command $command is offered" offers "$command" "$program" ""
    for option in $("$path" "$command" --help 2>/dev/null | listed_options); do
      check "$program $command: $option is offered" offered_for_command "$option" "$program" "$command"
    done
  done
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

# The io tool: options before the command, the command and its action, values after them.
if complete -p ql60258-io >/dev/null 2>&1; then
  check "ql60258-io: a command after the driver options" \
    offers watch ql60258-io --simulate = 0,1 --trace "$scratch/trace-file.txt" wa
  check "ql60258-io: timer's actions" offers start ql60258-io --card 1 timer st
  check "ql60258-io: watch --edges completes the edges" offers rising ql60258-io watch --edges r
  check "ql60258-io: irq count --source completes the sources" \
    offers dio ql60258-io irq count --source ""
  check "ql60258-io: no command is offered as a card number" \
    offers_no list ql60258-io --card ""
fi

checks_summary
