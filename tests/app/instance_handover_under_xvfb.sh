#!/usr/bin/env bash
# Two real starts of the program on a real X server: the second hands its
# file to the first and ends with status 0, the first shows that file in
# its one window. Then the first is killed, and the next start takes over
# the socket it left behind.
set -euo pipefail
program="$1"
sample="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$home/files"
for name in first second third; do cp "$sample" "$home/files/$name.plist"; done

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  program="$1"; files="$2"; suffix=" - Quorvel 1.0.2"
  fail() { echo "FAIL: $*" >&2; xwininfo -root -tree >&2 || true; kill -9 $(jobs -p) 2>/dev/null || true; exit 1; }
  titles() { xwininfo -root -tree 2>/dev/null | grep -o "\"[^\"]*$suffix\"" || true; }
  wait_title() {
    for _ in $(seq 1 150); do
      titles | grep -F -q "\"$1$suffix\"" && return 0
      sleep 0.2
    done
    return 1
  }
  windows() { titles | sort -u | wc -l; }

  "$program" "$files/first.plist" &
  first=$!
  wait_title first.plist || fail "the first start shows no window"
  socket=$(ls "$XDG_RUNTIME_DIR"/quorvel-*.socket) || fail "the first start does not listen"

  # A later start with a path (here a relative one) hands it over and ends.
  (cd "$files" && timeout 30 "$program" second.plist) || fail "the second start ended with status $?"
  wait_title second.plist || fail "the first window does not show the handed-over file"
  kill -0 $first || fail "the first program ended"
  [ "$(windows)" = 1 ] || fail "more than one window: $(titles)"

  # A start without a path brings the running window forward and ends.
  timeout 30 "$program" || fail "a start without a path ended with status $?"
  wait_title second.plist || fail "the running window lost its file"
  [ "$(windows)" = 1 ] || fail "a second window appeared: $(titles)"
  echo "handed over: second.plist"

  # The first dies without cleaning up: its socket stays behind.
  kill -9 $first
  wait $first 2>/dev/null || true
  [ -S "$socket" ] || fail "the killed program left no socket (the case is not tested)"
  "$program" "$files/third.plist" &
  next=$!
  wait_title third.plist || fail "a start after the crash shows no window"
  (cd "$files" && timeout 30 "$program" first.plist) || fail "handing over to the new program failed: $?"
  wait_title first.plist || fail "the program that took over the socket does not take files"
  echo "stale socket taken over"
  kill $next
  wait $next 2>/dev/null || true
' bash "$program" "$home/files"
