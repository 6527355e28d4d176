#!/usr/bin/env bash
# Installs the Debian 12 packages the panel needs to build, test and package, and only those
# that are missing. Works as root, or as a normal user with sudo.
#
#   scripts/setup-debian.sh           what the dev, asan, tsan and release presets need
#   scripts/setup-debian.sh --fuzz    also clang-14 and libFuzzer, for the fuzz preset
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl1-mesa-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libxcb1-dev xvfb  # the idle benchmark runs the panel on a private X server
  clang-format
  python3
  # the man pages, the Debian package and its checks
  help2man dpkg-dev file lintian desktop-file-utils appstream
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang-14 libclang-rt-14-dev libfuzzer-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
