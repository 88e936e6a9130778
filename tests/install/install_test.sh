#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs what was installed:
# drx --version, --help and a refused option, fontool dump of the sample
# (built back and dumped again to the same text), and, when tmux is at
# hand, help opened by the installed drx from the help file it finds under
# the prefix. Where dpkg-deb is at hand, it also makes the Debian package
# and looks into it: the copyright and changelog, the maintainer, the
# version drx shows, and lintian's verdict when lintian is installed.
#
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/drx-install-XXXXXX")
session=drx-install-$$
cleanup() {
  tmux -L "$session" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "install test: $*" >&2
  exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/drx bin/fontool share/drx/DRX.HLP share/doc/drx/copyright \
  share/doc/drx/changelog.Debian.gz; do
  [ -f "$prefix/$f" ] || fail "$f was not installed"
done
for page in drx.1 fontool.1; do
  ls "$prefix/share/man/man1/$page"* >/dev/null 2>&1 || fail "manual page $page was not installed"
done
cmp -s "$prefix/share/drx/DRX.HLP" "$source/data/DRX.HLP" || fail "the installed DRX.HLP differs"
if command -v man >/dev/null; then
  man -l "$(ls "$prefix"/share/man/man1/drx.1*)" 2>/dev/null | grep -q "EXIT STATUS" ||
    fail "the drx manual page does not read"
fi

# Nothing of the build tree on the way: only what was installed runs.
export PATH=$prefix/bin:/usr/bin:/bin
unset KOLTER

# The release the build is of, as CMake has it.
release=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$release" ] || fail "no project version in $build/CMakeCache.txt"
version=$(drx --version) || fail "drx --version failed"
[ "$version" = "drx $release (DRX 4.2"$'\xC3\x9F'" 5-13-90)" ] || fail "drx --version printed: $version"
drx --help | grep -q "drx(1)" || fail "drx --help does not point to the manual page"
set +e
refused=$(drx --colour 2>&1 >/dev/null)
code=$?
set -e
[ $code -eq 2 ] || fail "drx --colour ended with $code"
[ "$refused" = "drx: unknown option '--colour'; try 'drx --help'" ] ||
  fail "drx --colour said: $refused"
[ "$(fontool --version)" = "fontool (drx) $release" ] || fail "fontool --version: $(fontool --version)"

fontool dump "$build/KOLTER.FON" >"$work/sample.txt" || fail "fontool dump failed"
[ "$(grep -c $'^[0-9]\+\t' "$work/sample.txt")" -eq 200 ] || fail "the dump does not hold 200 entries"
grep -q $'^1\tHarbor Light BBS\t' "$work/sample.txt" || fail "the dump does not show the sample's first entry"
# Building the dump gives the directory as drx would save it; its dump is
# the same text again.
fontool build "$work/sample.txt" "$work/again.fon" || fail "fontool build failed"
fontool dump "$work/again.fon" >"$work/again.txt" || fail "fontool dump of the rebuilt file failed"
cmp -s "$work/sample.txt" "$work/again.txt" || fail "the dump built back dumps differently"

# The Debian package, made into a folder of its own.
if command -v dpkg-deb >/dev/null && command -v cpack >/dev/null; then
  (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null) ||
    fail "cpack failed"
  deb=$(ls "$work"/package/*.deb)
  contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
  for f in usr/bin/drx usr/bin/fontool usr/share/drx/DRX.HLP usr/share/doc/drx/copyright \
    usr/share/doc/drx/changelog.Debian.gz usr/share/man/man1/drx.1.gz; do
    grep -qx "\./$f" <<<"$contents" || fail "the package holds no $f"
  done
  package_version=$(dpkg-deb -f "$deb" Version)
  [ "${package_version%-*}" = "$release" ] || fail "package version $package_version, release $release"
  maintainer=$(dpkg-deb -f "$deb" Maintainer)
  [[ $maintainer =~ ^[^\<]+\ \<[^@\ ]+@[^\>\ ]+\>$ && $maintainer != *example.org* ]] ||
    fail "the maintainer is $maintainer"
  dpkg-deb -x "$deb" "$work/unpacked"
  [ "$("$work/unpacked/usr/bin/drx" --version)" = "$version" ] ||
    fail "the packaged drx shows another version"
  zcat "$work/unpacked/usr/share/doc/drx/changelog.Debian.gz" | head -1 |
    grep -qF "drx ($package_version) " || fail "the changelog's newest entry is not $package_version"
  grep -q "^License: Expat" "$work/unpacked/usr/share/doc/drx/copyright" ||
    fail "the copyright file names no licence"
  if command -v lintian >/dev/null; then
    lintian --fail-on error --tag-display-limit 0 "$deb" 2>/dev/null >"$work/lintian.txt" ||
      fail "lintian found errors:"$'\n'"$(cat "$work/lintian.txt")"
  else
    echo "install test: no lintian, the package not checked by it"
  fi
else
  echo "install test: no dpkg-deb or cpack, the package not made"
fi

if ! command -v tmux >/dev/null; then
  echo "install test: no tmux, help from the installed drx not tried"
  exit 0
fi
# A folder with a directory and nothing else: the help can only come from
# the prefix.
mkdir "$work/run"
cp "$build/KOLTER.FON" "$work/run/"
tmux -L "$session" new-session -d -s "$session" -x 80 -y 25 -c "$work/run" \
  "env PATH='$PATH' TERM=xterm-256color drx KOLTER.FON; sleep 5"
screen() { tmux -L "$session" capture-pane -p -t "$session" 2>/dev/null || true; }
wait_for() {
  for _ in $(seq 1 300); do
    screen | grep -q "$1" && return 0
    sleep 0.1
  done
  return 1
}
wait_for "Mode is COMMAND" || fail "the installed drx did not show its main screen"
tmux -L "$session" send-keys -t "$session" F1
wait_for "DRX Help" || fail "the installed drx did not find its help file"$'\n'"$(screen)"
tmux -L "$session" send-keys -t "$session" Escape
sleep 0.3
tmux -L "$session" send-keys -t "$session" X
wait_for "Are you sure" || fail "no eXit question"
tmux -L "$session" send-keys -t "$session" Y
tmux -L "$session" kill-server 2>/dev/null || true
echo "install test: installed drx, fontool, DRX.HLP and manual pages work from $prefix"
