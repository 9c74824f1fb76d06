#!/usr/bin/env bash
# The running program under a flood of connections on its socket: thousands
# of idle ones, then thousands that each send a long unfinished line. It
# keeps listening (the socket stays, a later start hands its file over and
# no second window appears) and its memory stays within a few megabytes of
# where it was, whatever the flood holds.
set -euo pipefail
program="$1"
sample="$2"
flood="$(dirname "$0")/flood_socket.py"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$home/files"
for name in first second; do cp "$sample" "$home/files/$name.plist"; done

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  program="$1"; files="$2"; flood="$3"; suffix=" - Quorvel 1.0.2"
  fail() { echo "FAIL: $*" >&2; kill -9 $(jobs -p) 2>/dev/null || true; exit 1; }
  titles() { xwininfo -root -tree 2>/dev/null | grep -o "\"[^\"]*$suffix\"" || true; }
  wait_title() {
    for _ in $(seq 1 150); do
      titles | grep -F -q "\"$1$suffix\"" && return 0
      sleep 0.2
    done
    return 1
  }
  rss() { awk "/^VmRSS/ {print \$2}" /proc/$1/status; }

  # Few descriptors, so that a listener without bounds runs out of them.
  (ulimit -n 1024; exec "$program" "$files/first.plist") &
  first=$!
  wait_title first.plist || fail "the first start shows no window"
  socket=$(ls "$XDG_RUNTIME_DIR"/quorvel-*.socket) || fail "the first start does not listen"
  sleep 1
  before=$(rss $first)

  python3 "$flood" "$socket" 3000 3000 61440 > "$XDG_RUNTIME_DIR/flood.out" &
  flooder=$!
  for _ in $(seq 1 600); do
    [ -s "$XDG_RUNTIME_DIR/flood.out" ] && break
    sleep 0.1
  done
  cat "$XDG_RUNTIME_DIR/flood.out"
  [ -s "$XDG_RUNTIME_DIR/flood.out" ] || fail "the flood did not finish"
  sleep 1
  during=$(rss $first)
  echo "resident: $before kB before, $during kB under the flood"
  kill -0 $first || fail "the program ended under the flood"
  [ -S "$socket" ] || fail "the socket is gone after the flood"
  [ $((during - before)) -lt 32768 ] || fail "the flood took $((during - before)) kB"

  # The flood still holds its connections: a later start gets through.
  (cd "$files" && timeout 30 "$program" second.plist) || fail "a start under the flood ended with status $?"
  wait_title second.plist || fail "the running window did not take the file handed over"
  [ "$(titles | sort -u | wc -l)" = 1 ] || fail "a second window appeared: $(titles)"
  echo "handed over under the flood"
  kill $flooder
  kill $first
  wait $first 2>/dev/null || true
' bash "$program" "$home/files" "$flood"
