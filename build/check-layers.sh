#!/usr/bin/env bash
# Checks that the include graph of the sources keeps the layers of the design:
#
#   cli      -> host, interpreter
#   host     -> kit, interpreter
#   classes  -> host, kit, interpreter        (src/classes/*)
#   kit      -> nothing of ours               (src/kit/*)
#
# Every layer may also include its own headers and system headers. A quoted
# include that belongs to no layer is refused too, so that the graph stays
# complete. Prints one line per forbidden include and exits 1 when there is one.
# Usage: check-layers.sh <src-dir>
set -euo pipefail
src=${1:?usage: check-layers.sh <src-dir>}

layer_of() {
    case $1 in
        lua.h | lauxlib.h | lualib.h | luaconf.h) echo interpreter ;;
        cli/*) echo cli ;;
        host/*) echo host ;;
        kit/*) echo kit ;;
        classes/*) echo classes ;;
        *) echo unknown ;;
    esac
}

may_include() {
    [ "$1" = "$2" ] && return 0
    case "$1:$2" in
        cli:host | cli:interpreter) return 0 ;;
        host:kit | host:interpreter) return 0 ;;
        classes:host | classes:kit | classes:interpreter) return 0 ;;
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
exit $status
