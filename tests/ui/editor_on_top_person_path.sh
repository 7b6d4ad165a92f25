#!/usr/bin/env bash
# A person opens the preset editor of "Elex" from the games list and then
# clicks the dimmed main window, as one does looking for the editor: the
# editor stays above the main window (it is its modal dialog) and keeps the
# keys, Esc closes it and the main window can be used and closed again.
# usage: editor_on_top_person_path.sh BUILD_DIR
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
fail() { echo "editor_on_top: $*" >&2; [ -f "$work/murmurix.log" ] && tail -n 30 "$work/murmurix.log" >&2; exit 1; }

export OMP_THREAD_LIMIT=1
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

. "$(dirname "$0")/../../scripts/private-x.sh"
start_private_x 1600x1000 openbox

home="$work/home"
cp -r "$build/dist" "$home"
GLOSSIVOX_HOME="$home" GLOSSIVOX_WAV_SINK="$work/" "$home/murmurix" >"$work/murmurix.log" 2>&1 &
murmurix=$!
pids+=($murmurix)

findWindow() { # name pattern -> first visible window id
  local id=""
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Stacking order of the managed windows, bottom to top, as decimal ids.
stacking() {
  xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,/ /g' |
    while read -r -a ids; do for i in "${ids[@]}"; do printf '%d\n' "$i"; done; done
}
above() { # window other -> true when window is stacked above other
  local order
  order=$(stacking)
  local a b
  a=$(echo "$order" | grep -n -x "$1" | cut -d: -f1)
  b=$(echo "$order" | grep -n -x "$2" | cut -d: -f1)
  [ -n "$a" ] && [ -n "$b" ] && [ "$a" -gt "$b" ]
}

win=$(findWindow "^Glossivox v1.7.46$") || fail "Murmurix did not open its window"
sleep 2

# Games list from (8, 60): header and rows 21 px; row 1 is Elex; the
# "Настройки" column starts at 8 + 27 + 180. A click lost while the desktop
# is busy is repeated, as a person would.
editor=""
for _ in 1 2 3; do
  xdotool mousemove --window "$win" 248 91 click 1
  editor=$(findWindow "^Настройки - Elex$") && break
done
[ -n "$editor" ] || fail "the preset editor did not open"
sleep 1

xprop -id "$editor" WM_TRANSIENT_FOR | grep -q "window id # " || fail "the editor is not transient for a window"
xprop -id "$editor" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "the editor is not modal"
above "$editor" "$win" || fail "the editor is not above the main window after opening"

# Clicks on the dimmed main window: its title bar (there the window manager
# hands the click to the editor), then beside and below the editor, which
# sits in the middle (there the program must hand the focus back). The places
# come from the window's size: a click beyond its edge lands on the desktop,
# where the window manager takes the focus from every window.
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" -gt 200 ] && [ "$HEIGHT" -gt 200 ] || fail "the main window is ${WIDTH}x${HEIGHT}"
for spot in "$((WIDTH / 3)) -10" "30 $((HEIGHT / 2))" "$((WIDTH / 2)) $((HEIGHT - 15))"; do
  # shellcheck disable=SC2086
  xdotool mousemove --window "$win" $spot click 1
  sleep 1
  xdotool search --onlyvisible --name "^Настройки - Elex$" | grep -q -x "$editor" ||
    fail "the editor was hidden by a click on the main window"
  above "$editor" "$win" || fail "a click at $spot brought the main window above the editor"
done
[ -n "${GLX_SCREENSHOT_DIR:-}" ] && import -window root "$GLX_SCREENSHOT_DIR/editor_on_top.png"

# The keys go to the editor again, without a click on it: Esc closes it; the
# main window then takes the close request.
editorActive() {
  grep 'murmurix: active ' "$work/murmurix.log" | tail -n 1 | grep -qF "Form3 «Настройки - Elex»" &&
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$editor" ]
}
wait_for 30 editorActive || fail "the editor did not take the focus back from the dimmed main window"
remember_log "$work/murmurix.log"
xdotool key Escape
wait_for 30 said_since "hidden Form3 «Настройки - Elex»" || fail "Esc did not close the editor"
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$murmurix" 2>/dev/null || break; sleep 0.1; done
kill -0 "$murmurix" 2>/dev/null && fail "Murmurix did not close after the editor"
echo "editor_on_top: the editor stayed above the main window after two clicks on it; Esc closed it"
