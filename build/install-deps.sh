#!/usr/bin/env bash
# Installs the Debian packages the build needs, when some are missing.
set -euo pipefail

# Usage: install-deps.sh [clang] [fuzz] [ct] [wasm] [browser]: the build's packages, and those
# of the clang build, of the fuzz build (clang with libFuzzer), of the constant-time check
# (valgrind), of the WebAssembly build (emscripten, the tools that unpack and build OpenSSL's
# sources, and npm for the package's tests) and of the playground's browser test when named.
packages=(build-essential cmake ninja-build pkg-config dpkg-dev
          libssl-dev libsecp256k1-dev libstb-dev
          libgtest-dev libbenchmark-dev libgmp-dev
          openssl   # tests check hashes, signatures and the editors against it and python3
          python3 python3-venv python3-pip python3-setuptools  # the Python package
          python3-pytest python3-distributed)                  # its tests and batches
for extra in "$@"; do
    case $extra in
        clang) packages+=(clang) ;;
        fuzz) packages+=(clang libclang-rt-14-dev) ;;
        ct) packages+=(valgrind) ;;
        wasm) packages+=(emscripten nodejs perl make xz-utils)
              # The package's tests pack and install it with npm; a node that
              # brings its own npm (and conflicts with Debian's) keeps it.
              command -v npm >/dev/null || packages+=(npm) ;;
        browser) packages+=(chromium chromium-driver python3-selenium) ;;
        *) echo "install-deps.sh: unknown package group: $extra" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "korrin: installing missing packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
