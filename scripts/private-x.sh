# Sourced by the scripts that need an X server of their own (the demo and the
# person's-path tests).
#
# start_private_x SIZE [openbox] starts Xvfb on a display it picks itself (the
# first free one), optionally with openbox, waits until they are up, points
# DISPLAY at it and adds the processes to the caller's `pids` array for its
# clean-up.
start_private_x() {
  local size="$1" wm="${2:-}" numberFile n=""
  numberFile="$(mktemp)"
  # Xvfb writes the display number once it accepts clients.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 600); do
    n="$(head -n 1 "$numberFile")"
    [ -n "$n" ] && break
    sleep 0.1
  done
  rm -f "$numberFile"
  if [ -z "$n" ]; then
    echo "private-x: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$n"
  if [ "$wm" = openbox ]; then
    # The window manager is there once it has named itself on the root
    # window; one that ended before that is started again.
    local wmLog wmPid tries
    wmLog="$(mktemp)"
    for tries in 1 2 3; do
      openbox >"$wmLog" 2>&1 &
      wmPid=$!
      pids+=($wmPid)
      wait_for 120 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
        { ! kill -0 $wmPid 2>/dev/null && exit 0; exit 1; }"
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      echo "private-x: openbox ended or did not start (try $tries): $(tail -n 3 "$wmLog")" >&2
      kill "$wmPid" 2>/dev/null || true
    done
    rm -f "$wmLog"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || {
      echo "private-x: openbox did not start" >&2
      return 1
    }
  fi
}

# wait_for SECONDS COMMAND...: runs COMMAND every tenth of a second until it
# succeeds (status 0) or SECONDS have passed (status 1). Generous limits cost
# nothing: the wait ends as soon as the state is there.
wait_for() {
  local limit=$(($1 * 10))
  shift
  for _ in $(seq "$limit"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# What a program's log says after a mark: remember_log FILE notes how many
# lines the log has; said_since TEXT succeeds once a later line holds TEXT, so
# that a window or a panel shown earlier does not count for the next step.
# A log that a program just started in the background has not opened yet
# counts as empty.
remember_log() {
  said_log="$1"
  said_mark=0
  if [ -f "$1" ]; then said_mark="$(wc -l <"$1")"; fi
}
said_since() { tail -n +"$((said_mark + 1))" "$said_log" 2>/dev/null | grep -qF -- "$1"; }

# bind_letters TEXT: puts every letter of TEXT that the keyboard map lacks
# (Cyrillic on the default map) on a free key of its own, lower and upper
# case, so that xdotool types it as a key of the map. Without that, xdotool
# rebinds a key for each such letter while it types, and a client that reads
# the changed map late, as on a busy machine, gets a wrong or no letter.
bind_letters() {
  local free pairs i=0
  mapfile -t free < <(xmodmap -pke | awk '$4 == "" && $2 >= 100 {print $2}')
  mapfile -t pairs < <(python3 -c '
import sys
seen = []
for c in sys.argv[1].lower():
    if ord(c) > 127 and c.isalpha() and c not in seen:
        seen.append(c)
for c in seen:
    print("U%04X U%04X" % (ord(c), ord(c.upper())))' "$1")
  for pair in "${pairs[@]}"; do
    [ "$i" -lt "${#free[@]}" ] || return 1
    xmodmap -e "keycode ${free[$i]} = $pair"
    i=$((i + 1))
  done
}

# A loopback TCP port that nothing listens on, for a server of the caller's own.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# visible_window NAME_PATTERN: once a window whose title matches is mapped,
# prints the id of the first window of that title (the program's own
# window, whose client coordinates the clicks use), or fails.
visible_window() {
  local id
  [ -n "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] || return 1
  id="$(xdotool search --name "$1" 2>/dev/null | head -n 1)"
  [ -n "$id" ] && echo "$id"
}

# settle_window ID: waits until the window manager has placed the window:
# the same geometry three times in a row. Clicks at client coordinates are
# only right once the window stays where it is.
settle_window() {
  local last="" same=0 now
  for _ in $(seq 300); do
    now="$(xdotool getwindowgeometry "$1" 2>/dev/null | tr -d '\n')"
    if [ -n "$now" ] && [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 2 ] && return 0
    else
      same=0
    fi
    last="$now"
    sleep 0.2
  done
  return 1
}
