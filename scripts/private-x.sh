# Sourced by the scripts that need an X server of their own (the demo and the
# person's-path tests): start_private_x SIZE [wm] starts Xvfb on the first
# free display from 90 up, optionally with openbox, points DISPLAY at it and
# adds the processes to the caller's `pids` array for its clean-up.
start_private_x() {
  local size="$1" wm="${2:-}" n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  export DISPLAY=":$n"
  if [ "$wm" = openbox ]; then
    openbox >/dev/null 2>&1 &
    pids+=($!)
  fi
}
