#!/usr/bin/env bash
# Checks that the sources keep the floors of the design, bottom to top:
#
#   kit      -> nothing of ours                          (src/kit/*)
#   host     -> kit, interpreter (and its internal headers) (src/host/*)
#   classes  -> host, kit, interpreter                   (src/classes/*)
#   runtime  -> classes, host, kit, interpreter          (src/runtime/*)
#   cli      -> runtime, host, interpreter               (src/cli/*)
#
# Includes: every floor may include its own headers, those of the floors it
# names above and system headers; a quoted include that belongs to no floor
# is refused too, so that the graph stays complete.
#
# Symbols (when a build directory is given): every symbol that a floor's
# object files leave undefined must be defined in that floor or below it, or
# outside our floors (the C and C++ runtimes, OpenSSL, libsecp256k1). So a
# call that climbs a floor fails even when its declaration came without an
# include. The interpreter counts as part of the host's floor: the hooks woven
# into it are the host's.
#
# Prints one line per fault and exits 1 when there is one.
# Usage: check-layers.sh <src-dir> [<build-dir>]
set -euo pipefail
src=${1:?usage: check-layers.sh <src-dir> [<build-dir>]}
objects=${2:-}

layer_of() {
    case $1 in
        lua.h | lauxlib.h | lualib.h | luaconf.h) echo interpreter ;;
        lobject.h | lstate.h | lstring.h | ltable.h | ltm.h) echo interpreter_internals ;;
        cli/*) echo cli ;;
        runtime/*) echo runtime ;;
        host/*) echo host ;;
        kit/*) echo kit ;;
        classes/*) echo classes ;;
        *) echo unknown ;;
    esac
}

may_include() {
    [ "$1" = "$2" ] && return 0
    case "$1:$2" in
        cli:runtime | cli:host | cli:interpreter) return 0 ;;
        runtime:classes | runtime:host | runtime:kit | runtime:interpreter) return 0 ;;
        classes:host | classes:kit | classes:interpreter) return 0 ;;
        host:kit | host:interpreter | host:interpreter_internals) return 0 ;;
    esac
    return 1
}

# Prints "line target" for every quoted include, and for the interpreter's
# headers also in angle brackets.
includes_of() {
    awk '
        /^[ \t]*#[ \t]*include[ \t]*"/ {
            split($0, part, "\""); print FNR, part[2]; next
        }
        /^[ \t]*#[ \t]*include[ \t]*<(lua|lauxlib|lualib|luaconf)\.h>/ {
            sub(/^[^<]*</, ""); sub(/>.*/, ""); print FNR, $0
        }' "$1"
}

status=0
while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    from=$(layer_of "$rel")
    if [ "$from" = unknown ]; then
        echo "$rel: a file outside every layer"
        status=1
        continue
    fi
    found=$(includes_of "$file")
    while read -r line target; do
        [ -n "$target" ] || continue
        to=$(layer_of "$target")
        if [ "$to" = unknown ]; then
            echo "$rel:$line: \"$target\" belongs to no layer"
            status=1
        elif ! may_include "$from" "$to"; then
            echo "$rel:$line: the $from layer may not include \"$target\" ($to)"
            status=1
        fi
    done <<<"$found"
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 | sort -z)
[ -n "${rel:-}" ] || { echo "$src: no sources"; exit 1; }

[ -n "$objects" ] || exit $status

# The floors bottom to top, each with the CMake targets whose objects it holds.
floors=(kit host classes runtime cli)
targets_of() {
    case $1 in
        kit) echo korrin_kit ;;
        host) echo korrin_lua korrin_host ;;
        classes) echo korrin_classes ;;
        runtime) echo korrin_runtime ;;
        cli) echo korrin ;;
    esac
}

# objects_of FLOOR: the floor's object files, one a line.
objects_of() {
    local target
    for target in $(targets_of "$1"); do
        [ -d "$objects/CMakeFiles/$target.dir" ] || continue
        find "$objects/CMakeFiles/$target.dir" -name '*.o' | sort
    done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for floor in "${floors[@]}"; do
    mapfile -t files < <(objects_of "$floor")
    if [ ${#files[@]} -eq 0 ]; then
        echo "$objects: no object files of the $floor floor"
        status=1
        : >"$work/$floor.defined"
        : >"$work/$floor.undefined"
        continue
    fi
    nm -P --defined-only "${files[@]}" 2>/dev/null | awk 'NF >= 2 && $1 !~ /:$/ { print $1 }' |
        sort -u >"$work/$floor.defined"
    nm -P --undefined-only "${files[@]}" 2>/dev/null | awk 'NF >= 2 && $1 !~ /:$/ { print $1 }' |
        sort -u >"$work/$floor.undefined"
done

for i in "${!floors[@]}"; do
    floor=${floors[$i]}
    for ((j = i + 1; j < ${#floors[@]}; j++)); do
        above=${floors[$j]}
        # Undefined here, not defined here, and defined in a floor above.
        comm -23 "$work/$floor.undefined" "$work/$floor.defined" |
            comm -12 - "$work/$above.defined" >"$work/climbing"
        while read -r symbol; do
            shown=$(c++filt "$symbol" 2>/dev/null || echo "$symbol")
            echo "the $floor floor calls $shown, defined in the $above floor above it"
            status=1
        done <"$work/climbing"
    done
done
exit $status
