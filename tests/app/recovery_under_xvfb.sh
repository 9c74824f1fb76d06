#!/usr/bin/env bash
# Unsaved edits survive a kill, on a real X server with the real program:
# typed into an XML list, a binary list and an untitled one, the program
# killed with SIGKILL, started again and the kept edits restored, the text
# byte for byte what was typed; a save, a discard at the prompt and a clean
# exit leave no kept file; damaged and foreign kept files are refused and
# replace no text; a copy that runs never takes another's; a file handed
# over while the exit prompt is shown opens in a window of its own.
set -euo pipefail
program="$1"
sample="$2"
here="$(cd "$(dirname "$0")" && pwd)"
home="$(mktemp -d)"
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
export XDG_STATE_HOME="$home/state"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$home/run2"
mkdir "$home/files"
cp "$sample" "$home/files/list.plist"
cp "$sample" "$home/files/other.plist"
cp "$sample" "$home/files/third.plist"
python3 -c 'import plistlib,sys; plistlib.dump(plistlib.load(open(sys.argv[1],"rb")), open(sys.argv[2],"wb"), fmt=plistlib.FMT_BINARY)' \
  "$sample" "$home/files/binary.plist"

# A server of its own on a display it is given, so that tests running beside
# this one can never take its display number; it does not reset when its
# last client goes, as it would after each kill, refusing the next start
# while it does.
exec 3> "$home/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 2> "$home/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$home"' EXIT
for _ in $(seq 1 100); do [ -s "$home/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$home/display")"
bash -c '
  set -uo pipefail
  program="$1"; files="$2"; here="$3"; suffix=" - Quorvel 1.0.2"
  kept="$XDG_STATE_HOME/quorvel/recovery"
  pids=()
  fail() { echo "FAIL: $*" >&2; xwininfo -root -tree >&2 || true; ls -la "$kept" >&2 || true
           kill -9 "${pids[@]}" 2>/dev/null || true; exit 1; }
  # A window by its whole title, taken literally (a title marks an edit with *).
  window() {
    local literal; literal=$(printf "%s" "$1" | sed "s/[][\\.*^\$+?(){}|]/\\\\&/g")
    xdotool search --onlyvisible --name "^$literal\$" 2>/dev/null | head -1
  }
  wait_window() {
    for _ in $(seq 1 150); do
      local id; id=$(window "$1"); [ -n "$id" ] && { echo "$id"; return 0; }
      sleep 0.2
    done
    return 1
  }
  # The message box the program shows (its caption is the program name).
  answer_box() {
    local box; box=$(wait_window Quorvel) || fail "no message box ($2)"
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    sleep 0.3
    xdotool key "$1"
    for _ in $(seq 1 50); do [ -z "$(window Quorvel)" ] && return 0; sleep 0.1; done
    fail "the message box stayed after $1 ($2)"
  }
  no_box_for() {
    for _ in $(seq 1 $(( $1 * 5 ))); do [ -n "$(window Quorvel)" ] && fail "an unexpected message box ($2)"; sleep 0.2; done
  }
  kept_files() { ls "$kept"/*.kept 2>/dev/null || true; }
  # Waits until a kept file other than those given is there; the program
  # keeps the text of a pause within 2 s.
  kept_change() {
    local before="$1" now
    for _ in $(seq 1 40); do
      now=$(kept_files); [ -n "$now" ] && [ "$now" != "$before" ] && return 0; sleep 0.1
    done
    return 0
  }
  one_kept() {
    local k; k=$(kept_files); [ "$(echo "$k" | grep -c .)" = 1 ] || fail "not one kept file ($1): $k"; echo "$k"
  }
  start() {  # start NAME [FILE]: the program, its window focused
    "$program" ${2:+"$2"} &
    pid=$!; pids+=("$pid")
    win=$(wait_window "$1$suffix") || fail "no window \"$1$suffix\""
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    sleep 0.5
  }
  type_at_end() {  # Ctrl+End, then the text and Return, into the focused window
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool key ctrl+End
    xdotool type --delay 30 "$1"
    xdotool key Return
  }
  ended() { for _ in $(seq 1 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done; return 1; }

  # --- An XML list: typed, killed, restored, saved. ---
  start list.plist "$files/list.plist"
  original=$(base64 -w0 < "$files/list.plist")
  type_at_end "<!-- typed into the XML list -->"
  kept_change ""
  first=$(one_kept "XML list typed")
  python3 "$here/kept_file.py" text "$first" > "$files/expected" || fail "the kept file does not read"
  { cat "$files/list.plist"; printf "%s\n" "<!-- typed into the XML list -->"; } | cmp -s - "$files/expected" \
    || fail "the kept text is not what was typed"
  python3 "$here/kept_file.py" header "$first" | grep -q "\"form\":100" || fail "the XML form is not kept"
  [ "$(stat -c %a "$first")" = 600 ] || fail "the kept file is not private: $(stat -c %a "$first")"
  [ "$(stat -c %a "$kept")" = 700 ] || fail "the folder is not private: $(stat -c %a "$kept")"
  kill -9 $pid; wait $pid 2>/dev/null
  start list.plist "$files/list.plist"
  before=$(kept_files)
  answer_box Return "restore the XML list"
  kept_change "$before"
  second=$(one_kept "XML list restored")
  [ "$second" != "$first" ] || fail "the restored edits were not taken over by the new run"
  python3 "$here/kept_file.py" text "$second" | cmp -s - "$files/expected" || fail "the restored text differs"
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key ctrl+s
  for _ in $(seq 1 30); do [ -z "$(kept_files)" ] && break; sleep 0.1; done
  cmp -s "$files/list.plist" "$files/expected" || fail "the saved XML list is not the restored text"
  [ -z "$(kept_files)" ] || fail "a save left a kept file: $(kept_files)"
  python3 "$here/close_window.py" "$win"
  ended $pid || fail "a clean exit did not end the program"
  [ -z "$(ls "$kept")" ] || fail "a clean exit left files: $(ls "$kept")"
  echo "XML list restored byte for byte; the save and the exit left nothing"

  # --- A binary list: the text shown is the runtime XML; its form is kept. ---
  start binary.plist "$files/binary.plist"
  type_at_end "<!-- typed into the binary list -->"
  kept_change ""
  first=$(one_kept "binary list typed")
  python3 "$here/kept_file.py" text "$first" > "$files/expected"
  python3 "$here/kept_file.py" header "$first" | grep -q "\"form\":200" || fail "the binary form is not kept"
  kill -9 $pid; wait $pid 2>/dev/null
  start binary.plist "$files/binary.plist"
  before=$(kept_files)
  answer_box Return "restore the binary list"
  kept_change "$before"
  second=$(one_kept "binary list restored")
  python3 "$here/kept_file.py" text "$second" | cmp -s - "$files/expected" || fail "the restored binary list text differs"
  python3 "$here/kept_file.py" header "$second" | grep -q "\"form\":200" || fail "the restored list lost its form"
  tail -c 40 "$files/expected" | grep -q "typed into the binary list" || fail "the kept binary text lacks the typing"
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key ctrl+s
  for _ in $(seq 1 30); do [ -z "$(kept_files)" ] && break; sleep 0.1; done
  head -c 6 "$files/binary.plist" | grep -q bplist || fail "the restored binary list was not saved as binary"
  [ -z "$(kept_files)" ] || fail "a save of the binary list left a kept file"
  python3 "$here/close_window.py" "$win"; ended $pid || fail "the binary run did not end"
  echo "binary list restored byte for byte, saved in its own form"

  # --- An untitled list: offered at the next plain start. ---
  "$program" & pid=$!; pids+=("$pid")
  win=$(wait_window "Quorvel 1.0.2") || win=$(xdotool search --name "Quorvel 1.0.2" | head -1)
  [ -n "$win" ] || fail "a plain start shows no window"
  xdotool windowfocus --sync "$win" 2>/dev/null || true; sleep 0.5
  xdotool key ctrl+n; sleep 1
  type_at_end "<!-- typed into an untitled list -->"
  kept_change ""
  # The title with its mark of an edit: the restored list is modified too.
  untitled=$(xdotool getwindowname "$win")
  first=$(one_kept "untitled list typed")
  python3 "$here/kept_file.py" text "$first" > "$files/expected"
  python3 "$here/kept_file.py" header "$first" | grep -q "\"path\":\"\"" || fail "the untitled list has a path"
  kill -9 $pid; wait $pid 2>/dev/null
  "$program" & pid=$!; pids+=("$pid")
  before=$(kept_files)
  answer_box Return "restore the untitled list"
  kept_change "$before"
  second=$(one_kept "untitled list restored")
  python3 "$here/kept_file.py" text "$second" | cmp -s - "$files/expected" || fail "the restored untitled text differs"
  win=$(window "$untitled") || true
  [ -n "$win" ] || fail "the restored list is not shown as \"$untitled\""
  kill -9 $pid; wait $pid 2>/dev/null
  # Discarded at the next start: nothing is left.
  "$program" & pid=$!; pids+=("$pid")
  answer_box n "discard the untitled list"
  sleep 1.5
  [ -z "$(kept_files)" ] || fail "discarded edits are still kept: $(kept_files)"
  kill $pid; wait $pid 2>/dev/null
  echo "untitled list restored byte for byte, then discarded"

  # --- Discarded at the exit prompt: nothing is left. ---
  cp "$files/other.plist" "$files/list.plist"
  start list.plist "$files/list.plist"
  type_at_end "<!-- given up -->"
  kept_change ""
  one_kept "typed before the exit" > /dev/null
  python3 "$here/close_window.py" "$win"
  answer_box n "do not save at the exit prompt"
  ended $pid || fail "the program did not end after the exit prompt"
  [ -z "$(ls "$kept")" ] || fail "a discard at the exit prompt left files: $(ls "$kept")"
  cmp -s "$files/list.plist" "$files/other.plist" || fail "the discarded edits reached the file"
  echo "discarded at the exit prompt: nothing kept"

  # --- A copy that runs keeps its edits from another that starts. ---
  start list.plist "$files/list.plist"
  running=$pid; runwin=$win
  type_at_end "<!-- the running copy -->"
  kept_change ""
  mine=$(one_kept "the running copy")
  XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR/../run2" "$program" "$files/list.plist" & other=$!; pids+=("$other")
  sleep 1
  no_box_for 2 "a second copy offered the running copy edits"
  [ "$(one_kept "beside a second copy")" = "$mine" ] || fail "the second copy took the kept file"
  kill $other; wait $other 2>/dev/null

  # --- A damaged, a cut-short and a foreign kept file are refused. ---
  kill -9 $running; wait $running 2>/dev/null
  cp "$mine" "$files/good.kept"
  for damage in checksum truncated world-readable foreign; do
    bad="$kept/0123456789abcdef0123456789abcdef.kept"
    cp "$files/good.kept" "$bad"; chmod 600 "$bad"
    case $damage in
      checksum) printf "X" | dd of="$bad" bs=1 seek=200 conv=notrunc status=none ;;
      truncated) truncate -s -10 "$bad" ;;
      world-readable) chmod 644 "$bad" ;;
      foreign) [ "$(id -u)" = 0 ] || continue; chown 65534:65534 "$bad" ;;
    esac
    rm -f "$mine"
    start list.plist "$files/list.plist"
    answer_box Return "the $damage file refused"
    [ ! -e "$bad" ] || fail "the $damage file is still offered"
    [ -e "${bad%.kept}.refused" ] || fail "the $damage file was not set aside"
    sleep 1.5
    [ -z "$(kept_files)" ] || fail "the $damage file replaced the text"
    cmp -s "$files/list.plist" "$files/other.plist" || fail "the $damage file reached the list"
    kill $pid; wait $pid 2>/dev/null
    rm -f "${bad%.kept}.refused"
    echo "$damage kept file refused"
  done

  # --- A file handed over while the exit prompt is shown. ---
  rm -f "$kept"/*
  start list.plist "$files/list.plist"
  first_pid=$pid; first_win=$win
  type_at_end "<!-- before the exit -->"
  python3 "$here/close_window.py" "$first_win"
  wait_window Quorvel > /dev/null || fail "no exit prompt"
  "$program" "$files/other.plist" & second_pid=$!; pids+=("$second_pid")
  wait_window "other.plist$suffix" > /dev/null || fail "the file handed over during the exit prompt was not opened"
  kill -0 $second_pid 2>/dev/null || fail "the second start did not open its own window"
  answer_box Escape "cancel the exit"
  sleep 0.5
  kill -0 $first_pid 2>/dev/null || fail "the cancelled exit ended the program"
  [ -n "$(window "list.plist*$suffix")" ] || fail "the first window is gone"
  # The first still owns its channel: a later start goes to it (which asks
  # about its edits first), not to the copy that opened its own window.
  timeout 30 "$program" "$files/third.plist" || fail "a start after the cancelled exit was not taken"
  answer_box Escape "the first program asks about its edits before the file handed over"
  [ -n "$(window "other.plist$suffix")" ] || fail "the second start took over the channel of the first"
  [ -n "$(window "list.plist*$suffix")" ] || fail "the first window changed its file"
  echo "handed over during the exit prompt: the second start opened its own window"
  kill -9 $first_pid $second_pid 2>/dev/null
  wait 2>/dev/null
  exit 0
' bash "$program" "$home/files" "$here"
