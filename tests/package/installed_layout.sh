#!/usr/bin/env bash
# The package unpacked into a throw-away root and used by a player whose home
# and XDG folders are temporary: the programs run from the root's /usr/bin,
# the first start fills the player's data folder with the shipped files, the
# program folder stays as shipped, the player's edits survive the next start
# of a newer package that ships new and changed files, and GLOSSIVOX_HOME
# still names a program folder used as it is.
# usage: installed_layout.sh OUT_DIR (of build_deb.sh)
set -euo pipefail
deb=$(ls "$1"/glossivox_*_*.deb)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "installed_layout: $*" >&2
  exit 1
}
answers() { (exec 3<>/dev/tcp/127.0.0.1/47511) 2>/dev/null; }
# Every path below a folder with its type, mode and content hash.
snapshot() { (cd "$1" && find . -printf '%y %m %p -> %l\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

root="$work/root"
dpkg -x "$deb" "$root"
prog="$root/usr/lib/glossivox"
bin="$root/usr/bin"
for p in glossivox murmurix murmurix-cli glossivox-server; do
  [ -x "$bin/$p" ] || fail "$p is not in the package's /usr/bin"
done

export HOME="$work/home"
export XDG_DATA_HOME="$HOME/data" XDG_STATE_HOME="$HOME/state" XDG_CONFIG_HOME="$HOME/config"
export XDG_CACHE_HOME="$HOME/cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$HOME" "$XDG_RUNTIME_DIR"
unset GLOSSIVOX_HOME GLOSSIVOX_SECRET_KEY_FILE GLOSSIVOX_SERVER_BIN GLOSSIVOX_MURMURIX_BIN
export QT_QPA_PLATFORM=offscreen OMP_THREAD_LIMIT=1
data="$XDG_DATA_HOME/glossivox"
cli="$bin/murmurix-cli"
snapshot "$root" >"$work/root.before"

"$cli" profiles >"$work/profiles.txt" || fail "murmurix-cli profiles failed"
[ "$(wc -l <"$work/profiles.txt")" -eq 15 ] || fail "murmurix-cli profiles did not list the 15 games"
grep -q $'^Red Dead Redemption 2\t' "$work/profiles.txt" || fail "no Red Dead Redemption 2 profile"

# The first start that reads data: say, which also starts the installed server.
portFree=1
answers && portFree=0
"$cli" say --voice jane --out "$work/say.wav" "Проверка установленной программы" ||
  fail "murmurix-cli say failed"
[ "$(head -c 4 "$work/say.wav")" = RIFF ] && [ "$(stat -c %s "$work/say.wav")" -gt 10000 ] ||
  fail "say wrote no speech"

# The data folder holds every shipped file of sys/, presets/ and lib/ as shipped.
(cd "$prog" && find sys presets lib -type f) >"$work/shipped.txt"
[ "$(wc -l <"$work/shipped.txt")" -gt 40 ] || fail "the package ships too few data files"
while IFS= read -r f; do
  cmp -s "$prog/$f" "$data/$f" || fail "$f was not copied to the data folder"
done <"$work/shipped.txt"
[ -d "$data/temp" ] && [ -d "$XDG_STATE_HOME/glossivox/log" ] || fail "no temp or log folder"
if [ "$portFree" = 1 ]; then
  [ -f "$data/server/accounts.sqlite" ] && [ -d "$data/server/outbox" ] ||
    fail "the server's database and outbox are not in the data folder"
fi

# The player edits the game's dictionary and the settings after the first start.
printf 'проверка^^правка\r\n' >>"$data/presets/SlovarGame_Elex.txt"
sed -i 's/^MaxSpeedProcess=.*/MaxSpeedProcess=250/' "$data/sys/system.ini"
cp "$data/presets/SlovarGame_Elex.txt" "$work/edited.txt"
cp "$data/sys/system.ini" "$work/settings.ini"
"$cli" speak-text --game Elex "Проверка связи." >"$work/spoken.txt" || fail "speak-text failed"
grep -qi 'правка связи' "$work/spoken.txt" || fail "the edited dictionary is not the one read: $(cat "$work/spoken.txt")"

# Nothing of the program folder changed, nothing was added to it.
snapshot "$root" >"$work/root.after"
diff "$work/root.before" "$work/root.after" >&2 || fail "the program folder changed"

# A newer package: the edited dictionary changed too, another one changed,
# and a new game's dictionary appears.
cp -a "$root" "$work/root2"
prog2="$work/root2/usr/lib/glossivox"
printf 'новое^^новое\r\n' >>"$prog2/presets/SlovarGame_Elex.txt"
printf 'новое^^новое\r\n' >>"$prog2/presets/SlovarGame_Fallout 4.txt"
printf 'игра^^игра\r\n' >"$prog2/presets/SlovarGame_New Game.txt"
"$work/root2/usr/bin/murmurix-cli" speak-text --game Elex "Проверка связи." >"$work/spoken2.txt" ||
  fail "speak-text of the newer package failed"
grep -qi 'правка связи' "$work/spoken2.txt" || fail "the newer package lost the player's dictionary"
cmp -s "$work/edited.txt" "$data/presets/SlovarGame_Elex.txt" || fail "the edited dictionary was touched"
cmp -s "$work/settings.ini" "$data/sys/system.ini" || fail "the player's settings were touched"
cmp -s "$prog2/presets/SlovarGame_Fallout 4.txt" "$data/presets/SlovarGame_Fallout 4.txt" ||
  fail "an unedited dictionary did not follow the newer package"
cmp -s "$prog2/presets/SlovarGame_New Game.txt" "$data/presets/SlovarGame_New Game.txt" ||
  fail "the new game's dictionary was not added"

# GLOSSIVOX_HOME: a program folder used as it is; the data folder is left alone.
mkdir "$work/own"
cp -r "$prog/sys" "$prog/presets" "$work/own/"
printf 'проверка^^своя папка\r\n' >>"$work/own/presets/SlovarGame_Elex.txt"
snapshot "$data" >"$work/data.before"
GLOSSIVOX_HOME="$work/own" "$cli" speak-text --game Elex "Проверка связи." >"$work/spoken3.txt" ||
  fail "speak-text with GLOSSIVOX_HOME failed"
grep -qi 'своя папка связи' "$work/spoken3.txt" || fail "GLOSSIVOX_HOME was not the folder read"
snapshot "$data" | diff "$work/data.before" - >&2 || fail "GLOSSIVOX_HOME touched the data folder"

echo "installed_layout: profiles and say from the package, data folder seeded, program folder untouched, edits kept"
