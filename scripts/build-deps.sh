#!/usr/bin/env bash
# Cross-builds the Win32 dependencies (static libjpeg with the version-6 API
# from libjpeg-turbo, static libmpg123) from Debian's own source packages.
#
# The result goes to a cache outside the checkout, keyed by both source
# versions:  ${LANXIAN_DEPS_CACHE:-/var/cache/lanxian-deps}/jpeg-<v>_mpg123-<v>/
# with include/ and lib/.  A prefix that holds the stamp file is reused as it is.
#
# The prefix path is the last (and only) line on stdout; everything else goes
# to stderr, so callers can write  DEPS=$(scripts/build-deps.sh).
#
# Sources come through a private apt sources list and lists directory, so the
# machine's own apt configuration and state are left untouched.
set -euo pipefail

exec 3>&1 1>&2

REPO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TOOLCHAIN="$REPO_ROOT/cmake/mingw-i686.cmake"
HOST=i686-w64-mingw32
CC_X="$HOST-gcc-posix"
JOBS=$(nproc 2>/dev/null || echo 4)
STAMP=.lanxian-deps-stamp

log() { printf 'build-deps: %s\n' "$*"; }
die() { printf 'build-deps: error: %s\n' "$*"; exit 1; }

for tool in "$CC_X" "$HOST-g++-posix" "$HOST-ar" cmake make; do
  command -v "$tool" >/dev/null || die "$tool not found (run scripts/install-packages.sh)"
done

. "$REPO_ROOT/scripts/lib/debian-source.sh"

prefix_for() { printf '%s/jpeg-%s_mpg123-%s' "$cache_root" "$(path_ver "$1")" "$(path_ver "$2")"; }

done_with() {
  log "using $1"
  printf '%s\n' "$1" >&3
  exit 0
}

# Fast path, no network: the versions Debian's -dev packages on this machine
# were built from are the versions we would fetch.
inst_jpeg=$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev 2>/dev/null || true)
inst_mpg=$(dpkg-query -W -f='${source:Version}' libmpg123-dev 2>/dev/null || true)
if [ -n "$inst_jpeg" ] && [ -n "$inst_mpg" ]; then
  p=$(prefix_for "$inst_jpeg" "$inst_mpg")
  [ -f "$p/$STAMP" ] && done_with "$p"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lanxian-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

mkdir -p "$work/src"
private_apt "$work"
jpeg_ver=$(src_ver libjpeg-turbo); [ -n "$jpeg_ver" ] || die "no source for libjpeg-turbo"
mpg_ver=$(src_ver mpg123);         [ -n "$mpg_ver" ]  || die "no source for mpg123"
log "libjpeg-turbo $jpeg_ver, mpg123 $mpg_ver"

prefix=$(prefix_for "$jpeg_ver" "$mpg_ver")
[ -f "$prefix/$STAMP" ] && done_with "$prefix"

cd "$work/src"
fetch_source libjpeg-turbo "$jpeg_ver" libjpeg-turbo
fetch_source mpg123 "$mpg_ver" mpg123

stage="$prefix.partial.$$"
rm -rf "$stage"
mkdir -p "$stage"

log "building libjpeg-turbo"
cmake -S libjpeg-turbo/tree -B libjpeg-turbo/build -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$stage" \
  -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_INCLUDEDIR=include \
  -DCMAKE_INSTALL_BINDIR=bin \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF -DWITH_TURBOJPEG=OFF \
  -DWITH_SIMD=ON -DREQUIRE_SIMD=OFF \
  >"$work/jpeg-configure.log" 2>&1 || { tail -n 40 "$work/jpeg-configure.log"; die "libjpeg-turbo configure failed"; }
cmake --build libjpeg-turbo/build -j"$JOBS" --target jpeg-static \
  >"$work/jpeg-build.log" 2>&1 || { tail -n 40 "$work/jpeg-build.log"; die "libjpeg-turbo build failed"; }
# Only the library and its headers: the tools and docs are not needed.
jb=libjpeg-turbo/build
mkdir -p "$stage/lib" "$stage/include"
lib=$(find "$jb" -maxdepth 1 -name 'libjpeg*.a' | head -n1)
[ -n "$lib" ] || die "libjpeg static library not found in the build"
cp "$lib" "$stage/lib/libjpeg.a"
cp libjpeg-turbo/tree/jpeglib.h libjpeg-turbo/tree/jmorecfg.h libjpeg-turbo/tree/jerror.h \
   "$jb/jconfig.h" "$stage/include/"
grep -q '^#define JPEG_LIB_VERSION  *62' "$stage/include/jconfig.h" \
  || die "libjpeg was not configured with the version-6 API"

log "building libmpg123"
(
  cd mpg123/tree
  ./configure --host="$HOST" CC="$CC_X" \
    --prefix=/ --disable-shared --enable-static \
    --with-audio=dummy --enable-modules=no \
    >"$work/mpg123-configure.log" 2>&1 || { tail -n 40 "$work/mpg123-configure.log"; exit 1; }
  # Only the decoder library; the command-line programs are not needed.
  make -j"$JOBS" src/libmpg123/libmpg123.la >"$work/mpg123-build.log" 2>&1 \
    || { tail -n 40 "$work/mpg123-build.log"; exit 1; }
) || die "mpg123 build failed"
mt=mpg123/tree/src/libmpg123
cp "$mt/.libs/libmpg123.a" "$stage/lib/"
cp "$mt/mpg123.h" "$mt/fmt123.h" "$stage/include/"

for f in lib/libjpeg.a lib/libmpg123.a include/jpeglib.h include/jconfig.h \
         include/jmorecfg.h include/jerror.h include/mpg123.h include/fmt123.h; do
  [ -f "$stage/$f" ] || die "missing $f after the build"
done

printf 'libjpeg-turbo %s\nmpg123 %s\n' "$jpeg_ver" "$mpg_ver" > "$stage/$STAMP"
# A prefix without the stamp is what an interrupted run left.
[ -d "$prefix" ] && [ ! -f "$prefix/$STAMP" ] && rm -rf "$prefix"
if ! mv -T "$stage" "$prefix" 2>/dev/null; then
  # Someone else finished the same versions first: keep theirs.
  rm -rf "$stage"
  [ -f "$prefix/$STAMP" ] || die "could not install into $prefix"
fi
done_with "$prefix"
