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
         "$prefix/share/doc/korrin/LICENSE"; do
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

# Libs.private names all that a static link needs.
cc "$work/hello.c" -o "$work/hello_static" -static-libgcc \
    $(pkg-config --static --cflags korrin) "$libdir/libkorrin.a" \
    $(pkg-config --static --libs-only-other --libs-only-l korrin | sed 's/-lkorrin//') \
    >"$work/cc.log" 2>&1 || { cat "$work/cc.log" >&2; fail "static link from pkg-config"; }
set +e
"$work/hello_static"
status=$?
set -e
expect_status 3 "the statically linked program runs a script"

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

finish
