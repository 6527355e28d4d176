#!/bin/sh
# Writes the help2man include file of a program's man page: for a program with commands (a
# "Commands:" section in its --help), a COMMANDS section with each command's own --help as the
# program prints it; then the SEE ALSO section from SEE_ALSO_FILE.
# Usage: man_include.sh PROGRAM SEE_ALSO_FILE OUTPUT
set -eu
program=$1
see_also=$2
output=$3

help=$("$program" --help)
commands=$(printf '%s\n' "$help" |
  awk '/^Commands:$/ { listed = 1; next } listed && /^$/ { exit }
       listed && /^  [a-z]/ && $1 != "help" && !seen[$1]++ { print $1 }')

{
  if [ -n "$commands" ]; then
    echo "[COMMANDS]"
    for command in $commands; do
      echo ".SS $command"
      echo ".nf"
      # roff: a backslash is \e, a line may not start with a control character, '-' is a minus.
      "$program" "$command" --help | sed -e 's/\\/\\e/g' -e "s/^[.']/\\\\\\&&/" -e 's/-/\\-/g'
      echo ".fi"
    done
  fi
  cat "$see_also"
} >"$output.new"
mv "$output.new" "$output"
