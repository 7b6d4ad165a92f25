#!/usr/bin/env bash
# A person's evening, on the shipped program folder and a real X server with
# a window manager: Murmurix opens, the person clicks "Red Dead Redemption 2"
# in the games list and "СТАРТ" while the game shows subtitles, then "СТОП",
# then closes the window. Every subtitle must have become speech (WAV files),
# and the chosen game must be remembered in the settings file.
# Every wait is on what the programs say: the window's title, Murmurix's log,
# the sounds it writes, the stand-in game's "frame K" lines; the bundled
# server runs on a port of this test's own.
# usage: person_path.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "person_path: $*" >&2
  [ -f "$work/murmurix.log" ] && tail -n 40 "$work/murmurix.log" >&2
  # What the screen showed, for a look afterwards.
  import -window root "${TMPDIR:-/tmp}/e2e_person_path.png" 2>/dev/null || true
  exit 1
}

export OMP_THREAD_LIMIT=1
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

. "$(dirname "$0")/../../scripts/private-x.sh"
start_private_x 3200x1200 openbox
port="$(free_port)"
export GLOSSIVOX_SERVER_PORT="$port"
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
said() { grep -qF -- "$1" "$work/murmurix.log"; }
sounds() { find "$work/speech" -name '*.wav' | wc -l; }
soundsAtLeast() { [ "$(sounds)" -ge "$1" ]; }

# Three subtitles, each after a blank frame: frames 1, 3 and 5 hold them.
printf '%s\n' "Артур^Нам нужно уехать до рассвета." "Датч^У меня есть план, и на этот раз он сработает." \
  "Сэди^Лошади готовы, можно ехать на север." >"$work/dialogue.txt"
QT_QPA_PLATFORM=offscreen "$build/tools-bin/subtitle-frames" --game "Red Dead Redemption 2" --size 1920x1080 \
  --text "$work/dialogue.txt" --out "$work/frames" --frames-per-line 1 --blank 1 >/dev/null
frames=("$work"/frames/frame_*.png)
[ "${#frames[@]}" -eq 6 ] || fail "expected 6 frames (3 blanks, 3 subtitles), got ${#frames[@]}"

# The shipped program folder as a fresh install has it.
home="$work/home"
cp -r "$build/dist" "$home"
grep -q '^Select_Games=0' "$home/sys/system.ini" || fail "the shipped settings do not start on the first game"

mkdir "$work/speech"
GLOSSIVOX_HOME="$home" GLOSSIVOX_WAV_SINK="$work/speech/" GLOSSIVOX_STARTUP_TIMING=1 "$home/murmurix" \
  >"$work/murmurix.log" 2>&1 &
murmurix=$!
pids+=($murmurix)
wait_for 120 said "murmurix: first paint after" || fail "Murmurix did not draw its window"
win="$(wait_for 60 visible_window "^Glossivox v1.7.46$")" || fail "Murmurix did not open its window"
xdotool windowmove --sync "$win" 1960 0
settle_window "$win" || fail "Murmurix's window does not stay in place"

# The games list: header 21 px, rows 21 px from (8, 60); row 8 is the game.
# X events reach the window in order: each click is handled before the next.
xdotool mousemove --window "$win" 108 238 click 1

# The game, one frame at a time on the test's word: "frame K" shows frame K
# (from 0), and the game answers with the same words once it is on the screen.
mkfifo "$work/game.in"
cp "$build/tools-bin/fake-game-window" "$work/RDR2.exe"
"$work/RDR2.exe" --title "Red Dead Redemption 2" --size 1920x1080 --pos 0,0 --step "${frames[@]}" \
  <"$work/game.in" >"$work/game.log" 2>&1 &
pids+=($!)
exec 7>"$work/game.in"
wait_for 60 grep -q '^ready' "$work/game.log" || fail "the game window did not open"
show() {
  echo "frame $1" >&7
  wait_for 60 grep -qx "frame $1" "$work/game.log" || fail "the game did not show frame $1"
}

# "СТАРТ" at (223, 447), 153 x 48: the start cue is the first sound.
xdotool mousemove --window "$win" 300 470 click 1
wait_for 60 soundsAtLeast 1 || fail "СТАРТ did not start the scan (no start cue)"
# Each subtitle stays on the screen until Murmurix has voiced it; then the
# blank frame and the next subtitle follow.
for k in 1 3 5; do
  show "$k"
  wait_for 120 soundsAtLeast $(((k + 3) / 2)) || fail "the subtitle of frame $k was not voiced"
  show $((k + 1 < 6 ? k + 1 : 0))
done
xdotool mousemove --window "$win" 300 470 click 1 # "СТОП"
wait_for 60 soundsAtLeast 5 || fail "СТОП did not stop the scan (no stop cue)"

# The bundled speech server dies: Murmurix starts it again.
answers || fail "the bundled speech server is not running on port $port"
pkill -KILL -f "glossivox-server --port $port"
wait_for 60 answers || fail "the bundled speech server was not started again"
wait_for 60 said "Сервер речи завершился" || fail "the log does not tell that the server ended"

xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
noWindow() { ! visible_window "^Glossivox v1.7.46$" >/dev/null; }
wait_for 60 noWindow || fail "Murmurix's window did not close"
wait_for 60 bash -c "! kill -0 $murmurix 2>/dev/null" || fail "Murmurix did not end after its window closed"

grep -q '^Select_Games=7' "$home/sys/system.ini" || fail "Select_Games not saved: $(grep Select_Games "$home/sys/system.ini")"

# Three subtitles and the Start and Stop cues, each a sound of its own.
mapfile -t wavs < <(find "$work/speech" -name '*.wav' | sort)
[ "${#wavs[@]}" -eq 5 ] || fail "expected 5 sounds (3 lines + 2 cues), got ${#wavs[@]}"
for w in "${wavs[@]}"; do
  rms=$(sox "$w" -n stat 2>&1 | awk '/RMS     amplitude/ {print $3}')
  awk -v r="$rms" 'BEGIN { exit !(r > 0.01) }' || fail "silent sound $w (RMS $rms)"
done
# Murmurix killed outright: its speech server goes with it.
GLOSSIVOX_HOME="$home" "$home/murmurix" >>"$work/murmurix.log" 2>&1 &
murmurix=$!
pids+=($murmurix)
wait_for 120 answers || fail "the second Murmurix did not start its speech server"
kill -KILL "$murmurix"
notAnswering() { ! answers; }
wait_for 30 notAnswering || fail "the speech server outlived Murmurix"

echo "person_path: 3 subtitles voiced, game remembered, speech server restarted and gone with Murmurix"
