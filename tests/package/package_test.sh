#!/usr/bin/env bash
# Makes the Debian package the way a new machine would, with scripts/package
# on a clean copy of the tested tree (what a fresh clone of it holds: the
# committed files with the working tree's changes, nothing ignored, no build
# tree), unpacks it into a throwaway root with dpkg -x and checks it as a
# user's machine would see it: the files a desktop reads, their validators,
# lintian, and the installed program started under Xvfb on a sample, loading
# its runtime and skins from that root and writing nothing into the user's
# folders.
#   package_test.sh SOURCE_DIR BUILD_DIR VERSION REAL_START_SCRIPT [LAUNCHER]
# LAUNCHER is the compiler launcher of the tested build (ccache), so that
# building the copy again costs little; the copy lives at a fixed place in
# the build tree so that its paths, and so the compiler's input, stay put.
set -euo pipefail
src="$1"
build="$2"
version="$3"
real_start="$4"
launcher="${5:-}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what="$1"; shift; "$@" || fail "$what"; }

if ! git -C "$src" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  echo "$src is no git work tree: there is no clean copy to build" >&2
  exit 77
fi
copy="$build/package-from-clean-copy"
rm -rf "$copy"
mkdir -p "$copy/src"
# Tracked and new files as they are now; deleted ones are gone, ignored
# ones (build trees, editor files) never come.
(cd "$src" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [[ -e "$f" || -L "$f" ]] && printf '%s\0' "$f"; done |
  tar --null -T - -cf -) | tar -xf - -C "$copy/src"
if [[ -n "$launcher" ]]; then
  export CMAKE_C_COMPILER_LAUNCHER="$launcher" CMAKE_CXX_COMPILER_LAUNCHER="$launcher"
  export CCACHE_BASEDIR="$copy" CCACHE_NOHASHDIR=1
fi
QUORVEL_BUILD_DIR="$copy/build" QUORVEL_JOBS="${QUORVEL_JOBS:-4}" "$copy/src/scripts/package" \
  > "$work/package.log" 2>&1 || { tail -50 "$work/package.log" >&2; echo "FAIL: scripts/package on a clean copy" >&2; exit 1; }
deb="$copy/build/quorvel_${version}_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || { echo "no $deb" >&2; tail -20 "$work/package.log" >&2; exit 1; }

# Control fields: the version of the tree, dependencies computed from the
# binaries (the editing component and Qt come from there, not from a list).
[[ "$(dpkg-deb -f "$deb" Package)" == quorvel ]] || fail "package name"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "package version"
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libqscintilla2-qt6 libqt6widgets6 libqt6printsupport6 libstdc++6 libc6; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

root="$work/root"
dpkg -x "$deb" "$root"
usr="$root/usr"

# Everything the install promises, where a desktop looks for it.
for f in bin/quorvel lib/Orvane/Runvale/libKestrune.so \
         share/applications/quorvel.desktop \
         share/mime/packages/quorvel-application-x-propertylist.xml \
         share/metainfo/com.marbrook.quorvel.metainfo.xml \
         share/icons/hicolor/scalable/apps/quorvel.svg \
         share/man/man1/quorvel.1.gz share/doc/quorvel/copyright share/doc/quorvel/changelog.gz; do
  [[ -s "$usr/$f" ]] || fail "missing /usr/$f"
done
# The same skins as the build tree's prefix holds, and nothing beside them.
check "the package's skins differ from the build tree's" diff -r "$build/share/Marbrook/Skins" "$usr/share/Marbrook/Skins"
# The English translation ships once it exists in the source tree.
while IFS= read -r -d '' lng; do
  [[ -n "$(find "$usr" -name "$(basename "$lng")" -print -quit)" ]] || fail "no $(basename "$lng") in the package"
done < <(find "$src/res" -name '*.lng' -print0)

# Icons: each size really is that size, and at 32x32 it is the window icon.
for size in 16 32 48 64 128 256; do
  png="$usr/share/icons/hicolor/${size}x${size}/apps/quorvel.png"
  got="$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8]==b"\x89PNG\r\n\x1a\n" else "not a PNG")' "$png" 2>&1)"
  [[ "$got" == "${size}x${size}" ]] || fail "$png is $got"
done
check "the 32x32 icon is not the window icon" \
  cmp -s "$src/res/bitmaps/icons/128.png" "$usr/share/icons/hicolor/32x32/apps/quorvel.png"

# The desktop's own validators, and the MIME database the package's trigger
# would build: *.plist must come out as our type.
check "desktop-file-validate" desktop-file-validate "$usr/share/applications/quorvel.desktop"
check "appstreamcli validate" appstreamcli validate --no-net "$usr/share/metainfo/com.marbrook.quorvel.metainfo.xml"
check "appstreamcli validate-tree" appstreamcli validate-tree --no-net "$root"
update-mime-database "$usr/share/mime" > /dev/null
grep -q ':application/x-propertylist:\*\.plist$' "$usr/share/mime/globs2" || fail "*.plist is not application/x-propertylist"
check "the manual page does not render cleanly" bash -c \
  '! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null | grep .' _ "$usr/share/man/man1/quorvel.1.gz"

# One version everywhere: the metadata's newest release, the changelog.
first_release="$(grep -o '<release version="[^"]*"' "$usr/share/metainfo/com.marbrook.quorvel.metainfo.xml" | head -1 | cut -d'"' -f2)"
[[ "$first_release" == "$version" ]] || fail "metainfo's newest release is $first_release, not $version"
changelog_top="$(gzip -dc "$usr/share/doc/quorvel/changelog.gz" | head -1)"
[[ "$changelog_top" == "quorvel ($version) "* ]] || fail "changelog starts with: $changelog_top"

# lintian: no errors (its warnings are read by whoever changes the package).
lintian --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
! grep -q '^E:' "$work/lintian.log" || fail "lintian reports errors"

# The installed program, started under Xvfb on a sample, with the user's
# folders empty and the package's root as the system's data folder.
export XDG_DATA_DIRS="$usr/share:/usr/share"
export TMPDIR="$work"
traced="$work/traced"
cat > "$traced" <<EOF
#!/bin/sh
echo \$\$ > "$work/strace.pid"
exec strace -f -qq -e trace=openat -o "$work/open.log" "$usr/bin/quorvel" "\$@"
EOF
chmod +x "$traced"
mkdir -m 700 "$work/home"
if ! "$real_start" "$traced" "$src/samples/Settings.plist" "$work/home"; then
  fail "the installed program showed no window on the sample"
fi
# It ends with the X server; let it, before its folders are looked at.
for _ in $(seq 1 50); do
  kill -0 "$(cat "$work/strace.pid")" 2>/dev/null || break
  sleep 0.2
done
opened() { grep -E "openat\(.*\"$1\".* = [0-9]+$" "$work/open.log" > /dev/null; }
check "the runtime was not loaded from the package" opened "$usr/lib/Orvane/Runvale/libKestrune.so"
check "no built-in skin was read from the package" opened "$usr/share/Marbrook/Skins/[^\"]*\\.cjstyles"
for f in applications mime; do
  [[ ! -e "$work/home/data/$f" ]] || fail "the installed program wrote $work/home/data/$f: $(ls -R "$work/home/data/$f")"
done
[[ ! -e "$work/home/config/mimeapps.list" ]] || fail "the installed program wrote mimeapps.list"

# Without the package's files in the system's folders (a build-tree-like
# run), the same program does register itself for the user.
mkdir -m 700 "$work/bare"
XDG_DATA_DIRS=/nonexistent XDG_DATA_HOME="$work/bare/data" XDG_CONFIG_HOME="$work/bare/config" \
  XDG_RUNTIME_DIR="$work/bare" QT_QPA_PLATFORM=offscreen "$usr/bin/quorvel" --register ||
  fail "--register failed"
[[ -s "$work/bare/data/applications/quorvel.desktop" ]] || fail "--register wrote no desktop entry without the system's"

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "package $(basename "$deb") checked"
