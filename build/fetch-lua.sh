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

# The source package, from the distribution's archive (build/apt-sources.sh).
# shellcheck source=build/apt-sources.sh
source "$(dirname "${BASH_SOURCE[0]}")/apt-sources.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "fetch-lua: downloading the lua5.3 source package from the distribution archive" >&2
private_apt "$work"
(cd "$work" && apt-get "${apt_opts[@]}" -qq source --download-only lua5.3 >&2)
check "$work/$name" || { echo "fetch-lua: downloaded $name has the wrong sha256" >&2; exit 1; }
cp "$work/$name" "$out"
echo "$out"
