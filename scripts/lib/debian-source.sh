# Shared by the scripts that cross-build from Debian's source packages.
# Source it after defining log() and die(). It provides:
#   cache_root                 the cache outside the checkout
#   path_ver VER               a version as written in a path (epoch dropped)
#   private_apt WORK           deb-src lists of our own in WORK; sets APT_OPTS
#   src_ver PKG                the newest source version the archive offers
#   fetch_source PKG VER DIR   downloads PKG=VER into DIR, unpacked as DIR/tree
# The machine's own apt configuration and state are left untouched.

cache_root=${LANXIAN_DEPS_CACHE:-/var/cache/lanxian-deps}
if ! mkdir -p "$cache_root" 2>/dev/null || [ ! -w "$cache_root" ]; then
  [ -z "${LANXIAN_DEPS_CACHE:-}" ] || die "cache $cache_root is not writable"
  cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/lanxian-deps
  mkdir -p "$cache_root"
fi

path_ver() { printf '%s' "${1#*:}"; }

# deb-src lines mirroring the machine's Debian sources (bookworm,
# bookworm-updates, bookworm-security; main).
private_apt() {
  local work=$1 u
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
  local sources_in=/etc/apt/sources.list.d/debian.sources
  local main_uri=http://deb.debian.org/debian
  local sec_uri=http://deb.debian.org/debian-security
  if [ -r "$sources_in" ]; then
    u=$(awk '/^URIs:/ && $2 !~ /security/ {print $2; exit}' "$sources_in")
    [ -n "$u" ] && main_uri=$u
    u=$(awk '/^URIs:/ && $2 ~ /security/ {print $2; exit}' "$sources_in")
    [ -n "$u" ] && sec_uri=$u
  fi
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  cat > "$work/sources.list" <<EOS
deb-src [signed-by=$keyring] $main_uri bookworm main
deb-src [signed-by=$keyring] $main_uri bookworm-updates main
deb-src [signed-by=$keyring] $sec_uri bookworm-security main
EOS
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
}

src_ver() {
  apt-cache "${APT_OPTS[@]}" showsrc "$1" 2>/dev/null \
    | awk '/^Version:/ {print $2}' | sort -V -r | head -n1
}

fetch_source() {
  local pkg=$1 ver=$2 dir=$3 dsc
  mkdir -p "$dir"
  # apt-get source downloads as the _apt user: it needs to write the folder.
  chown _apt "$dir" 2>/dev/null || true
  # Unpacked separately: some .dsc files come without a fetchable signature
  # (apt-get source then stops after the download), and dpkg-source -x is
  # what applies Debian's patches.
  (cd "$dir" && apt-get "${APT_OPTS[@]}" source --download-only -qq "$pkg=$ver") \
    || log "apt-get source $pkg returned an error; checking what was downloaded"
  dsc=$(ls "$dir"/*.dsc 2>/dev/null | head -n1)
  [ -n "$dsc" ] || die "no .dsc downloaded for $pkg"
  dpkg-source -x --no-check "$dsc" "$dir/tree" >/dev/null || die "dpkg-source -x failed for $pkg"
}
