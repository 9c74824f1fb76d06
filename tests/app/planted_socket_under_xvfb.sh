#!/usr/bin/env bash
# Without a runtime folder the program's socket goes to a folder of the
# user's own under the temporary folder. Another user who made that folder
# first and listens there gets nothing: the program starts its own window
# with its own file, and so does the next start.
set -euo pipefail
program="$1"
sample="$2"
home="$(mktemp -d)"
trap 'kill -9 $listener 2>/dev/null || true; rm -rf "$home"' EXIT
unset XDG_RUNTIME_DIR
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp"
chmod 755 "$home"
mkdir -p "$TMPDIR" "$home/files"
chmod 1777 "$TMPDIR"
for name in first second; do cp "$sample" "$home/files/$name.plist"; done

# The other user's folder and socket, where the program would put its own.
planted="$TMPDIR/quorvel-$(id -u)"
mkdir -m 755 "$planted"
chown nobody:nogroup "$planted"
setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 -c '
import os, select, socket, sys
folder, user, temp = sys.argv[1:4]
listeners = []
# Where the program puts its socket, and the bare name in the temporary
# folder that programs without a folder of their own use.
for path in (folder + "/quorvel-" + user + ".socket", temp + "/quorvel-" + user):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(path)
    os.chmod(path, 0o777)
    s.listen(16)
    listeners.append(s)
with open(folder + "/received", "ab", buffering=0) as out:
    while True:
        ready, _, _ = select.select(listeners, [], [])
        for s in ready:
            c, _ = s.accept()
            out.write(b"connected\n")
            c.settimeout(2)
            try:
                while data := c.recv(4096):
                    out.write(data)
            except OSError:
                pass
            c.close()
' "$planted" "${USER:-$(id -un)}" "$TMPDIR" &
listener=$!
for _ in $(seq 1 50); do
  ls "$planted"/*.socket >/dev/null 2>&1 && break
  sleep 0.1
done
ls "$planted"/*.socket >/dev/null 2>&1 || { echo "FAIL: the planted socket was not made"; exit 1; }

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  program="$1"; files="$2"; suffix=" - Quorvel 1.0.2"
  fail() { echo "FAIL: $*" >&2; kill -9 $(jobs -p) 2>/dev/null || true; exit 1; }
  titles() { xwininfo -root -tree 2>/dev/null | grep -o "\"[^\"]*$suffix\"" || true; }
  wait_title() {
    for _ in $(seq 1 150); do
      titles | grep -F -q "\"$1$suffix\"" && return 0
      sleep 0.2
    done
    return 1
  }
  "$program" "$files/first.plist" &
  first=$!
  wait_title first.plist || fail "the first start shows no window"
  "$program" "$files/second.plist" &
  second=$!
  wait_title second.plist || fail "the second start shows no window of its own"
  kill $first $second
  wait 2>/dev/null || true
' bash "$program" "$home/files"

if [ -s "$planted/received" ]; then
  echo "FAIL: the other user's socket was sent:"; cat "$planted/received"; exit 1
fi
[ "$(stat -c %U "$planted")" = nobody ] || { echo "FAIL: the planted folder was changed"; exit 1; }
echo "the planted socket got nothing; both starts showed their files"
