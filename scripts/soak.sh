#!/usr/bin/env bash
# A long run of the panel (soak/): the Qt front end over the window model on two simulated cards
# in real time, offscreen, card 0 interrupting as fast as the card delivers, card 1 at the fastest
# rate the interrupt-rate warning allows with AUTO walking, and an operator replayed through the
# widgets; the panel's calls go through a session log, as with the program's --log. At the end,
# per card, the interrupts the card delivered against those the panel counted and those the
# session log's rows sum up, the resident memory and the heap in use at start, after the first
# minute and at the end, and the sanitizer reports. Not part of CI.
#
#   scripts/soak.sh [SECONDS] [PRESET] [--no-log]
#       default 3600 s on the asan preset (dev, release and tsan work too); --no-log runs the
#       panel without a session log. The output, stderr and the log are kept in build/soak/
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-3600}"
preset="${2:-asan}"
log_option="${3:-}"
if [ -n "$log_option" ] && [ "$log_option" != "--no-log" ]; then
  echo "usage: scripts/soak.sh [SECONDS] [PRESET] [--no-log]" >&2
  exit 2
fi

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target ql60258-soak

mkdir -p build/soak
stamp="$(date +%Y%m%d-%H%M%S)"
out="build/soak/$preset-$stamp.txt"
err="build/soak/$preset-$stamp.stderr.txt"
log=()
if [ "$log_option" != "--no-log" ]; then log=(--log "build/soak/$preset-$stamp.session.csv"); fi
echo "== ql60258-soak for $seconds s on the $preset build (output in $out, stderr in $err)"

# A small quarantine keeps AddressSanitizer's resident memory near the program's own. The
# reports of ThreadSanitizer are judged below rather than by its exit status.
status=0
ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=16:${ASAN_OPTIONS:-}" \
  UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}" \
  TSAN_OPTIONS="second_deadlock_stack=1:exitcode=0:${TSAN_OPTIONS:-}" \
  QT_QPA_PLATFORM=offscreen \
  "build/$preset/soak/ql60258-soak" --seconds "$seconds" "${log[@]}" 2>"$err" | tee "$out" ||
  status=$?

# Under ThreadSanitizer Qt's own threads draw reports of their own (its thread pool draws the
# style's pixmaps): Qt is not built with ThreadSanitizer, so the way it hands work over is not
# seen. A report none of whose frames is in the soak's executable (the panel's code is linked
# into it) is counted apart and does not fail the run; every other report does.
read -r reports qt_only < <(awk '
  /ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:/ { reports++ }
  /WARNING: ThreadSanitizer/ { in_report = 1; ours = 0; next }
  in_report && index($0, "(ql60258-soak+") { ours = 1 }
  in_report && /^SUMMARY: ThreadSanitizer/ { if (ours) reports++; else qt_only++; in_report = 0 }
  END { if (in_report) reports++; print reports + 0, qt_only + 0 }' "$err")
echo "sanitizer reports: $reports"
if [ "$qt_only" -ne 0 ]; then
  echo "ThreadSanitizer reports within Qt alone (not counted; see $err): $qt_only"
fi
if [ "$reports" -ne 0 ]; then
  grep -m 20 -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|WARNING: ThreadSanitizer' \
    "$err" || true
fi
if [ "$status" -ne 0 ] || [ "$reports" -ne 0 ]; then
  echo "soak: FAILED (exit status $status, $reports sanitizer reports)"
  exit 1
fi
echo "soak: passed"
