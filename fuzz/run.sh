#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang-14, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 300) on a copy of its kept seed
# corpus in fuzz/corpus/<target>/. A crash, a sanitizer report or a broken invariant fails the run;
# the input that caused it is kept in the scratch folder printed at the end, to be replayed with
#   build/fuzz/fuzz/fuzz_<target> <input>
# Inputs that found new paths stay in the scratch folder too; the kept corpus is never changed.
#
#   fuzz/run.sh [SECONDS]           CI runs it with 30
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-300}"
targets=(text_to_number number_to_text driver_options selftest_command_line panel_command_line
         simulated_cards)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

scratch="$(mktemp -d "${TMPDIR:-/tmp}/ql-fuzz.XXXXXX")"
failed=()
for target in "${targets[@]}"; do
  corpus="$scratch/$target/corpus"
  mkdir -p "$corpus" "$scratch/$target/artifacts"
  cp fuzz/corpus/"$target"/* "$corpus"/
  log="$scratch/$target/log.txt"
  echo "== fuzz_$target for ${seconds} s"
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      QT_QPA_PLATFORM=offscreen \
      build/fuzz/fuzz/fuzz_"$target" "$corpus" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$scratch/$target/artifacts/" >"$log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
    echo "   ${runs:-?} runs, ${rate:-?} per second, corpus $(ls "$corpus" | wc -l) inputs"
  else
    echo "   FAILED: the last lines of $log:"
    tail -n 40 "$log" | sed 's/^/   /'
    failed+=("$target")
  fi
done

echo "== scratch folder: $scratch"
[ ${#failed[@]} -eq 0 ] || echo "failed: ${failed[*]}"
echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
