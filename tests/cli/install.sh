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
         "$libdir/libkorrin.so" "$libdir/pkgconfig/korrin.pc"; do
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

finish
