#!/usr/bin/env bash
# A person's first start, on the shipped program folder and a real X server
# with a window manager: the launcher opens its sign-in page, the person
# signs up with the mouse and keys, opens the link of the confirmation mail
# from the outbox, signs in and presses "Запустить Murmurix". Murmurix must
# open, the launcher must be gone, the account keys must be in the settings
# file (secrets sealed) and the token must open speech on Murmurix's server.
# usage: person_path.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "${home:-}" ] && pkill -f "$home/murmurix" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "person_path: $*" >&2
  [ -f "$work/glossivox.log" ] && grep -v '^js:' "$work/glossivox.log" | tail -n 20 >&2
  # What the screen showed, for a look afterwards.
  xwd -root -silent >"${TMPDIR:-/tmp}/launcher_person_path.xwd" 2>/dev/null || true
  exit 1
}
answers() { (exec 3<>/dev/tcp/127.0.0.1/47511) 2>/dev/null; }
waitFor() { for _ in $(seq 150); do "$@" && return 0; sleep 0.1; done; return 1; }

if answers; then
  echo "person_path: another server answers on 127.0.0.1:47511; skipped" >&2
  exit 77
fi

export OMP_THREAD_LIMIT=1
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export GLOSSIVOX_SECRET_KEY_FILE="$work/secret.key"
unset QT_QPA_PLATFORM GLOSSIVOX_HOME GLOSSIVOX_ACCOUNTS

. "$(dirname "$0")/../../scripts/private-x.sh"
start_private_x 1280x800 openbox

# The shipped program folder as a fresh install has it.
home="$work/home"
cp -r "$build/dist" "$home"
rm -rf "$home/server"
[ -f "$home/sys/htm/js/jquery.min.js" ] || fail "jQuery is not in the program folder"

"$home/glossivox" >"$work/glossivox.log" 2>&1 &
launcher=$!
pids+=($launcher)
win=""
for _ in $(seq 150); do
  win=$(xdotool search --name "^Loading Glossivox v1.7\+$" 2>/dev/null | head -n 1 || true)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || fail "the launcher did not open its window"
sleep 3
at() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep "${3:-0.3}"; }
# Waits until the window shows colour $3 at ($1, $2) (a button's plain
# part, away from its caption): the page or dialog is there.
# (The pointer learns where the window is, then leaves it: hovering changes colours.)
showing() {
  xdotool mousemove --window "$win" 0 0
  eval "$(xdotool getmouselocation --shell)"
  xdotool mousemove 0 0
  [ "$(xwd -root -silent | convert xwd:- -format "%[pixel:p{$((X + $1)),$((Y + $2))}]" info: 2>/dev/null)" = "$3" ]
}
waitShowing() { for _ in $(seq 60); do showing "$@" && return 0; sleep 0.25; done; return 1; }
blue="srgb(0,123,255)"
green="srgb(40,167,69)"
typeIn() { at "$1" "$2"; xdotool type --delay 30 "$3"; }
# Clicks ($1, $2) again while the window still shows colour $5 at ($3, $4):
# on a loaded machine the first click can land before the page takes it.
clickAway() {
  for _ in 1 2 3 4; do
    at "$1" "$2" 0
    for _ in $(seq 12); do showing "$3" "$4" "$5" || return 0; sleep 0.25; done
  done
  return 1
}

# Sign-in page: "Войти" is there; "Регистрация".
waitShowing 35 331 "$blue" || fail "no sign-in page"
at 72 379 0
waitShowing 35 486 "$blue" || fail "no sign-up page"
# Sign-up page: login, e-mail, password, remember me, "Зарегистрироваться".
typeIn 200 162 "gamer"
typeIn 200 239 "gamer@example.org"
typeIn 200 316 "p&s#'Яx-42"
at 32 439
at 200 486 0
waitFor grep -q '^Login=gamer' "$home/sys/system.ini" || fail "sign-up wrote no Login"
# The sign-in page comes back with the message: its OK button.
waitShowing 330 357 "$blue" || fail "no message after sign-up"
answers || fail "the launcher did not start the bundled server"
grep -q '^Login=gamer' "$home/sys/system.ini" || fail "sign-up wrote no Login"
grep -q '^Pass=glxs1:' "$home/sys/system.ini" || fail "Pass is not sealed"
grep -q "p&s#" "$home/sys/system.ini" && fail "the password is in the settings file in clear"

# The confirmation mail lies in the outbox; its link confirms the address.
mail=$(ls "$home"/server/outbox/*.eml 2>/dev/null | head -n 1)
[ -n "$mail" ] || fail "no confirmation mail in the outbox"
link=$(grep -o 'http://127.0.0.1:47511/server/confirm.php?code=[0-9a-f]*' "$mail")
confirmed=$(exec 3<>/dev/tcp/127.0.0.1/47511; printf 'GET %s HTTP/1.0\r\n\r\n' "${link#http://127.0.0.1:47511}" >&3; cat <&3)
echo "$confirmed" | grep -q "подтверждён" || fail "the link did not confirm: $confirmed"

# The message dialog's OK, then "Войти" on the pre-filled form; sign-in
# writes a new token, then the start page loads.
token=$(grep '^Token=' "$home/sys/system.ini")
clickAway 350 368 330 357 "$blue" || fail "the message did not close"
waitShowing 35 331 "$blue" || fail "the message did not close"
# The page had loaded before the message showed; the form is filled one
# second after the load.
sleep 1.2
newToken() { ! grep -qxF "$token" "$home/sys/system.ini"; }
for _ in 1 2 3; do
  at 200 331 0
  waitFor newToken && break
done
newToken || fail "sign-in wrote no new token"
waitShowing 35 202 "$green" || fail "no start page"
# Start page: "Запустить Murmurix".
at 200 202 0
mwin=""
for i in $(seq 150); do
  mwin=$(xdotool search --name "^Glossivox v1.7.46$" 2>/dev/null | head -n 1 || true)
  [ -n "$mwin" ] && break
  # The launcher closes 2 s after starting Murmurix, so only a start page
  # still there after 5 s (and no Murmurix) means the click was lost.
  if [ "$i" -eq 25 ] || [ "$i" -eq 75 ]; then
    { kill -0 "$launcher" 2>/dev/null && showing 35 202 "$green" && at 200 202 0; } || true
  fi
  sleep 0.2
done
[ -n "$mwin" ] || fail "Murmurix did not open"
waitFor bash -c "! kill -0 $launcher 2>/dev/null" || fail "the launcher did not close"
grep -q '^Token=glxs1:' "$home/sys/system.ini" || fail "Token is not sealed"
grep -q '^Autologin=true' "$home/sys/system.ini" || fail "Autologin not written"

# Murmurix's own server asks for the token: the stored one is accepted.
waitFor answers || fail "Murmurix did not start its speech server"
GLOSSIVOX_HOME="$home" "$home/murmurix-cli" say --voice jane --out "$work/say.wav" "Проверка" >/dev/null 2>&1 ||
  fail "the stored token did not open speech"
sed -i 's/^Token=.*/Token=0000/' "$home/sys/system.ini"
GLOSSIVOX_HOME="$home" "$home/murmurix-cli" say --voice jane --out "$work/say2.wav" "Проверка" >/dev/null 2>&1 &&
  fail "a wrong token opened speech"

echo "person_path: signed up, confirmed, signed in, Murmurix started with a working token, launcher closed"
