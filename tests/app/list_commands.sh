#!/bin/bash
# The list commands as a script and git run them, with no display: --diff's
# lines and exit codes on the peer's pairs (the differences plistlib's values
# give), its errors, --text's XML, and a git repository set up with the
# README's own lines, diffing a binary list through the driver and the
# textconv.
#   list_commands.sh QUORVEL PEER README NOT_A_PLIST
set -u
quorvel=$(readlink -f "$1") peer=$(readlink -f "$2") readme=$(readlink -f "$3") notalist=$(readlink -f "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_CONFIG_HOME=$work/config HOME=$work/home
mkdir -p "$HOME"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir "$work/cases"
python3 "$peer" cases "$work/cases" > "$work/names" || { echo "peer failed"; exit 1; }
while read -r name; do
    "$quorvel" --diff "$work/cases/$name.a.plist" "$work/cases/$name.b.plist" > "$work/out" 2> "$work/err"
    code=$?
    want=1; [ -s "$work/cases/$name.expected" ] || want=0
    [ "$code" = "$want" ] || fail "$name: exit $code, expected $want ($(cat "$work/err"))"
    cmp -s "$work/out" "$work/cases/$name.expected" || fail "$name: $(diff "$work/cases/$name.expected" "$work/out")"
    [ -s "$work/err" ] && fail "$name: wrote to stderr: $(cat "$work/err")"
done < "$work/names"

# Errors: 2, a message naming the file on stderr, nothing on stdout.
a=$work/cases/nested.a.plist
for args in "--diff $work/missing.plist $a" "--diff $a $notalist" "--diff $a" "--text $notalist" "--text"; do
    # shellcheck disable=SC2086
    "$quorvel" $args > "$work/out" 2> "$work/err"
    code=$?
    [ "$code" = 2 ] || fail "'$args': exit $code, expected 2"
    [ -s "$work/err" ] || fail "'$args': no message"
    [ -s "$work/out" ] && fail "'$args': printed $(head -c 200 "$work/out")"
done
grep -q "missing.plist" <("$quorvel" --diff "$work/missing.plist" "$a" 2>&1) || fail "the message names no file"

# --text: the XML of a binary list, holding what plistlib reads from it.
bin=$work/cases/every-type-changed.b.plist
"$quorvel" --text "$bin" > "$work/text.xml" || fail "--text exit $?"
python3 - "$bin" "$work/text.xml" <<'PY' || fail "--text: not the list's XML"
import plistlib, sys
with open(sys.argv[1], "rb") as f: want = plistlib.load(f)
with open(sys.argv[2], "rb") as f: text = f.read()
assert text.startswith(b"<?xml"), text[:40]
assert plistlib.loads(text, fmt=plistlib.FMT_XML) == want
PY

# git, configured with the README's lines (the program by its path here).
repo=$work/repo
git init -q "$repo" && cd "$repo" || exit 1
git config user.email t@example.invalid && git config user.name t
bindir=$(dirname "$quorvel")
grep -E "^    (echo '\*\.plist|git config --global diff\.plist)" "$readme" | sed 's/^    //; s/--global //' > "$work/lines"
[ "$(wc -l < "$work/lines")" = 3 ] || fail "the README's git lines: $(cat "$work/lines")"
# The man page gives the same lines.
man=$(dirname "$readme")/share/man/quorvel.1
grep -E "^(echo '\*\.plist|git config)" "$man" | sed 's/\\-/-/g; s/--global //' > "$work/man-lines"
cmp -s "$work/lines" "$work/man-lines" || fail "the man page's git lines: $(diff "$work/lines" "$work/man-lines")"
PATH=$bindir:$PATH bash -e "$work/lines" || fail "the README's git lines do not run"
python3 -c '
import plistlib, sys
plistlib.dump({"name": "a", "count": 1, "tags": ["x", "y"]}, open("list.plist", "wb"), fmt=plistlib.FMT_BINARY)'
git add -A && git commit -qm one
python3 -c '
import plistlib
plistlib.dump({"tags": ["x", "new", "y"], "name": "b", "count": 1}, open("list.plist", "wb"), fmt=plistlib.FMT_BINARY)'
PATH=$bindir:$PATH git diff > "$work/driver" 2>&1 || fail "git diff: $(cat "$work/driver")"
printf 'plist list.plist\n+ /tags/1: "new"\n~ /name: "a" -> "b"\n' > "$work/want"
sort "$work/driver" > "$work/got.sorted"; sort "$work/want" > "$work/want.sorted"
cmp -s "$work/got.sorted" "$work/want.sorted" || fail "git diff through the driver: $(cat "$work/driver")"
PATH=$bindir:$PATH git diff --no-ext-diff > "$work/textconv" 2>&1 || fail "git diff --no-ext-diff failed"
grep -q '^-	<string>a</string>' "$work/textconv" && grep -q '^+	<string>b</string>' "$work/textconv" &&
    grep -q '^+		<string>new</string>' "$work/textconv" || fail "textconv: $(cat "$work/textconv")"
# A list added in a commit: the driver gets /dev/null for its old side.
git add -A && git commit -qm two
python3 -c 'import plistlib; plistlib.dump([1], open("new.plist", "wb"), fmt=plistlib.FMT_BINARY)'
git add -A
PATH=$bindir:$PATH git diff --cached > "$work/added" 2>&1 || fail "git diff of an added list: $(cat "$work/added")"
grep -qx '+ /: \[1\]' "$work/added" || fail "added list: $(cat "$work/added")"

[ "$failures" = 0 ] || echo "$failures checks failed"
[ "$failures" = 0 ]
