#!/usr/bin/env bash
# Cross-builds the mpg123 command-line player for Win32 (static, waveOut
# output) from Debian's own mpg123 source package, Debian's patches applied:
# the benchmark's yardstick for the CPU cost of playing.
#
# The result goes to a cache outside the checkout, keyed by the source version:
#   ${LANXIAN_DEPS_CACHE:-/var/cache/lanxian-deps}/mpg123-cli-<v>/mpg123.exe
# A folder that holds the stamp file is reused as it is.
#
# The path of mpg123.exe is the last (and only) line on stdout; everything
# else goes to stderr:  MPG123=$(scripts/build-mpg123-cli.sh)
#
# Sources come through a private apt sources list and lists directory, so the
# machine's own apt configuration and state are left untouched.
set -euo pipefail

exec 3>&1 1>&2

HOST=i686-w64-mingw32
CC_X="$HOST-gcc-posix"
JOBS=$(nproc 2>/dev/null || echo 4)
STAMP=.lanxian-deps-stamp

log() { printf 'build-mpg123-cli: %s\n' "$*"; }
die() { printf 'build-mpg123-cli: error: %s\n' "$*"; exit 1; }

for tool in "$CC_X" "$HOST-strip" make; do
  command -v "$tool" >/dev/null || die "$tool not found (run scripts/install-packages.sh)"
done

. "$(dirname "${BASH_SOURCE[0]}")/lib/debian-source.sh"

dir_for() { printf '%s/mpg123-cli-%s' "$cache_root" "$(path_ver "$1")"; }

done_with() {
  log "using $1/mpg123.exe"
  printf '%s\n' "$1/mpg123.exe" >&3
  exit 0
}

# Fast path, no network: the version the machine's libmpg123-dev was built
# from is the version we would fetch (and the one the player links).
inst=$(dpkg-query -W -f='${source:Version}' libmpg123-dev 2>/dev/null || true)
if [ -n "$inst" ]; then
  d=$(dir_for "$inst")
  [ -f "$d/$STAMP" ] && done_with "$d"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lanxian-mpg123-cli.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

private_apt "$work"
ver=$(src_ver mpg123)
[ -n "$ver" ] || die "no source for mpg123"
log "mpg123 $ver"
dest=$(dir_for "$ver")
[ -f "$dest/$STAMP" ] && done_with "$dest"

fetch_source mpg123 "$ver" "$work/src"
cd "$work/src"

log "building mpg123.exe (static, win32 output)"
(
  cd tree
  ./configure --host="$HOST" CC="$CC_X" LDFLAGS="-static" \
    --prefix=/ --disable-shared --enable-static \
    --with-audio=win32 --with-default-audio=win32 --enable-modules=no \
    >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log"; exit 1; }
  make -j"$JOBS" src/mpg123.exe >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; exit 1; }
) || die "mpg123 build failed"
exe=tree/src/mpg123.exe
[ -f "$exe" ] || die "no mpg123.exe after the build"
"$HOST-objdump" -p "$exe" | grep -qi 'DLL Name: libmpg123' && die "mpg123.exe is not static"

stage="$dest.partial.$$"
rm -rf "$stage"
mkdir -p "$stage"
cp "$exe" "$stage/mpg123.exe"
"$HOST-strip" "$stage/mpg123.exe"
printf 'mpg123 %s (mpg123.exe, --with-audio=win32, static)\n' "$ver" > "$stage/$STAMP"
[ -d "$dest" ] && [ ! -f "$dest/$STAMP" ] && rm -rf "$dest"
if ! mv -T "$stage" "$dest" 2>/dev/null; then
  rm -rf "$stage"
  [ -f "$dest/$STAMP" ] || die "could not install into $dest"
fi
done_with "$dest"
