#!/usr/bin/env bash
# A person's first start, on the shipped program folder and a real X server
# with a window manager: the launcher opens its sign-in page, the person
# signs up with the mouse and keys, opens the link of the confirmation mail
# from the outbox, signs in and presses "Запустить Murmurix". Murmurix must
# open, the launcher must be gone, the account keys must be in the settings
# file (secrets sealed) and the token must open speech on Murmurix's server.
# Every wait is on what the programs say: the pages tell the launcher's log
# which page is drawn, which dialog is open, which field has the focus and
# which action they ask for; the windows' titles; the settings file. The
# bundled server runs on a port of this test's own.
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
  [ -f "$work/glossivox.log" ] && tail -n 30 "$work/glossivox.log" >&2
  # What the screen showed, for a look afterwards.
  import -window root "${TMPDIR:-/tmp}/launcher_person_path.png" 2>/dev/null || true
  exit 1
}

export OMP_THREAD_LIMIT=1
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export GLOSSIVOX_SECRET_KEY_FILE="$work/secret.key"
unset QT_QPA_PLATFORM GLOSSIVOX_HOME GLOSSIVOX_ACCOUNTS

. "$(dirname "$0")/../../scripts/private-x.sh"
start_private_x 1280x800 openbox
bind_letters "p&s#'Яx9!" || fail "no free key for the password's letters"
port="$(free_port)"
export GLOSSIVOX_SERVER_PORT="$port"
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

# The shipped program folder as a fresh install has it.
home="$work/home"
cp -r "$build/dist" "$home"
rm -rf "$home/server"
[ -f "$home/sys/htm/js/jquery.min.js" ] || fail "jQuery is not in the program folder"

"$home/glossivox" >"$work/glossivox.log" 2>&1 &
launcher=$!
pids+=($launcher)
win="$(wait_for 120 visible_window "^Loading Glossivox v1.7\+$")" || fail "the launcher did not open its window"
settle_window "$win" || fail "the launcher's window does not stay in place"

# What the launcher's log says: lines after `mark` only, so that a page or a
# dialog shown earlier does not count for the next one.
lines() { wc -l <"$work/glossivox.log"; }
mark=0
remember() { mark="$(lines)"; }
saidSince() { tail -n +"$((mark + 1))" "$work/glossivox.log" | grep -qF -- "$1"; }
waitSaid() { wait_for "${2:-60}" saidSince "$1"; }
at() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
# Clicks ($1, $2) until the page says $3: a click that lands while the page
# is still being drawn is taken again, as a person clicks again.
clickUntil() {
  local x="$1" y="$2" sign="$3"
  for _ in 1 2 3 4 5; do
    at "$x" "$y"
    waitSaid "$sign" 20 && return 0
  done
  return 1
}
typeIn() { # clicks field ($1, $2), waits until it has the focus, types $4
  clickUntil "$1" "$2" "#$3 focused" || fail "the field $3 did not take the focus"
  xdotool type --delay 30 "$4"
}

# Sign-in page, then "Регистрация" leads to the sign-up page.
waitSaid "page: login.htm shown" 120 || fail "no sign-in page"
remember
clickUntil 72 379 "page: signup.htm shown" || fail "no sign-up page"
# Sign-up page: login, e-mail, password, remember me, "Зарегистрироваться".
typeIn 200 162 login "gamer"
typeIn 200 239 email "gamer@example.org"
typeIn 200 316 pass "p&s#'Яx9!"
clickUntil 32 439 "#check_remember true" || fail "remember me was not ticked"
remember
clickUntil 200 486 "page: asks [signup]" || fail "the sign-up was not asked for"
wait_for 60 grep -q '^Login=gamer' "$home/sys/system.ini" || fail "sign-up wrote no Login"
# The sign-in page comes back, pre-filled, with the message.
waitSaid "page: login.htm shown" || fail "no sign-in page after sign-up"
waitSaid "glossivox: sign-in form pre-filled" || fail "the sign-in form was not pre-filled"
waitSaid "page: #modal_message shown" || fail "no message after sign-up"
answers || fail "the launcher did not start the bundled server"
grep -q '^Pass=glxs1:' "$home/sys/system.ini" || fail "Pass is not sealed"
grep -q "p&s#" "$home/sys/system.ini" && fail "the password is in the settings file in clear"

# The confirmation mail lies in the outbox; its link confirms the address.
mail=$(ls "$home"/server/outbox/*.eml 2>/dev/null | head -n 1)
[ -n "$mail" ] || fail "no confirmation mail in the outbox"
link=$(grep -o "http://127.0.0.1:$port/server/confirm.php?code=[0-9a-f]*" "$mail") ||
  fail "no confirmation link in the mail: $(cat "$mail")"
confirmed=$(exec 3<>"/dev/tcp/127.0.0.1/$port"; printf 'GET %s HTTP/1.0\r\n\r\n' "${link#http://127.0.0.1:$port}" >&3; cat <&3)
echo "$confirmed" | grep -q "подтверждён" || fail "the link did not confirm: $confirmed"

# The message dialog's OK, then "Войти" on the pre-filled form; sign-in
# writes a new token, then the start page loads.
token=$(grep '^Token=' "$home/sys/system.ini")
clickUntil 350 368 "page: #modal_message hidden" || fail "the message did not close"
remember
clickUntil 200 331 "page: asks [login]" || fail "the sign-in was not asked for"
newToken() { ! grep -qxF "$token" "$home/sys/system.ini"; }
wait_for 60 newToken || fail "sign-in wrote no new token"
waitSaid "page: start.htm shown" || fail "no start page"
# Start page: "Запустить Murmurix".
clickUntil 200 202 "page: asks [Glossivox]" || fail "the start was not asked for"
wait_for 120 visible_window "^Glossivox v1.7.46$" >/dev/null || fail "Murmurix did not open"
wait_for 60 bash -c "! kill -0 $launcher 2>/dev/null" || fail "the launcher did not close"
grep -q '^Token=glxs1:' "$home/sys/system.ini" || fail "Token is not sealed"
grep -q '^Autologin=true' "$home/sys/system.ini" || fail "Autologin not written"

# Murmurix's own server asks for the token: the stored one is accepted.
wait_for 120 answers || fail "Murmurix did not start its speech server"
GLOSSIVOX_HOME="$home" "$home/murmurix-cli" say --voice jane --out "$work/say.wav" "Проверка" >/dev/null 2>&1 ||
  fail "the stored token did not open speech"
sed -i 's/^Token=.*/Token=0000/' "$home/sys/system.ini"
GLOSSIVOX_HOME="$home" "$home/murmurix-cli" say --voice jane --out "$work/say2.wav" "Проверка" >/dev/null 2>&1 &&
  fail "a wrong token opened speech"

echo "person_path: signed up, confirmed, signed in, Murmurix started with a working token, launcher closed"
