#!/usr/bin/env bash
# A person sets Murmurix up with the mouse and keys, on the shipped program
# folder and a real X server with a window manager: opens the preset editor
# of "Elex" from the games list, adds a row, types two NPC names into the
# NPC list, saves the file; chooses K as the hotkey key in the settings
# window; toggles the scan with Ctrl+Alt+K; closes the window. The preset
# file, the settings file and the start cue must show each step; every wait
# is on what Murmurix says of its windows, panels and hotkey.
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
log="$work/murmurix.log"
fail() { echo "editor_path: $*" >&2; [ -f "$log" ] && tail -n 40 "$log" >&2; exit 1; }

export OMP_THREAD_LIMIT=1
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

. "$(dirname "$0")/../../scripts/private-x.sh"
start_private_x 1600x1000 openbox
bind_letters "стражник Капитан" || fail "no free keys for the names' letters"
export GLOSSIVOX_SERVER_PORT="$(free_port)"

home="$work/home"
cp -r "$build/dist" "$home"
rm -f "$home/presets/RUS_Elex.csv"
mkdir "$work/speech"
GLOSSIVOX_HOME="$home" GLOSSIVOX_WAV_SINK="$work/speech/" "$home/murmurix" >"$log" 2>&1 &
murmurix=$!
pids+=($murmurix)

waitSaid() { wait_for "${2:-60}" said_since "$1"; }
# Clicks at client coordinates ($2, $3) of window $1 until Murmurix says $4:
# a click lost while the desktop is busy is repeated, as a person would.
clickUntil() {
  local window="$1" x="$2" y="$3" sign="$4"
  remember_log "$log"
  for _ in 1 2 3 4 5; do
    xdotool mousemove --window "$window" "$x" "$y" click 1
    waitSaid "$sign" 15 && return 0
  done
  return 1
}
hotkey() { # one press of Ctrl+Alt+K, held as long as a person holds it
  xdotool keydown ctrl keydown alt keydown k
  sleep 0.4
  xdotool keyup k keyup alt keyup ctrl
}
sounds() { find "$work/speech" -name '*.wav' | wc -l; }

remember_log "$log"
win="$(wait_for 120 visible_window "^Glossivox v1.7.46$")" || fail "Murmurix did not open its window"
waitSaid "active TForm2 «Glossivox v1.7.46»" || fail "Murmurix's window did not take the focus"
settle_window "$win" || fail "Murmurix's window does not stay in place"

preset="$home/presets/RUS_Elex.csv"
expected=$'\xEF\xBB\xBF1^-^11^Выберите голос..^100^0^10^стражник,Капитан^100^1.00^0^0^0^0\r'
# A person who sees a typo in the saved row types the names again.
for attempt in 1 2 3; do
  # Games list from (8, 60): header and rows 21 px; row 1 is Elex; the
  # "Настройки" column starts at 8 + 27 + 180.
  clickUntil "$win" 248 91 "active Form3 «Настройки - Elex»" || fail "the preset editor did not open"
  editor="$(visible_window "^Настройки - Elex$")" || fail "the preset editor has no window"
  settle_window "$editor" || fail "the preset editor does not stay in place"
  # "Строку" (add) at (8, 186) on a fresh file, then the "Список NPC" cell of
  # the row opens the NPC panel at (248, 8): its text box, then "OK".
  [ "$attempt" = 1 ] && xdotool mousemove --window "$editor" 64 205 click 1
  clickUntil "$editor" 149 39 "shown pnl_ListNPC" || fail "the NPC panel did not open"
  xdotool mousemove --window "$editor" 400 60 click 1
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 120 "стражник"
  xdotool key Return
  xdotool type --delay 120 "Капитан"
  clickUntil "$editor" 332 153 "hidden pnl_ListNPC" || fail "the NPC panel did not close"
  # "Файл" (save) at (609, 186) says so in a message box, closed with Enter,
  # and leaves the editor.
  clickUntil "$editor" 665 205 "active QMessageBox" || fail "saving did not say so"
  remember_log "$log"
  xdotool key Return
  waitSaid "hidden Form3 «Настройки - Elex»" || fail "saving did not leave the editor"
  [ -f "$preset" ] || fail "the preset file was not saved"
  [ "$(cat "$preset")" = "$expected" ] && break
  [ "$attempt" = 3 ] && fail "unexpected preset file: $(cat "$preset")"
  echo "editor_path: typed names arrived as $(cat "$preset"); typing them again" >&2
done

# "Настройка" (424, 470, 81 x 25); the key box in the "Горячие клавиши" group.
clickUntil "$win" 464 482 "Настройки»" || fail "the settings window did not open"
settings="$(wait_for 30 visible_window "^Настройки$")" || fail "the settings window has no window"
settle_window "$settings" || fail "the settings window does not stay in place"
# The key box is a list: the click opens it, K goes to its entry, Enter picks it.
xdotool mousemove --window "$settings" 192 281 click 1
sleep 0.5
xdotool type "K"
sleep 0.3
xdotool key Return
remember_log "$log"
xdotool windowactivate --sync "$settings" key --clearmodifiers alt+F4
waitSaid "hidden FSettingProgramm «Настройки»" || fail "the settings window did not close"

# Ctrl+Alt+K starts the scan (the start cue sounds), again stops it (the stop
# cue): each press toggles exactly once.
remember_log "$log"
hotkey
waitSaid "hotkey Ctrl+Alt+K" || fail "Ctrl+Alt+K was not taken"
wait_for 30 test "$(sounds)" -ge 1 || fail "Ctrl+Alt+K did not start the scan"
remember_log "$log"
hotkey
waitSaid "hotkey Ctrl+Alt+K" || fail "the second Ctrl+Alt+K was not taken"
wait_for 30 test "$(sounds)" -ge 2 || fail "the second Ctrl+Alt+K did not stop the scan"
[ "$(grep -c 'hotkey Ctrl+Alt+K' "$log")" -eq 2 ] || fail "two presses did not toggle twice"

xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
wait_for 60 bash -c "! kill -0 $murmurix 2>/dev/null" || fail "Murmurix did not close"
grep -q '^Key=75' "$home/sys/system.ini" || fail "Key not saved: $(grep '^Key=' "$home/sys/system.ini")"
grep -q '^cbb_key=K' "$home/sys/system.ini" || fail "cbb_key not saved"

echo "editor_path: preset row with two NPCs saved, hotkey K chosen and used, settings remembered"
