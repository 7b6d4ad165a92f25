#!/usr/bin/env bash
# A person adds a game Murmurix does not know, on the shipped program folder
# and a real X server with a window manager: a stand-in game shows subtitles
# in a colour no built-in game uses; the person clicks "Добавить игру…",
# takes the screenshot of the game's window, drags the subtitle area, clicks
# a letter for the text colour and saves; the game is selected, "СТАРТ"
# voices each subtitle once into WAV files; then the same profile reads a
# frame through murmurix-cli.
# usage: player_profile_person_path.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
pids=()
cleanup() {
  exec 5>&- 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "player_profile_person_path: $*" >&2; [ -f "$work/murmurix.log" ] && tail -n 30 "$work/murmurix.log" >&2; exit 1; }

export OMP_THREAD_LIMIT=1
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

. "$(dirname "$0")/../../scripts/private-x.sh"
start_private_x 3200x1200 openbox

findWindow() { # name pattern -> first window id
  local id=""
  for _ in $(seq 150); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
waitFor() { for _ in $(seq 150); do "$@" && return 0; sleep 0.2; done; return 1; }
gone() { ! xdotool search --name "$1" >/dev/null 2>&1; }

# Three subtitles of a game of the generator's own, each followed by a frame without it.
printf '%s\n' "Ведьма^Никто не пройдёт через этот лес без моего слова." "Гаррет^Мы выступаем на рассвете, будь готов." \
  "Ирма^Лодка ждёт у старого причала." >"$work/dialogue.txt"
QT_QPA_PLATFORM=offscreen "$build/tools-bin/player-game-frames" --size 1280x720 --seed 6 \
  --text "$work/dialogue.txt" --out "$work/frames" >"$work/style.txt" || fail "no frames"
read -r _ ax ay aw ah < <(grep '^area ' "$work/style.txt")
read -r _ px py < <(grep '^text-pixel ' "$work/style.txt")
colour=$(awk '/^text-colour /{print $2}' "$work/style.txt")
frames=("$work"/frames/frame_*.png)

home="$work/home"
cp -r "$build/dist" "$home"
mkdir "$work/speech"
GLOSSIVOX_HOME="$home" GLOSSIVOX_WAV_SINK="$work/speech/" "$home/murmurix" >"$work/murmurix.log" 2>&1 &
pids+=($!)
murmurix=$!
win=$(findWindow "^Glossivox v1.7.46$") || fail "Murmurix did not open its window"
xdotool windowmove --sync "$win" 1960 0
sleep 2

# The game, stepped by the test: frame 1 (the first subtitle) until told otherwise.
cp "$build/tools-bin/fake-game-window" "$work/NorthernTales.exe"
mkfifo "$work/game.in"
"$work/NorthernTales.exe" --title "Northern Tales" --size 1280x720 --pos 0,0 --step "${frames[@]}" \
  <"$work/game.in" >"$work/game.log" 2>&1 &
pids+=($!)
exec 5>"$work/game.in"
waitFor grep -q '^ready' "$work/game.log" || fail "the game window did not open"

# "Добавить игру…" at (110, 355), 110 x 25, under the games list.
xdotool mousemove --window "$win" 165 367 click 1
dlg=$(findWindow "^Добавить игру$") || fail "the profile-maker window did not open"
sleep 1
# The window list offers the game (the topmost window that is not Murmurix's):
# "Снимок" at (806, 8), 120 x 26.
xdotool mousemove --window "$dlg" 866 21 click 1
dlg=$(findWindow "^Добавить игру: Northern Tales$") || fail "no screenshot of the game's window was taken"
sleep 1

# The screenshot fills 800 x 450 from (10, 78): 1280x720 at a scale of 0.625.
toX() { echo $(( 10 + ($1 * 625 + 500) / 1000 )); }
toY() { echo $(( 78 + ($1 * 625 + 500) / 1000 )); }
xdotool mousemove --window "$dlg" "$(toX "$ax")" "$(toY "$ay")" mousedown 1
xdotool mousemove --window "$dlg" "$(toX $((ax + aw / 2)))" "$(toY $((ay + ah / 2)))"
xdotool mousemove --window "$dlg" "$(toX $((ax + aw)))" "$(toY $((ay + ah)))" mouseup 1
sleep 0.5
xdotool mousemove --window "$dlg" "$(toX "$px")" "$(toY "$py")" click 1
sleep 3 # the preview reads the strip
[ -n "${GLX_SCREENSHOT:-}" ] && import -window root "$GLX_SCREENSHOT"
# "Сохранить" at (822, 620), 200 x 32.
xdotool mousemove --window "$dlg" 922 636 click 1
waitFor gone "^Добавить игру" || fail "the profile-maker window did not close on saving"
profile="$home/profiles/Northern Tales.profile"
[ -f "$profile" ] || fail "no profile file: $(ls "$home/profiles" 2>&1)"
grep -q "^text-colour=$colour\$" "$profile" || fail "the clicked colour is not the text colour: $(cat "$profile")"
grep -q '^process=NorthernTales.exe$' "$profile" || fail "the game's executable is not in the profile: $(cat "$profile")"

# The new game is selected: "СТАРТ" at (223, 447), 153 x 48; then the game shows
# its subtitles one after another, two seconds each.
xdotool mousemove --window "$win" 300 470 click 1
sleep 3
for k in $(seq 1 $(( ${#frames[@]} - 1 ))); do
  echo "frame $k" >&5
  sleep 2
done
sleep 2
xdotool mousemove --window "$win" 300 470 click 1 # "СТОП"
sleep 3

mapfile -t wavs < <(ls "$work/speech"/*.wav 2>/dev/null)
[ "${#wavs[@]}" -eq 5 ] || fail "expected 5 sounds (3 lines + 2 cues), got ${#wavs[@]}"
for w in "${wavs[@]}"; do
  rms=$(sox "$w" -n stat 2>&1 | awk '/RMS     amplitude/ {print $3}')
  awk -v r="$rms" 'BEGIN { exit !(r > 0.01) }' || fail "silent sound $w (RMS $rms)"
done

echo quit >&5
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$murmurix" 2>/dev/null || break; sleep 0.1; done

# The same profile from the command line, on the first subtitle's frame.
out=$(GLOSSIVOX_HOME="$home" "$home/murmurix-cli" recognize --game "Northern Tales" --screen "${frames[0]}") ||
  fail "murmurix-cli recognize failed"
echo "$out" | grep -q '"text":"никто не пройдёт через этот лес без моего слова."' ||
  fail "murmurix-cli did not read the first subtitle: $out"

echo "player_profile_person_path: game added by pointing, 3 subtitles voiced, the CLI reads it too"
