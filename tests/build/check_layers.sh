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
verdict host/context.cpp '#include "elsewhere.h"' fail

[ $failures -eq 0 ] && echo "layer check: every case as expected"
exit $((failures > 0))
