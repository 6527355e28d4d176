#!/usr/bin/env bash
# The installed tree: `cmake --install` into a scratch folder whose name has a space in it, then the
# programs run from there as they would from /usr/bin: on simulated cards, and on the simulated
# cards' driver library, which each program finds beside itself (not through the current directory,
# not through an environment variable).
# Usage: installed_tree_test.sh BUILD_DIR MAN_PAGES(ON|OFF) PROGRAM...
set -uo pipefail

build_dir=$1
man_pages=$2
shift 2
programs=("$@")

# shellcheck source=tests/packaging/checks.sh
source "$(dirname "$0")/checks.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ql installed XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen
unset QL60258_SIM_CARDS LD_LIBRARY_PATH

if ! DESTDIR="$scratch/root" cmake --install "$build_dir" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  echo "FAILED: cmake --install" >&2
  exit 1
fi
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build_dir/CMakeCache.txt")
bin=$(find "$scratch/root" -type f -name ql60258-panel -path '*/bin/*' -printf '%h\n' | head -n 1)
library=$(find "$scratch/root" -type f -name libQL60258.so | head -n 1)
share="$scratch/root$prefix/share"

# The layout: the programs in bin, the library in lib/.../ql60258, never on the library search
# path (lib/ or lib/<multiarch>/ itself).
check "the programs are in $prefix/bin" test "$bin" = "$scratch/root$prefix/bin"
check "the simulated library is in a folder ql60258 of its own" \
  test "$(basename "$(dirname "$library")")" = ql60258
for program in "${programs[@]}"; do
  check "$program is installed" test -x "$bin/$program"
  check "$program has its bash completion" test -f "$share/bash-completion/completions/$program"
  if [ "$man_pages" = ON ]; then
    check "$program has a man page with its options" \
      bash -c "gzip -dc '$share/man/man1/$program.1.gz' | grep -q '^\.SH OPTIONS\|^\.TP'"
    if "$bin/$program" --help 2>/dev/null | grep '^Commands:$' >/dev/null; then
      check "$program's man page has the help of its commands" \
        bash -c "gzip -dc '$share/man/man1/$program.1.gz' | grep -q '^\.SH COMMANDS'"
    fi
  fi
done
for file in applications/org.ql60258.panel.desktop icons/hicolor/scalable/apps/org.ql60258.panel.svg \
  metainfo/org.ql60258.panel.metainfo.xml doc/ql60258-panel/copyright doc/ql60258-panel/changelog.gz; do
  check "share/$file is installed" test -f "$share/$file"
done
# The desktop entry starts installed programs.
while read -r program; do
  check "the desktop entry's $program is installed" test -x "$bin/$program"
done < <(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$share/applications/org.ql60258.panel.desktop" | sort -u)
unexpected=$(find "$scratch/root" -type f \( -name '*.a' -o -name '*.h' -o -name 'test_*' \
  -o -name '*_bench' \) -printf '%P\n')
check "no build-only files are installed: $unexpected" test -z "$unexpected"

# Each program on simulated cards, started from somewhere unrelated.
cd "$scratch" || exit 1
"$bin/ql60258-selftest" --simulate --quick >"$scratch/selftest.out" 2>&1
check "the installed self-test passes on simulated cards" grep -q "Every check passed" "$scratch/selftest.out"
"$bin/ql60258-io" --simulate --sim-state "$scratch/sim-state" list >"$scratch/io.out" 2>&1
check "the installed io tool lists the simulated cards" grep -q "^card 1 " "$scratch/io.out"
check "the installed panel says its version" \
  bash -c "'$bin/ql60258-panel' --version | grep -qx 'ql60258-panel [0-9][0-9.]*'"

"$bin/ql60258-panel" --simulate 2>"$scratch/panel.err" &
panel=$!
for _ in $(seq 100); do
  grep -q "Simulated cards: 0, 1" "$scratch/panel.err" && break
  sleep 0.1
done
check "the installed panel runs on simulated cards" grep -q "Simulated cards: 0, 1" "$scratch/panel.err"
kill -TERM "$panel" 2>/dev/null
wait "$panel"
check "the installed panel quits on SIGTERM with status 0" test $? -eq 0

# Without the vendor's library the programs name the simulated library beside them, quoted for
# the shell, and that library works through --driver.
"$bin/ql60258-selftest" --driver "$scratch/no such library.so" >/dev/null 2>"$scratch/hint.err"
check "the self-test without a driver library ends with status 2" test $? -eq 2
check "the hint names the installed simulated library" \
  grep -qF -- "--driver '$library'" "$scratch/hint.err"
"$bin/ql60258-selftest" --driver "$library" --quick >"$scratch/library.out" 2>&1
check "the installed self-test passes on the installed simulated library" \
  grep -q "Every check passed" "$scratch/library.out"

checks_summary
