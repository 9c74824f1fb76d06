#!/usr/bin/env bash
# Starts the real program on a real X server with a file and checks that its
# window appears with the file's name in the title. A third argument keeps
# the user's folders in that (empty) folder, for a caller to look at after.
set -euo pipefail
program="$1"
file="$2"
expected="$(basename "$file") - Quorvel 1.0.2"
if [[ $# -ge 3 ]]; then
  home="$3"
else
  home="$(mktemp -d)"
  trap 'rm -rf "$home"' EXIT
fi
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home"
chmod 700 "$home"

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$0" "$1" &
  pid=$!
  for _ in $(seq 1 100); do
    if xwininfo -root -tree 2>/dev/null | grep -F -q "\"$2\""; then
      echo "window shown: $2"
      kill $pid
      exit 0
    fi
    if ! kill -0 $pid 2>/dev/null; then
      echo "the program ended before its window was shown" >&2
      exit 1
    fi
    sleep 0.2
  done
  echo "no window titled \"$2\"" >&2
  xwininfo -root -tree >&2 || true
  kill $pid
  exit 1
' "$program" "$file" "$expected"
