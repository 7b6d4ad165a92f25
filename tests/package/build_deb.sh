#!/usr/bin/env bash
# Builds the Debian package of BUILD_DIR's binaries into OUT_DIR (emptied first).
# usage: build_deb.sh BUILD_DIR OUT_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
out="$2"
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
  tail -n 30 "$out/cpack.log" >&2
  exit 1
}
deb=$(ls "$out"/glossivox_*_*.deb)
echo "build_deb: $deb ($(du -h "$deb" | cut -f1))"
