#!/usr/bin/env bash
# Starts the launcher Glossivox from the program folder: sign in, then its
# start button starts Murmurix. Without a display it says so instead of
# failing obscurely.
set -euo pipefail
dist="${1:-build/dist}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-glossivox: no display (DISPLAY is not set); start it from a desktop session" >&2
  exit 1
fi
export OMP_THREAD_LIMIT=1
exec "$dist/glossivox"
