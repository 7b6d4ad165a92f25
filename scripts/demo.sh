#!/usr/bin/env bash
# Voices generated "Red Dead Redemption 2" subtitles from end to end without a
# game or a display: a virtual X server, a stand-in game window showing the
# frames, Murmurix scanning it, speech written to WAV files.
set -euo pipefail
build="${1:-build}"
build="$(cd "$build" && pwd)"
dist="$build/dist"
tools="$build/tools-bin"
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo/frames" "$demo/speech"

export OMP_THREAD_LIMIT=1
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/glx-runtime-$(id -u)}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

. "$(dirname "$0")/private-x.sh"
start_private_x 3200x1200

echo "demo: rendering frames"
QT_QPA_PLATFORM=offscreen "$tools/subtitle-frames" --game "Red Dead Redemption 2" --size 1920x1080 \
  --text tools/subtitle-frames/dialogues_ru.txt --out "$demo/frames" --frames-per-line 1 --blank 1 >/dev/null
frames=("$demo"/frames/frame_*.png)

# The game: the stand-in window under the game's executable name, 2.5 s a frame.
cp "$tools/fake-game-window" "$demo/RDR2.exe"
"$demo/RDR2.exe" --title "Red Dead Redemption 2" --size 1920x1080 --pos 0,0 --fps 0.4 --once "${frames[@]}" \
  >"$demo/game.log" 2>&1 &
pids+=($!)

# A program folder of its own, as a fresh install has it.
home="$demo/home"
mkdir -p "$home"
(cd "$dist" && cp -r sys presets lib "$home"/) && mkdir -p "$home"/{temp,log,tessdata}

echo "demo: starting Murmurix"
GLOSSIVOX_HOME="$home" GLOSSIVOX_WAV_SINK="$demo/speech/" "$dist/murmurix" >"$demo/murmurix.log" 2>&1 &
murmurix=$!
pids+=($murmurix)

win=""
for _ in $(seq 150); do
  win=$(xdotool search --name "^Glossivox v1.7.46$" 2>/dev/null | head -n 1 || true)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || { echo "demo: Murmurix did not open its window" >&2; exit 1; }
xdotool windowmove "$win" 1960 0
sleep 2
# The game in the games list: rows of 21 px under a 21 px header from (8, 60);
# "Red Dead Redemption 2" is row 8.
xdotool mousemove --window "$win" 108 238 click 1
sleep 1
# Start: the button "СТАРТ" at (223, 447) 153 x 48 in the window.
xdotool mousemove --window "$win" 300 470 click 1

seconds=$(( ${#frames[@]} * 5 / 2 + 10 ))
echo "demo: scanning for ${seconds}s"
sleep "$seconds"
kill -TERM "$murmurix" 2>/dev/null || true
wait "$murmurix" 2>/dev/null || true

echo "demo: speech written to $demo/speech/"
ls -l "$demo/speech"
