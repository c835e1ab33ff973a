# The bash completion of editors/: options, -c keys and values, -D and
# --reference names; its lists are held against the command itself.
set -eu
korrin=${1:?path to korrin}
root=$(cd "$(dirname "$0")/../.." && pwd)
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
shopt -s extglob
source "$root/editors/korrin.bash"

# completes WORDS... -- EXPECTED: the completion of the last word.
completes() {
    local words=() expected
    while [ "$1" != -- ]; do words+=("$1"); shift; done
    shift
    expected="$*"
    COMP_WORDS=(korrin "${words[@]}")
    COMP_CWORD=${#words[@]}
    COMPREPLY=()
    _korrin
    [ "${COMPREPLY[*]}" = "$expected" ] || fail "korrin ${words[*]}: '${COMPREPLY[*]}', expected '$expected'"
}

completes --ch -- --check
completes --re -- --reference
completes -D e -- ecdh
completes -D b -- base
completes --reference s -- secshare
completes -c deb -- debug=
completes -c debug=0,memm -- debug=0,memmanager=
completes -c memmanager= -- "memmanager=sys memmanager=lw memmanager=je"
completes -c debug=1,print=s -- "debug=1,print=stb debug=1,print=sys"

# Every option of the help and every key of the configuration is offered;
# the scenarios are those of the reference.
help=$("$korrin" --help)
for option in $(grep -oE '^  (-[a-zA-Z]|--[a-z]+)' <<<"$help"); do
    [[ " $_korrin_options " == *" $option "* ]] || fail "the completion lacks the option $option"
done
# The keys as the configuration parser lists them when it refuses one.
keys=$("$korrin" -c nokey=1 2>&1 </dev/null | sed -n 's/.*is not a key (\(.*\)).*/\1/p' | tr -d ',')
[ -n "$keys" ] || fail "the command lists no configuration keys"
for key in $keys; do
    [[ " $_korrin_conf_keys " == *" $key= "* ]] || fail "the completion lacks the key $key"
done
scenarios=$("$korrin" -c debug=0 --reference --json |
    python3 -c 'import json,sys; print(" ".join(sorted({s["scenario"] for s in json.load(sys.stdin)["statements"] if s.get("scenario")})))')
[ "$scenarios" = "$_korrin_scenarios" ] || fail "the scenarios are '$scenarios', the completion has '$_korrin_scenarios'"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
