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

cache_root=${LANXIAN_DEPS_CACHE:-/var/cache/lanxian-deps}
if ! mkdir -p "$cache_root" 2>/dev/null || [ ! -w "$cache_root" ]; then
  [ -z "${LANXIAN_DEPS_CACHE:-}" ] || die "cache $cache_root is not writable"
  cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/lanxian-deps
  mkdir -p "$cache_root"
fi

# Versions as written in a path: the epoch (N:) dropped.
path_ver() { printf '%s' "${1#*:}"; }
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

# Private apt configuration: deb-src lines mirroring the machine's Debian
# sources (bookworm, bookworm-updates, bookworm-security; main).
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
sources_in=/etc/apt/sources.list.d/debian.sources
main_uri=http://deb.debian.org/debian
sec_uri=http://deb.debian.org/debian-security
if [ -r "$sources_in" ]; then
  u=$(awk '/^URIs:/ && $2 !~ /security/ {print $2; exit}' "$sources_in")
  [ -n "$u" ] && main_uri=$u
  u=$(awk '/^URIs:/ && $2 ~ /security/ {print $2; exit}' "$sources_in")
  [ -n "$u" ] && sec_uri=$u
fi
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat > "$work/sources.list" <<EOF
deb-src [signed-by=$keyring] $main_uri bookworm main
deb-src [signed-by=$keyring] $main_uri bookworm-updates main
deb-src [signed-by=$keyring] $sec_uri bookworm-security main
EOF
APT_OPTS=(
  -o Dir::Etc::SourceList="$work/sources.list"
  -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State::Lists="$work/lists"
  -o Dir::Cache="$work/cache"
  -o Dir::Cache::pkgcache=
  -o Dir::Cache::srcpkgcache=
)

log "fetching source indexes (private sources list)"
apt-get "${APT_OPTS[@]}" update -qq || die "apt-get update with the private sources list failed"

# Newest source version the archive offers.
src_ver() {
  apt-cache "${APT_OPTS[@]}" showsrc "$1" 2>/dev/null \
    | awk '/^Version:/ {print $2}' | sort -V -r | head -n1
}
jpeg_ver=$(src_ver libjpeg-turbo); [ -n "$jpeg_ver" ] || die "no source for libjpeg-turbo"
mpg_ver=$(src_ver mpg123);         [ -n "$mpg_ver" ]  || die "no source for mpg123"
log "libjpeg-turbo $jpeg_ver, mpg123 $mpg_ver"

prefix=$(prefix_for "$jpeg_ver" "$mpg_ver")
[ -f "$prefix/$STAMP" ] && done_with "$prefix"

# apt-get source downloads as the _apt user: it needs to write the folder.
cd "$work/src"
chown _apt "$work/src" 2>/dev/null || true
fetch() {
  local pkg=$1 ver=$2
  mkdir "$pkg" && cd "$pkg"
  chown _apt . 2>/dev/null || true
  # Unpacked separately: some .dsc files come without a fetchable signature
  # (apt-get source then stops after the download), and dpkg-source -x is
  # what applies Debian's patches.
  apt-get "${APT_OPTS[@]}" source --download-only -qq "$pkg=$ver" \
    || log "apt-get source $pkg returned an error; checking what was downloaded"
  local dsc
  dsc=$(ls ./*.dsc 2>/dev/null | head -n1)
  [ -n "$dsc" ] || die "no .dsc downloaded for $pkg"
  dpkg-source -x --no-check "$dsc" tree >/dev/null || die "dpkg-source -x failed for $pkg"
  cd ..
}
fetch libjpeg-turbo "$jpeg_ver"
fetch mpg123 "$mpg_ver"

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
