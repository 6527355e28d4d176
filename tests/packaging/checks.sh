# shellcheck shell=bash
# The findings of a shell test: `check DESCRIPTION COMMAND...` counts one, passed when COMMAND
# succeeds; `checks_summary` prints the count and fails when a check failed.
failures=0
passes=0

check() {
  local description=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAILED: $description" >&2
  fi
}

checks_summary() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
