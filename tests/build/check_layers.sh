# The layer check refuses an include against the layers, and only such an include.
# Each case is a one-file source tree: the file, the line it holds, the expected verdict.
set -u
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cases=0

verdict() {
    local file=$1 line=$2 expected=$3
    cases=$((cases + 1))
    local tree="$work/case$cases"
    mkdir -p "$tree/$(dirname "$file")"
    printf '%s\n' "// one include" "$line" >"$tree/$file"
    local out status=0
    out=$(bash "$check" "$tree" 2>&1) || status=$?
    local got=pass
    [ $status -eq 0 ] || got=fail
    if [ "$got" != "$expected" ]; then
        echo "FAIL: $file with '$line': expected $expected, got $got ($out)"
        failures=$((failures + 1))
    elif [ "$got" = fail ] && ! grep -q "^$file:2: " <<<"$out"; then
        echo "FAIL: $file with '$line': the refusal does not name the line: $out"
        failures=$((failures + 1))
    fi
}

verdict host/context.cpp '#include "host/log.h"' pass
verdict host/context.cpp '#include "kit/drbg.h"' pass
verdict host/context.cpp '#include "lua.h"' pass
verdict host/context.cpp '#include <cstdio>' pass
verdict host/context.cpp '#include "classes/octet.h"' fail
verdict host/context.cpp '  #  include "classes/octet.h"' fail
verdict host/context.cpp '#include "cli/banner.h"' fail
verdict classes/octet.cpp '#include "host/sandbox.h"' pass
verdict classes/octet.cpp '#include "kit/fp.h"' pass
verdict classes/octet.cpp '#include "cli/banner.h"' fail
verdict kit/fp.cpp '#include "kit/fp.h"' pass
verdict kit/fp.cpp '#include <openssl/evp.h>' pass
verdict kit/fp.cpp '#include "classes/octet.h"' fail
verdict kit/fp.cpp '#include "host/log.h"' fail
verdict kit/fp.cpp '#include "lua.h"' fail
verdict kit/fp.cpp '#include <lauxlib.h>' fail
verdict cli/main.cpp '#include "host/context.h"' pass
verdict cli/main.cpp '#include "classes/octet.h"' fail
verdict cli/main.cpp '#include "runtime/library.h"' pass
verdict runtime/library.cpp '#include "classes/octet.h"' pass
verdict runtime/library.cpp '#include "cli/banner.h"' fail
verdict host/context.cpp '#include "runtime/library.h"' fail
verdict classes/octet.cpp '#include "runtime/library.h"' fail
verdict host/context.cpp '#include "elsewhere.h"' fail

# The symbol pass: one object file per floor, and in one floor a call of a
# function that another floor defines, declared there by hand (no include).
cc=${CC:-cc}
symbol_verdict() {
    local caller=$1 callee=$2 expected=$3
    cases=$((cases + 1))
    local tree="$work/case$cases" floor target
    mkdir -p "$tree/src/kit"
    echo '// no includes' >"$tree/src/kit/empty.cpp"
    for floor in kit:korrin_kit host:korrin_host classes:korrin_classes runtime:korrin_runtime \
        cli:korrin; do
        target=${floor#*:}
        floor=${floor%%:*}
        mkdir -p "$tree/objects/CMakeFiles/$target.dir"
        {
            echo "extern \"C\" int ${floor}_own(void) { return 1; }"
            if [ "$floor" = "$caller" ]; then
                echo "extern \"C\" int ${callee}_own(void);"
                echo "extern \"C\" int ${floor}_calls(void) { return ${callee}_own(); }"
            fi
        } >"$tree/$floor.cpp"
        "$cc" -x c++ -c -o "$tree/objects/CMakeFiles/$target.dir/$floor.o" "$tree/$floor.cpp"
    done
    local out status=0
    out=$(bash "$check" "$tree/src" "$tree/objects" 2>&1) || status=$?
    local got=pass
    [ $status -eq 0 ] || got=fail
    if [ "$got" != "$expected" ]; then
        echo "FAIL: $caller calling $callee: expected $expected, got $got ($out)"
        failures=$((failures + 1))
    elif [ "$got" = fail ] && ! grep -q "the $caller floor calls ${callee}_own" <<<"$out"; then
        echo "FAIL: $caller calling $callee: the refusal does not name the call: $out"
        failures=$((failures + 1))
    fi
}

symbol_verdict host kit pass
symbol_verdict classes host pass
symbol_verdict runtime classes pass
symbol_verdict cli runtime pass
symbol_verdict host classes fail
symbol_verdict host runtime fail
symbol_verdict kit host fail
symbol_verdict classes runtime fail
symbol_verdict runtime cli fail

[ $failures -eq 0 ] && echo "layer check: every case as expected"
exit $((failures > 0))
