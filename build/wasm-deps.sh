#!/usr/bin/env bash
# Builds the libraries that korrin links, for WebAssembly, from their Debian
# source packages: OpenSSL's libcrypto (only the digests, HMAC, PBKDF2 and AES
# that the kit uses, the digests' low-level interface included; no assembler,
# threads, sockets or files) and libsecp256k1 with its ECDH module. Installs
# them, with the stb formatter's header, under DEST/prefix; a second call with
# the same sources and options does nothing.
# Usage: wasm-deps.sh DEST_DIR
set -euo pipefail

dest=$(mkdir -p "${1:?destination directory}" && cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$dest/prefix
jobs=${JOBS:-$(nproc)}
# emscripten's JavaScript optimizer loads its node modules from Debian's folder.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# Unpacks a tarball into DIR, unless DIR was unpacked from that very tarball.
unpack() {
    local tarball=$1 dir=$2
    if [ -f "$dir/.from" ] && [ "$(cat "$dir/.from")" = "$(basename "$tarball")" ]; then return; fi
    rm -rf "$dir"
    mkdir -p "$dir"
    tar xf "$tarball" -C "$dir" --strip-components=1
    basename "$tarball" >"$dir/.from"
}

openssl_options=(
    no-asm no-threads no-shared no-pic no-dso no-module no-engine no-legacy no-fips
    no-sock no-dgram no-ktls no-async no-afalgeng no-padlockeng no-secure-memory no-egd
    no-autoload-config no-ui-console no-filenames no-err no-tests
    no-ssl no-tls no-dtls no-ssl3 no-tls1 no-tls1_1 no-tls1_2 no-tls1_3 no-nextprotoneg
    no-srtp no-multiblock no-ocsp no-ct no-cms no-ts no-cmp no-rfc3779 no-srp no-comp
    no-dh no-dsa no-ec no-sm2 no-gost
    no-des no-rc2 no-rc4 no-rc5 no-idea no-seed no-bf no-cast no-camellia no-aria no-sm4
    no-chacha no-poly1305 no-ocb no-siv
    no-md4 no-mdc2 no-whirlpool no-rmd160 no-blake2 no-siphash no-sm3 no-scrypt)

build_openssl() {
    local tarball src
    tarball=$("$root/build/fetch-source.sh" openssl "$dest/sources")
    src=$dest/openssl
    # The stamp names the tarball and the options, so that a change of either rebuilds.
    local stamp
    stamp="$(basename "$tarball") $(echo "${openssl_options[*]}" | sha256sum | cut -c1-16)"
    [ -f "$prefix/lib/libcrypto.a" ] && [ "$(cat "$prefix/.openssl" 2>/dev/null)" = "$stamp" ] && return
    rm -rf "$src"
    unpack "$tarball" "$src"
    echo "korrin: building libcrypto for WebAssembly" >&2
    (cd "$src" &&
        CC=emcc AR=emar RANLIB=emranlib ./Configure linux-generic32 -Os "${openssl_options[@]}" \
            --prefix="$prefix" >configure.log 2>&1 &&
        make -j "$jobs" build_generated >make.log 2>&1 &&
        make -j "$jobs" libcrypto.a >>make.log 2>&1) ||
        { echo "korrin: the libcrypto build failed; see $src/configure.log and $src/make.log" >&2; exit 1; }
    mkdir -p "$prefix/lib" "$prefix/include"
    cp "$src/libcrypto.a" "$prefix/lib/"
    rm -rf "$prefix/include/openssl"
    cp -r "$src/include/openssl" "$prefix/include/"
    echo "$stamp" >"$prefix/.openssl"
}

build_secp256k1() {
    local tarball src
    tarball=$("$root/build/fetch-source.sh" libsecp256k1 "$dest/sources")
    src=$dest/secp256k1
    [ -f "$prefix/lib/libsecp256k1.a" ] && [ "$(cat "$prefix/.secp256k1" 2>/dev/null)" = "$(basename "$tarball")" ] && return
    unpack "$tarball" "$src"
    echo "korrin: building libsecp256k1 for WebAssembly" >&2
    mkdir -p "$src/wasm" "$prefix/lib" "$prefix/include"
    local unit pids=()
    for unit in secp256k1 precomputed_ecmult precomputed_ecmult_gen; do
        emcc -O2 -DENABLE_MODULE_ECDH=1 -DECMULT_WINDOW_SIZE=15 -DECMULT_GEN_PREC_BITS=4 \
            -I"$src/include" -I"$src/src" -I"$src" -c "$src/src/$unit.c" -o "$src/wasm/$unit.o" &
        pids+=($!)
    done
    for unit in "${pids[@]}"; do wait "$unit"; done
    rm -f "$prefix/lib/libsecp256k1.a"
    emar rcs "$prefix/lib/libsecp256k1.a" "$src"/wasm/*.o
    cp "$src"/include/secp256k1*.h "$prefix/include/"
    basename "$tarball" >"$prefix/.secp256k1"
}

build_openssl
build_secp256k1
mkdir -p "$prefix/include/stb"
cp /usr/include/stb/stb_sprintf.h "$prefix/include/stb/"
