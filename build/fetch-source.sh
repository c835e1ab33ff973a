#!/usr/bin/env bash
# Obtains the pristine upstream tarball of a Debian source package and checks
# its digest against the ones pinned here.
# Usage: fetch-source.sh PACKAGE DEST_DIR   (prints the tarball path on success)
# KORRIN_<PACKAGE>_TARBALL=/path (upper case, '-' as '_') uses a local copy.
set -euo pipefail

package=${1:?source package}
dest=${2:?destination directory}

# The releases the build accepts, newest first: source version and the sha256
# of its upstream tarball. The archive keeps only its current releases, so
# the list grows as the distribution updates a package.
case $package in
    openssl)
        releases=("3.0.22-1~deb12u2 openssl_3.0.22.orig.tar.gz 67ebca7e50d17383028045486653492195b83db95f8558709701bb47b5c1ef81"
                  "3.0.20-1~deb12u2 openssl_3.0.20.orig.tar.gz c80a01dfc70ece4dc21168932c37739042d404d46ccc81a5986dd75314ecda6f"
                  "3.0.17-1~deb12u2 openssl_3.0.17.orig.tar.gz dfdd77e4ea1b57ff3a6dbde6b0bdc3f31db5ac99e7fdd4eaf9e1fbb6ec2db8ce") ;;
    libsecp256k1)
        releases=("0.2.0-2 libsecp256k1_0.2.0.orig.tar.xz 07c1d76fc485936138c6572e94374df22ba41df06617926572b8a690fe8bc34b") ;;
    *) echo "fetch-source: no pinned release of $package" >&2; exit 2 ;;
esac

mkdir -p "$dest"
digest() { sha256sum "$1" | cut -d' ' -f1; }
# The pinned digest of a tarball name, or nothing.
pinned() {
    local r
    for r in "${releases[@]}"; do
        set -- $r
        [ "$2" = "$name" ] && { echo "$3"; return; }
    done
}

local_var=KORRIN_$(echo "$package" | tr 'a-z-' 'A-Z_')_TARBALL
if [ -n "${!local_var:-}" ]; then
    name=$(basename "${!local_var}")
    want=$(pinned)
    [ -n "$want" ] && [ "$(digest "${!local_var}")" = "$want" ] ||
        { echo "fetch-source: ${!local_var} is not a pinned release of $package" >&2; exit 1; }
    cp "${!local_var}" "$dest/$name"
    echo "$dest/$name"
    exit 0
fi
for r in "${releases[@]}"; do
    set -- $r
    name=$2
    if [ -f "$dest/$name" ] && [ "$(digest "$dest/$name")" = "$3" ]; then
        echo "$dest/$name"
        exit 0
    fi
done

# The source package, from the distribution's archive (build/apt-sources.sh).
# shellcheck source=build/apt-sources.sh
source "$(dirname "${BASH_SOURCE[0]}")/apt-sources.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "fetch-source: downloading the $package source package from the distribution archive" >&2
private_apt "$work"
offered=$(apt-cache "${apt_opts[@]}" showsrc "$package" | sed -n 's/^Version: //p')
for r in "${releases[@]}"; do
    set -- $r
    grep -qxF "$1" <<<"$offered" || continue
    name=$2
    (cd "$work" && apt-get "${apt_opts[@]}" -qq source --download-only "$package=$1" >&2)
    [ "$(digest "$work/$name")" = "$3" ] ||
        { echo "fetch-source: downloaded $name has the wrong sha256" >&2; exit 1; }
    cp "$work/$name" "$dest/$name"
    echo "$dest/$name"
    exit 0
done
echo "fetch-source: the archive offers no pinned release of $package (offered: $(echo $offered));" \
    "pin the new release (version, tarball, sha256) in build/fetch-source.sh, or set $local_var" >&2
exit 1
