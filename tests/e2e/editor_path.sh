#!/usr/bin/env bash
# A person sets Murmurix up with the mouse and keys, on the shipped program
# folder and a real X server with a window manager: opens the preset editor
# of "Elex" from the games list, adds a row, types two NPC names into the
# NPC list, saves the file; chooses K as the hotkey key in the settings
# window; toggles the scan with Ctrl+Alt+K; closes the window. The preset
# file, the settings file and the start cue must show each step.
# usage: editor_path.sh BUILD_DIR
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
fail() { echo "editor_path: $*" >&2; [ -f "$work/murmurix.log" ] && tail -n 30 "$work/murmurix.log" >&2; exit 1; }

command -v import >/dev/null || fail "ImageMagick's import is needed to read window pixels"

export OMP_THREAD_LIMIT=1
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

. "$(dirname "$0")/../../scripts/private-x.sh"
start_private_x 1600x1000 openbox
export GLOSSIVOX_SERVER_PORT="$(free_port)"

home="$work/home"
cp -r "$build/dist" "$home"
rm -f "$home/presets/RUS_Elex.csv"
mkdir "$work/speech"
GLOSSIVOX_HOME="$home" GLOSSIVOX_WAV_SINK="$work/speech/" "$home/murmurix" >"$work/murmurix.log" 2>&1 &
murmurix=$!
pids+=($murmurix)

findWindow() { # name pattern -> first window id
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
clientClick() { # window x y: a click at client coordinates of that window
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 1.2
}

pixel() { # window x y -> colour of that client pixel as rrggbb
  import -window "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#' | tr 'A-F' 'a-f'
}

win=$(findWindow "^Glossivox v1.7.46$") || fail "Murmurix did not open its window"
sleep 2

# Games list from (8, 60): header and rows 21 px; row 1 is Elex; the
# "Настройки" column starts at 8 + 27 + 180.
clientClick "$win" 248 91
editor=$(findWindow "^Настройки - Elex$") || fail "the preset editor did not open"
# "Строку" (add) at (8, 186), then the "Список NPC" cell of the new row.
clientClick "$editor" 64 205
# A click lost while the desktop is busy is repeated, as a person would.
panelOpen() { [ "$(pixel "$editor" 252 12)" = a6caf0 ]; }
for _ in 1 2 3; do
  clientClick "$editor" 149 39
  panelOpen && break
done
panelOpen || fail "the NPC panel did not open"
# The NPC panel at (248, 8): its text box, then "OK".
xdotool windowactivate --sync "$editor"
sleep 0.5
clientClick "$editor" 400 60
xdotool key ctrl+a
xdotool type --delay 120 "стражник"
xdotool key Return
xdotool type --delay 120 "Капитан"
sleep 1
for _ in 1 2 3; do
  clientClick "$editor" 332 153
  panelOpen || break
done
panelOpen && fail "the NPC panel did not close"
# "Файл" (save) at (609, 186); the message box is closed with Enter.
clientClick "$editor" 665 205
sleep 0.5
xdotool key Return
sleep 0.7

preset="$home/presets/RUS_Elex.csv"
[ -f "$preset" ] || fail "the preset file was not saved"
expected=$'\xEF\xBB\xBF1^-^11^Выберите голос..^100^0^10^стражник,Капитан^100^1.00^0^0^0^0\r'
[ "$(cat "$preset")" = "$expected" ] || fail "unexpected preset file: $(cat "$preset")"

# "Настройка" (424, 470, 81 x 25); the key box in the "Горячие клавиши" group.
clientClick "$win" 464 482
settings=$(findWindow "^Настройки$") || fail "the settings window did not open"
xdotool windowactivate --sync "$settings"
sleep 0.5
clientClick "$settings" 192 281
# The key box is a list: the click opens it, K goes to its entry, Enter picks it.
xdotool type "K"
sleep 0.3
xdotool key Return
sleep 0.3
xdotool windowactivate --sync "$settings" key --clearmodifiers alt+F4
sleep 1

# Ctrl+Alt+K starts the scan (the start cue sounds), again stops it.
xdotool keydown ctrl keydown alt keydown k
sleep 0.4
xdotool keyup k keyup alt keyup ctrl
for _ in $(seq 50); do ls "$work/speech"/*.wav >/dev/null 2>&1 && break; sleep 0.1; done
ls "$work/speech"/*.wav >/dev/null 2>&1 || fail "Ctrl+Alt+K did not start the scan"
sleep 1
xdotool keydown ctrl keydown alt keydown k
sleep 0.4
xdotool keyup k keyup alt keyup ctrl
sleep 1

xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$murmurix" 2>/dev/null || break; sleep 0.1; done
kill -0 "$murmurix" 2>/dev/null && fail "Murmurix did not close"
grep -q '^Key=75' "$home/sys/system.ini" || fail "Key not saved: $(grep '^Key=' "$home/sys/system.ini")"
grep -q '^cbb_key=K' "$home/sys/system.ini" || fail "cbb_key not saved"

echo "editor_path: preset row with two NPCs saved, hotkey K chosen and used, settings remembered"
