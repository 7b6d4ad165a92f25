#!/usr/bin/env bash
# Fidelity report: for every game profile and every window size the frame
# generator draws, the share of generated subtitles (over its style
# variation) that Murmurix voices exactly once with the right speaker and text.
# Usage: scripts/fidelity.sh [BUILD] [subtitle-fidelity options...]
set -euo pipefail
build="${1:-build}"
shift || true
root="$(cd "$(dirname "$0")/.." && pwd)"
tool="$build/tools-bin/subtitle-fidelity"
[ -x "$tool" ] || { echo "fidelity: $tool is not built (cmake --build $build --target subtitle-fidelity)" >&2; exit 1; }
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
# A throw-away program folder with the shipped data: the run writes nothing
# into the real one.
cp -r "$root/data/." "$home/"
export GLOSSIVOX_HOME="$home" OMP_THREAD_LIMIT=1 QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$tool" "$@"
