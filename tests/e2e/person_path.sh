#!/usr/bin/env bash
# A person's evening, on the shipped program folder and a real X server with
# a window manager: Murmurix opens, the person clicks "Red Dead Redemption 2"
# in the games list and "СТАРТ" while the game shows subtitles, then "СТОП",
# then closes the window. Every subtitle must have become speech (WAV files),
# and the chosen game must be remembered in the settings file.
# usage: person_path.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "person_path: $*" >&2; [ -f "$work/murmurix.log" ] && tail -n 40 "$work/murmurix.log" >&2; exit 1; }

export OMP_THREAD_LIMIT=1
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

. "$(dirname "$0")/../../scripts/private-x.sh"
start_private_x 3200x1200 openbox

# Three subtitles, each shown for two seconds with a blank frame after it.
printf '%s\n' "Артур^Нам нужно уехать до рассвета." "Датч^У меня есть план, и на этот раз он сработает." \
  "Сэди^Лошади готовы, можно ехать на север." >"$work/dialogue.txt"
QT_QPA_PLATFORM=offscreen "$build/tools-bin/subtitle-frames" --game "Red Dead Redemption 2" --size 1920x1080 \
  --text "$work/dialogue.txt" --out "$work/frames" --frames-per-line 1 --blank 1 >/dev/null
frames=("$work"/frames/frame_*.png)

# The shipped program folder as a fresh install has it.
home="$work/home"
cp -r "$build/dist" "$home"
grep -q '^Select_Games=0' "$home/sys/system.ini" || fail "the shipped settings do not start on the first game"

mkdir "$work/speech"
GLOSSIVOX_HOME="$home" GLOSSIVOX_WAV_SINK="$work/speech/" "$home/murmurix" >"$work/murmurix.log" 2>&1 &
murmurix=$!
pids+=($murmurix)
win=""
for _ in $(seq 150); do
  win=$(xdotool search --name "^Glossivox v1.7.46$" 2>/dev/null | head -n 1 || true)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || fail "Murmurix did not open its window"
xdotool windowmove --sync "$win" 1960 0
sleep 2

# The games list: header 21 px, rows 21 px from (8, 60); row 8 is the game.
xdotool mousemove --window "$win" 108 238 click 1
sleep 1

cp "$build/tools-bin/fake-game-window" "$work/RDR2.exe"
"$work/RDR2.exe" --title "Red Dead Redemption 2" --size 1920x1080 --pos 0,0 --fps 0.5 --once "${frames[@]}" \
  >"$work/game.log" 2>&1 &
game=$!
pids+=($game)
sleep 1

# "СТАРТ" at (223, 447), 153 x 48.
xdotool mousemove --window "$win" 300 470 click 1
# The game shows each frame for 2 s and keeps the last (blank) one.
sleep $(( ${#frames[@]} * 2 + 4 ))
xdotool mousemove --window "$win" 300 470 click 1 # "СТОП"
sleep 3

answers() { (exec 3<>/dev/tcp/127.0.0.1/47511) 2>/dev/null; }
waitFor() { for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done; return 1; }
# The bundled speech server dies: Murmurix starts it again.
answers || fail "the bundled speech server is not running"
pkill -KILL -f "glossivox-server --port 47511"
waitFor answers || fail "the bundled speech server was not started again"

xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$murmurix" 2>/dev/null || break; sleep 0.1; done
kill -0 "$murmurix" 2>/dev/null && fail "Murmurix did not close"

grep -q '^Select_Games=7' "$home/sys/system.ini" || fail "Select_Games not saved: $(grep Select_Games "$home/sys/system.ini")"

# Three subtitles and the Start and Stop cues, each a sound of its own.
mapfile -t wavs < <(ls "$work/speech"/*.wav 2>/dev/null)
[ "${#wavs[@]}" -eq 5 ] || fail "expected 5 sounds (3 lines + 2 cues), got ${#wavs[@]}"
for w in "${wavs[@]}"; do
  rms=$(sox "$w" -n stat 2>&1 | awk '/RMS     amplitude/ {print $3}')
  awk -v r="$rms" 'BEGIN { exit !(r > 0.01) }' || fail "silent sound $w (RMS $rms)"
done
# Murmurix killed outright: its speech server goes with it.
GLOSSIVOX_HOME="$home" "$home/murmurix" >>"$work/murmurix.log" 2>&1 &
murmurix=$!
pids+=($murmurix)
waitFor answers || fail "the second Murmurix did not start its speech server"
kill -KILL "$murmurix"
notAnswering() { ! answers; }
waitFor notAnswering || fail "the speech server outlived Murmurix"

echo "person_path: 3 subtitles voiced, game remembered, speech server restarted and gone with Murmurix"
