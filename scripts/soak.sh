#!/usr/bin/env bash
# Soak: replayed scan cycles through the CLI host with its resident memory and
# open file descriptors sampled every 500 cycles, then the kill -9 loop over
# the settings, preset and games-table saves with hundreds of kills. Writes a
# report (soak-report.txt in the build folder) and fails on growth.
#
#   scripts/soak.sh [--build DIR] [--cycles N] [--kills N] [--no-kills]
#
# `murmurix-cli replay` runs one cycle per frame, and every frame is held in
# memory, so 10 000 frames cannot be given at once. The run instead shows a
# few dozen frames with --interval-ms, the scan loop cycling over each for a
# while; the cycle count comes from the cycle rate measured by a short run
# over the same frames one cycle each (the CLI prints nothing per cycle), and
# the samples are taken every 500 cycles of that rate.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build"
CYCLES=10000
KILLS=200
RUN_KILLS=1
GAME="Red Dead Redemption 2"
SIZE=1280x720
while [ $# -gt 0 ]; do
  case "$1" in
    --build) BUILD=$2; shift 2 ;;
    --cycles) CYCLES=$2; shift 2 ;;
    --kills) KILLS=$2; shift 2 ;;
    --no-kills) RUN_KILLS=0; shift ;;
    -h|--help) sed -n 2,15p "$0"; exit 0 ;;
    *) echo "soak: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
CLI="$BUILD/dist/murmurix-cli"
FRAMEGEN="$BUILD/tools-bin/subtitle-frames"
for f in "$CLI" "$FRAMEGEN"; do
  [ -x "$f" ] || { echo "soak: $f is missing (build the murmurix-cli and subtitle-frames targets)" >&2; exit 1; }
done

export OMP_THREAD_LIMIT=1 QT_QPA_PLATFORM=offscreen
work=$(mktemp -d "${TMPDIR:-/tmp}/glx-soak.XXXXXX")
report="$BUILD/soak-report.txt"
cli_pid=""
cleanup() {
  [ -n "$cli_pid" ] && kill "$cli_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$FRAMEGEN" --game "$GAME" --size "$SIZE" --text "$ROOT/tools/subtitle-frames/dialogues_ru.txt" \
  --out "$work/frames" --frames-per-line 1 --blank 1 >/dev/null 2>&1
frames=("$work"/frames/frame_*.png)
nframes=${#frames[@]}

now() { date +%s.%N; }
replay() { "$CLI" replay --game "$GAME" --wav-dir "$work/wav" "$@" >>"$work/replay.log" 2>&1; }

# The cycle rate: a run of one frame (start-up, one cycle, drain) against a
# run of every frame once, one cycle each.
t0=$(now); replay --frames "${frames[0]}"; t1=$(now)
replay --frames "${frames[@]}"; t2=$(now)
rate=$(awk -v a="$t0" -v b="$t1" -v c="$t2" -v n="$nframes" \
  'BEGIN { d = (c - b) - (b - a); if (d < 0.05) d = 0.05; printf "%.3f", (n - 1) / d }')

# The long run: the frames four times over, each shown for an equal share.
list=()
for _ in 1 2 3 4; do list+=("${frames[@]}"); done
seconds=$(awk -v n="$CYCLES" -v r="$rate" 'BEGIN { printf "%.1f", n / r }')
interval=$(awk -v s="$seconds" -v k="${#list[@]}" 'BEGIN { printf "%d", s * 1000 / (k - 1) }')
step=$(awk -v r="$rate" 'BEGIN { printf "%.2f", 500 / r }')

{
  echo "soak $(date -u +%FT%TZ): $GAME $SIZE, $nframes frames x4, interval ${interval} ms"
  echo "measured cycle rate ${rate}/s: ${CYCLES} cycles take ~${seconds} s; a sample every ${step} s (500 cycles)"
  printf '%8s %9s %10s %6s %8s\n' cycles seconds rss_kib fds threads
} | tee "$report"

rm -rf "$work/wav"
"$CLI" replay --game "$GAME" --wav-dir "$work/wav" --interval-ms "$interval" --frames "${list[@]}" \
  >"$work/soak.log" 2>&1 &
cli_pid=$!
start=$(now)
sample=0
rss_series=()
fd_series=()
while kill -0 "$cli_pid" 2>/dev/null; do
  due=$(awk -v s="$start" -v k="$sample" -v st="$step" 'BEGIN { printf "%.3f", s + k * st }')
  while [ "$(awk -v d="$due" -v n="$(now)" 'BEGIN { print (n < d) }')" = 1 ] && kill -0 "$cli_pid" 2>/dev/null; do
    sleep 0.2
  done
  status=/proc/$cli_pid/status
  [ -r "$status" ] || break
  rss=$(awk '/^VmRSS/ { print $2 }' "$status" 2>/dev/null || true)
  threads=$(awk '/^Threads/ { print $2 }' "$status" 2>/dev/null || true)
  fds=$(ls "/proc/$cli_pid/fd" 2>/dev/null | wc -l)
  [ -n "$rss" ] || break
  elapsed=$(awk -v s="$start" -v n="$(now)" 'BEGIN { printf "%.0f", n - s }')
  printf '%8d %9s %10s %6s %8s\n' $((sample * 500)) "$elapsed" "$rss" "$fds" "$threads" | tee -a "$report"
  rss_series+=("$rss")
  fd_series+=("$fds")
  sample=$((sample + 1))
done
wait "$cli_pid" && cli_status=0 || cli_status=$?
cli_pid=""
cp "$work/soak.log" "$BUILD/soak-replay.log"
read_lines=$(grep -c '^░' "$work/soak.log" || true)
fetched=$(grep -c '^♫ \[cкачал' "$work/soak.log" || true)
failed=$(grep -c '^♫ ошибка' "$work/soak.log" || true)
wavs=$(ls "$work/wav" 2>/dev/null | wc -l)
echo "replay ended with status $cli_status after $(awk -v s="$start" -v n="$(now)" 'BEGIN { printf "%.0f", n - s }') s;" \
  "cycles that read a line $read_lines, sentences fetched $fetched, failed $failed, WAV files $wavs" \
  "(log: $BUILD/soak-replay.log)" | tee -a "$report"

# No growth after warm-up: from the sample at 2000 cycles to the last one,
# resident memory within 8 MiB and 5 %, descriptors no more than at warm-up.
verdict=0
n=${#rss_series[@]}
if [ "$n" -ge 6 ]; then
  warm=4
  awk -v a="${rss_series[$warm]}" -v b="${rss_series[$((n - 1))]}" -v c="${rss_series[0]}" 'BEGIN {
    printf "resident memory: start %.1f MiB, after warm-up %.1f MiB, end %.1f MiB (%+.1f MiB)\n", c / 1024, a / 1024, b / 1024, (b - a) / 1024 }' \
    | tee -a "$report"
  if ! awk -v a="${rss_series[$warm]}" -v b="${rss_series[$((n - 1))]}" 'BEGIN { exit !(b - a <= 8192 || b <= a * 1.05) }'; then
    echo "soak: resident memory grew after warm-up" | tee -a "$report"; verdict=1
  fi
  maxfd=${fd_series[$warm]}
  for ((i = warm; i < n; i++)); do [ "${fd_series[$i]}" -gt "$maxfd" ] && maxfd=${fd_series[$i]}; done
  echo "open descriptors: after warm-up ${fd_series[$warm]}, most later $maxfd, end ${fd_series[$((n - 1))]}" | tee -a "$report"
  if [ "${fd_series[$((n - 1))]}" -gt "${fd_series[$warm]}" ]; then
    echo "soak: open descriptors grew after warm-up" | tee -a "$report"; verdict=1
  fi
else
  echo "soak: too few samples ($n) to judge growth" | tee -a "$report"; verdict=1
fi
[ "$cli_status" -eq 0 ] || { echo "soak: the replay failed; its log:" >&2; tail -n 30 "$work/soak.log" >&2; verdict=1; }

if [ "$RUN_KILLS" -eq 1 ]; then
  tests="$BUILD/tests/core_tests"
  if [ -x "$tests" ]; then
    echo "kill -9 loop: $KILLS kills per file" | tee -a "$report"
    if GLX_CRASH_KILLS=$KILLS "$tests" --gtest_filter='CrashSafety.*' >"$work/kills.log" 2>&1; then
      grep '^\[ kill' "$work/kills.log" | tee -a "$report"
    else
      cat "$work/kills.log" >&2; verdict=1
    fi
  else
    echo "soak: $tests is missing; the kill loop did not run" | tee -a "$report"; verdict=1
  fi
fi
echo "report: $report"
exit $verdict
