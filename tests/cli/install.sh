# `make install` puts the command, both libraries, the header and the
# pkg-config file in place, and a program builds against them.
set -e
source "$(dirname "$0")/lib.bash"
build=$(dirname "$korrin")
# A sanitizer build's library needs the sanitizer runtime in every program.
if grep -q '^KORRIN_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then exit 0; fi
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install"
libdir=$(find "$prefix" -name libkorrin.a -printf '%h\n' | head -1)
for f in "$prefix/bin/korrin" "$prefix/include/korrin.h" "$libdir/libkorrin.a" \
         "$libdir/libkorrin.so" "$libdir/pkgconfig/korrin.pc" \
         "$libdir/cmake/korrin/korrinConfig.cmake" "$prefix/share/man/man1/korrin.1" \
         "$prefix/share/doc/korrin/LICENSE" "$prefix/share/doc/korrin/README.md" \
         "$prefix/share/doc/korrin/statements.md" "$prefix/share/doc/korrin/lua.md" \
         "$prefix/share/doc/korrin/examples/ecdh_alice_bob.sh" \
         "$prefix/share/doc/korrin/examples/elgamal_tally.lua" "$libdir/pkgconfig/korrin-static.pc" \
         "$prefix/share/bash-completion/completions/korrin" \
         "$prefix/share/korrin/editors/vscode/syntaxes/korscript.tmLanguage.json"; do
    [ -e "$f" ] || fail "installed file missing: $f"
done

cat >"$work/hello.c" <<'C'
#include <korrin.h>
int main(void) { return korrin_exec("exitcode(3)", "debug=0", 0, 0); }
C
export PKG_CONFIG_PATH="$libdir/pkgconfig"
cc "$work/hello.c" -o "$work/hello" $(pkg-config --cflags --libs korrin) \
    -Wl,-rpath,"$libdir" >"$work/cc.log" 2>&1 || { cat "$work/cc.log" >&2; fail "compile against the installed library"; }
set +e
"$work/hello"
status=$?
set -e
expect_status 3 "the installed library runs a script"

# The installed examples run from their folder with the installed command.
(cd "$prefix/share/doc/korrin" && PATH="$prefix/bin:$PATH" examples/ecdh_alice_bob.sh korrin) \
    >"$work/example.log" 2>&1 || fail "an installed example: $(tail -n 3 "$work/example.log")"

# korrin-static: pkg-config --static gives the whole static link line, and
# the program needs no libkorrin.so to run.
cc "$work/hello.c" -o "$work/hello_static" $(pkg-config --static --cflags --libs korrin-static) \
    >"$work/cc.log" 2>&1 || { cat "$work/cc.log" >&2; fail "static link from pkg-config --static"; }
set +e
env -u LD_LIBRARY_PATH "$work/hello_static"
status=$?
set -e
expect_status 3 "the statically linked program runs a script"
! ldd "$work/hello_static" | grep -q libkorrin || fail "the static link does not use libkorrin.so"

# find_package(korrin) gives both libraries to a CMake project.
mkdir -p "$work/consumer"
cp "$work/hello.c" "$work/consumer/hello.c"
cat >"$work/consumer/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(consumer C)
find_package(korrin 1.0 REQUIRED)
add_executable(hello hello.c)
target_link_libraries(hello PRIVATE korrin::korrin)
add_executable(hello_static hello.c)
target_link_libraries(hello_static PRIVATE korrin::korrin_static)
CMAKE
{ cmake -S "$work/consumer" -B "$work/consumer/out" -DCMAKE_PREFIX_PATH="$prefix" &&
  cmake --build "$work/consumer/out"; } >"$work/cmake.log" 2>&1 ||
    { cat "$work/cmake.log" >&2; fail "build with find_package(korrin)"; }
for program in hello hello_static; do
    set +e
    LD_LIBRARY_PATH="$libdir" "$work/consumer/out/$program"
    status=$?
    set -e
    expect_status 3 "$program built with find_package runs a script"
done

# Without the static library's dependencies, find_package(korrin QUIET)
# leaves korrin_FOUND false and the project configures on.
mkdir -p "$work/quiet" "$work/no-pc"
cat >"$work/quiet/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(quiet NONE)
find_package(korrin QUIET)
message(STATUS "korrin_FOUND=${korrin_FOUND}")
CMAKE
PKG_CONFIG_LIBDIR="$work/no-pc" PKG_CONFIG_PATH="" \
    cmake -S "$work/quiet" -B "$work/quiet/out" -DCMAKE_PREFIX_PATH="$prefix" >"$work/quiet.log" 2>&1 ||
    { cat "$work/quiet.log" >&2; fail "find_package(korrin QUIET) without libcrypto.pc fails the project"; }
grep -q "korrin_FOUND=\(0\|FALSE\)$" "$work/quiet.log" ||
    fail "korrin_FOUND is false without the dependencies: $(grep korrin_FOUND "$work/quiet.log")"

finish
