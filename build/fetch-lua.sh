#!/usr/bin/env bash
# Obtains the pristine Lua 5.3.6 source tarball and checks its digest.
# Usage: fetch-lua.sh DEST_DIR   (prints the tarball path on success)
# KORRIN_LUA_TARBALL=/path/to/lua5.3_5.3.6.orig.tar.gz uses a local copy instead.
set -euo pipefail

dest=${1:?destination directory}
name=lua5.3_5.3.6.orig.tar.gz
want=fc5fd69bb8736323f026672b1b7235da613d7177e72558893a0bdcd320466d60
mkdir -p "$dest"
out="$dest/$name"

check() { [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$want" ]; }

if [ -n "${KORRIN_LUA_TARBALL:-}" ]; then
    check "$KORRIN_LUA_TARBALL" || { echo "fetch-lua: $KORRIN_LUA_TARBALL has the wrong sha256" >&2; exit 1; }
    cp "$KORRIN_LUA_TARBALL" "$out"
    echo "$out"
    exit 0
fi
if [ -f "$out" ] && check "$out"; then
    echo "$out"
    exit 0
fi

# A private apt configuration whose source list repeats the machine's own
# "deb" entries as "deb-src", so nothing outside the distribution is named.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/sources.list.d"
: >"$work/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$work/sources.list"
done
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$f" >"$work/sources.list.d/$(basename "$f")"
done
opts=(-o "Dir::Etc::SourceList=$work/sources.list"
      -o "Dir::Etc::SourceParts=$work/sources.list.d"
      -o "Dir::State::Lists=$work/lists"
      -o "Dir::Cache=$work/cache"
      -o "Debug::NoLocking=1"
      )
[ "$(id -u)" = 0 ] && opts+=(-o "APT::Sandbox::User=root")
echo "fetch-lua: downloading the lua5.3 source package from the distribution archive" >&2
apt-get "${opts[@]}" -qq update >&2
(cd "$work" && apt-get "${opts[@]}" -qq source --download-only lua5.3 >&2)
check "$work/$name" || { echo "fetch-lua: downloaded $name has the wrong sha256" >&2; exit 1; }
cp "$work/$name" "$out"
echo "$out"
