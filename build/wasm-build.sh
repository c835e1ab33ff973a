#!/usr/bin/env bash
# Builds korrin for WebAssembly into BUILD_DIR and assembles the npm package's
# files in js/dist: the libraries from their Debian sources, then the VM with
# emscripten, then the package's loaders around emscripten's.
# Usage: wasm-build.sh BUILD_DIR
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:?build directory}" && cd "$1" && pwd)
jobs=${JOBS:-$(nproc)}
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

"$root/build/wasm-deps.sh" "$build/deps"
if [ ! -f "$build/vm/build.ninja" ]; then
    emcmake cmake -S "$root" -B "$build/vm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DKORRIN_WASM_DEPS="$build/deps/prefix" -DKORRIN_TESTS=OFF -DKORRIN_BENCH=OFF >"$build/configure.log" ||
        { cat "$build/configure.log" >&2; exit 1; }
fi
cmake --build "$build/vm" -j "$jobs"
node "$root/js/build/assemble.mjs" "$build/vm" "$root/js/dist"
