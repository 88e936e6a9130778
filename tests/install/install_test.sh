#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs what was installed:
# drx --version (in the GNU form, ASCII in the C locale), --help and a
# refused option, output to a full disk, fontool dump of the sample (built
# back to the same bytes), and, when tmux is at hand, help opened by the
# installed drx from the help file it finds under the prefix. The install
# keeps the programs' symbols, the stripped install (--strip) has none; a
# hardened build's programs are PIE with read-only relocations bound at
# start-up. Where dpkg-deb is at hand, it also makes the Debian package and
# looks into it: the copyright and changelog, the maintainer, the version
# drx shows, stripped programs whose debug information is in drx-dbgsym
# under their build IDs, and lintian's verdict when lintian is installed
# (for a hardened build: not a single tag, info tags included, that the
# package does not override with its reason).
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

# The build's kind, as CMake has it: only a hardened build is held to the
# hardening checks and to a lintian without a word.
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
hardened=no
if [ "$(cache DRX_HARDEN)" = ON ] && [ "$(cache DRX_SANITIZE)" != ON ] &&
  [ "$(cache DRX_FUZZ)" != ON ] && [ "$(cache CMAKE_BUILD_TYPE)" != Debug ]; then
  hardened=yes
fi
# (grep reads all it is given: under pipefail an early grep -q would end
# readelf with SIGPIPE and the pipe would fail.)
has_debug_info() { readelf -S --wide "$1" 2>/dev/null | grep ' \.debug_info ' >/dev/null; }
build_id() { readelf -n "$1" | sed -n 's/.*Build ID: //p'; }

# `make install` keeps the symbols, `make install-strip` (--strip) drops them.
has_debug_info "$prefix/bin/drx" || fail "the installed drx has no debug information"
stripped=$work/stripped
cmake --install "$build" --prefix "$stripped" --strip >/dev/null
for program in drx fontool; do
  ! has_debug_info "$stripped/bin/$program" || fail "the stripped install's $program has symbols"
  "$stripped/bin/$program" --version >/dev/null || fail "the stripped $program does not run"
done
echo "install test: drx installed $(stat -c %s "$prefix/bin/drx") bytes," \
  "stripped $(stat -c %s "$stripped/bin/drx") bytes"

if [ $hardened = yes ]; then
  for program in drx fontool; do
    elf=$prefix/bin/$program
    readelf -h "$elf" | grep 'Type: *DYN' >/dev/null || fail "$program is not a position-independent executable"
    readelf -l --wide "$elf" | grep GNU_RELRO >/dev/null || fail "$program has no read-only relocations"
    readelf -d "$elf" | grep -E 'BIND_NOW|FLAGS_1.* NOW' >/dev/null || fail "$program is not bound at start-up"
    readelf --dyn-syms --wide "$elf" | grep __stack_chk_fail >/dev/null || fail "$program has no stack protector"
  done
  readelf --dyn-syms --wide "$prefix/bin/fontool" | grep '_chk@' >/dev/null ||
    fail "fontool calls no fortified function"
fi

# Nothing of the build tree on the way: only what was installed runs.
export PATH=$prefix/bin:/usr/bin:/bin
unset KOLTER

# The release the build is of, as CMake has it.
release=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$release" ] || fail "no project version in $build/CMakeCache.txt"
version=$(LC_ALL=C.UTF-8 drx --version) || fail "drx --version failed"
copyright=$(grep -m1 '^Copyright ' "$source/LICENSE" | sed 's/(c)/(C)/')
gnu_tail="$copyright
License MIT: <https://opensource.org/licenses/MIT>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law."
[ "$version" = "drx $release (DRX 4.2"$'\xC3\x9F'" 5-13-90)
$gnu_tail" ] || fail "drx --version printed: $version"
[ "$(LC_ALL=C drx --version)" = "drx $release (DRX 4.2B 5-13-90)
$gnu_tail" ] || fail "drx --version in the C locale printed: $(LC_ALL=C drx --version)"
[ "$(fontool --version)" = "fontool (drx) $release
$gnu_tail" ] || fail "fontool --version: $(fontool --version)"
# Output that cannot be written is an error.
for command in "drx --help" "drx --version" "fontool --help" "fontool --version"; do
  set +e
  said=$($command 2>&1 >/dev/full)
  code=$?
  set -e
  [ $code -eq 2 ] && [[ $said == *": standard output: cannot be written ("* ]] ||
    fail "$command >/dev/full ended with $code: $said"
done
drx --help | grep -q "drx(1)" || fail "drx --help does not point to the manual page"
set +e
refused=$(drx --colour 2>&1 >/dev/null)
code=$?
set -e
[ $code -eq 2 ] || fail "drx --colour ended with $code"
[ "$refused" = "drx: unknown option '--colour'; try 'drx --help'" ] ||
  fail "drx --colour said: $refused"

fontool dump "$build/KOLTER.FON" >"$work/sample.txt" || fail "fontool dump failed"
[ "$(grep -c $'^[0-9]\+\t' "$work/sample.txt")" -eq 200 ] || fail "the dump does not hold 200 entries"
grep -q $'^1\tHarbor Light BBS\t' "$work/sample.txt" || fail "the dump does not show the sample's first entry"
# The dump built back is the directory byte for byte, through a pipe too.
fontool build "$work/sample.txt" "$work/again.fon" || fail "fontool build failed"
cmp -s "$build/KOLTER.FON" "$work/again.fon" || fail "the dump built back is another file"
fontool dump "$build/KOLTER.FON" | fontool build - - >"$work/piped.fon" || fail "dump | build failed"
cmp -s "$build/KOLTER.FON" "$work/piped.fon" || fail "dump | build gives another file"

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
  # Stripped programs, their debug information in drx-dbgsym under their
  # build IDs.
  ddeb=$(ls "$work"/package/drx-dbgsym_*.ddeb 2>/dev/null) || fail "no drx-dbgsym package"
  [ "$(dpkg-deb -f "$ddeb" Version)" = "$package_version" ] || fail "drx-dbgsym has another version"
  dpkg-deb -x "$ddeb" "$work/debug"
  for program in drx fontool; do
    elf=$work/unpacked/usr/bin/$program
    ! has_debug_info "$elf" || fail "the packaged $program is not stripped"
    id=$(build_id "$elf")
    [ -n "$id" ] || fail "the packaged $program has no build ID"
    symbols=$work/debug/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    [ -f "$symbols" ] && has_debug_info "$symbols" || fail "drx-dbgsym holds no symbols for $program"
  done
  echo "install test: the packaged drx $(stat -c %s "$work/unpacked/usr/bin/drx") bytes," \
    "its symbols in drx-dbgsym $(stat -c %s "$ddeb") bytes packed"
  [ "$("$work/unpacked/usr/bin/drx" --version)" = "$version" ] ||
    fail "the packaged drx shows another version"
  zcat "$work/unpacked/usr/share/doc/drx/changelog.Debian.gz" | head -1 |
    grep -qF "drx ($package_version) " || fail "the changelog's newest entry is not $package_version"
  grep -q "^License: Expat" "$work/unpacked/usr/share/doc/drx/copyright" ||
    fail "the copyright file names no licence"
  if command -v lintian >/dev/null; then
    lintian --fail-on error --tag-display-limit 0 "$deb" "$ddeb" 2>/dev/null >"$work/lintian.txt" ||
      fail "lintian found errors:"$'\n'"$(cat "$work/lintian.txt")"
    if [ $hardened = yes ]; then
      lintian -I --tag-display-limit 0 "$deb" "$ddeb" 2>/dev/null >"$work/lintian.txt" || true
      [ ! -s "$work/lintian.txt" ] || fail "lintian -I is not silent:"$'\n'"$(cat "$work/lintian.txt")"
    fi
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
