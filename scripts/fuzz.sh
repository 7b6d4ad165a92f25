#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ in their own clang configuration and
# runs each for a bounded time from its seed corpus (fuzz/corpus/<target>/).
# New inputs go to a scratch corpus below the build folder, never into the
# repository; a crash leaves its input there and fails the run.
#
#   scripts/fuzz.sh [--build DIR] [--seconds N] [--jobs N] [--quiet] [target ...]
#
# Targets are the names of fuzz/*.cpp (ini_file, games_table, ...); default all.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-fuzz"
SECONDS_EACH=60
JOBS=$(nproc)
QUIET=0
TARGETS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) BUILD=$2; shift 2 ;;
    --seconds) SECONDS_EACH=$2; shift 2 ;;
    --jobs) JOBS=$2; shift 2 ;;
    --quiet) QUIET=1; shift ;;
    -h|--help) sed -n 2,10p "$0"; exit 0 ;;
    *) TARGETS+=("$1"); shift ;;
  esac
done
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
if [ ${#TARGETS[@]} -eq 0 ]; then
  for f in "$ROOT"/fuzz/*.cpp; do TARGETS+=("$(basename "$f" .cpp)"); done
fi

CC=${CC:-clang}
CXX=${CXX:-clang++}
if ! command -v "$CXX" >/dev/null; then
  echo "fuzz: $CXX not found (scripts/install-deps.sh installs clang)" >&2
  exit 1
fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$BUILD/build.ninja" ]; then
  CC=$CC CXX=$CXX cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLX_FUZZ=ON \
    -DGLX_BUILD_TESTS=OFF -DGLX_BUILD_BENCH=OFF "${launcher[@]}" >"$BUILD.configure.log" 2>&1 \
    || { cat "$BUILD.configure.log" >&2; exit 1; }
fi
build_targets=()
for t in "${TARGETS[@]}"; do build_targets+=("fuzz_$t"); done
if [ $QUIET -eq 1 ]; then
  nice cmake --build "$BUILD" -j "$JOBS" --target "${build_targets[@]}" >"$BUILD/build.log" 2>&1 \
    || { tail -n 60 "$BUILD/build.log" >&2; exit 1; }
else
  nice cmake --build "$BUILD" -j "$JOBS" --target "${build_targets[@]}"
fi

failed=()
for t in "${TARGETS[@]}"; do
  seeds="$ROOT/fuzz/corpus/$t"
  work="$BUILD/corpus/$t"
  crashes="$BUILD/crashes/$t"
  mkdir -p "$work" "$crashes" "$seeds"
  log="$BUILD/$t.log"
  # -timeout: one input taking longer is a hang; the server targets answer
  # well inside it. ASan's leak check is on: a leak is a finding too.
  if "$BUILD/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2560 -max_len=8192 \
       -print_final_stats=1 -artifact_prefix="$crashes/" "$work" "$seeds" >"$log" 2>&1; then
    stats=$(grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" | awk '{print $2}' | paste -sd/ -)
    cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -n1)
    echo "fuzz: $t: ${SECONDS_EACH}s, runs/peak MB ${stats:-?}, $cov, seeds $(ls "$seeds" | wc -l)"
  else
    echo "fuzz: $t FAILED; input kept in $crashes, log $log" >&2
    grep -E 'ERROR|runtime error|SUMMARY|==[0-9]+==|deadly|Test unit written' "$log" | head -n 20 >&2 || true
    [ $QUIET -eq 1 ] || tail -n 40 "$log" >&2
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failures in ${failed[*]}" >&2
  exit 1
fi
