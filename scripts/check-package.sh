#!/usr/bin/env bash
# Checks the Debian package that `cmake --workflow --preset package` made: lintian must report no
# error; then the package is installed with dpkg, the installed programs run (on simulated cards:
# no display and no card needed), and the package is removed again. Runs as root (or with sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

package=ql60258-panel
debs=(build/package/"$package"_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "check-package: expected one build/package/${package}_*.deb; run: cmake --workflow --preset package" >&2
  exit 1
fi
deb=${debs[0]}

if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi

echo "== lintian $deb"
lintian --fail-on error "$deb"

if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep 'install ok installed' >/dev/null; then
  echo "check-package: note: $package was installed before this check; it is removed at the end" >&2
fi
echo "== dpkg -i $deb"
"${as_root[@]}" dpkg -i "$deb"
# The io tool's simulated cards keep their state in a file: a scratch one, removed with the package.
scratch=$(mktemp -d)
trap 'echo "== dpkg -r $package"; "${as_root[@]}" dpkg -r "$package"; rm -rf "$scratch"' EXIT

# No display here: the panel's --help and --version need none, offscreen makes sure of it.
export QT_QPA_PLATFORM=offscreen
cd /
set -x
ql60258-panel --version
ql60258-panel --help
ql60258-selftest --simulate --quick
ql60258-io --simulate --sim-state "$scratch/sim-state" list
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
ql60258-selftest --driver "/usr/lib/$multiarch/ql60258/libQL60258.so" --quick
{ set +x; } 2>/dev/null

# The simulated library stays off the library search path; the extras are where desktops look.
if /sbin/ldconfig -p | grep libQL60258 >/dev/null; then
  echo "check-package: the simulated libQL60258.so is on the library search path" >&2
  exit 1
fi
for program in ql60258-panel ql60258-selftest ql60258-io; do
  test -f "/usr/share/man/man1/$program.1.gz"
  bash -c "source /usr/share/bash-completion/completions/$program && complete -p $program" >/dev/null
done
desktop-file-validate /usr/share/applications/org.ql60258.panel.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.ql60258.panel.metainfo.xml
echo "check-package: the package installs, its programs run, and it is removed again"
