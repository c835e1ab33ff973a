# Shared by the example flows: the korrin binary, a work folder, and the
# helpers that run one party's step and print what it produced. An example
# sources it with its own arguments,
#     source "$(dirname "$0")/lib.bash" "$@"
# and may then set the widths of the printed columns (step_width,
# output_width) or define its own fields_of. With SEED=text in the
# environment every run is seeded from the text and its step, so that the
# whole example repeats.

# The command: the path given, or a name looked up on PATH (korrin); without
# one, the build's own, or else the one installed on PATH.
korrin=${1:-out/build/korrin}
if [ -z "${1:-}" ] && [ ! -x "$korrin" ] && command -v korrin >/dev/null; then korrin=korrin; fi
if [[ "$korrin" != */* ]]; then korrin=$(command -v "$korrin" || echo "$korrin"); fi
if [ ! -x "$korrin" ]; then
    echo "korrin not found at $korrin: build it with make, install it, or give its path" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The widths of the step and document columns of a step's line.
step_width=44
output_width=20

# The configuration of the step that writes OUTPUT: with SEED, a 64-byte
# seed of the step's own.
conf_of() {
    local half
    if [ -z "${SEED:-}" ]; then
        echo "debug=1"
        return
    fi
    half=$(printf '%s/%s' "$SEED" "$1" | sha256sum | cut -c1-64)
    echo "debug=1,rngseed=hex:$half$half"
}

# A compact JSON document on standard input without its values and quotes.
without_values() { sed -E 's/:"[^"]*"//g; s/:-?[0-9.]+//g; s/"//g'; }

# The fields of a document, without their values, arrays of texts as []:
# {Alice:{credentials:{h,s}},output:[]}.
fields_of() { sed -E 's/\[("[^"]*",?)*\]/[]/g' "$1" | without_values; }

# show_step STEP OUTPUT FIELDS: the line that says what a step wrote.
show_step() { printf '%-*s -> %-*s %s\n' "$step_width" "$1" "$output_width" "$2" "$3"; }

# The reason a failed run gives: its error line, the first that is not a
# tagged log line, is "stdin:LINE: statement: cause"; the cause, without a
# function's name.
reason_of() {
    grep -m 1 -avE '^(\[.\]|  ?\. )' "$1" |
        sed -E 's/^[^:]*:[0-9]+: [^:]*: //; s/^Error calling [a-z_]+: //'
}

# party STEP OUTPUT [--lua] [korrin options]: runs the program on standard
# input (Korscript, or Lua after --lua) and keeps the document it prints in
# $work/OUTPUT.
party() {
    local step=$1 output=$2 program=(-z)
    shift 2
    if [ "${1:-}" = --lua ]; then
        program=()
        shift
    fi
    if ! "$korrin" -c "$(conf_of "$output")" "$@" "${program[@]}" \
        >"$work/$output" 2>"$work/$output.log"; then
        echo "step failed: $step" >&2
        head -n 5 "$work/$output.log" >&2
        exit 1
    fi
    show_step "$step" "$output" "$(fields_of "$work/$output")"
    if [ -n "${SHOW_DOCUMENTS:-}" ]; then sed 's/^/     /' "$work/$output"; fi
}

# refused STEP OUTPUT [korrin options]: as party, for a run that must fail;
# prints why it failed.
refused() {
    local step=$1 output=$2
    shift 2
    if "$korrin" -c "$(conf_of "$output")" "$@" -z >"$work/$output" 2>"$work/$output.log"; then
        echo "step should have failed: $step" >&2
        exit 1
    fi
    printf '%-*s -> refused: %s\n' "$step_width" "$step" "$(reason_of "$work/$output.log")"
}

# merge OUTPUT A B ...: one document holding the members of every document
# (compact JSON objects with different top-level names).
merge() {
    local output=$1 doc members=""
    shift
    for doc in "$@"; do
        doc=$(cat "$work/$doc")
        members="$members${members:+,}${doc:1:${#doc}-2}"
    done
    printf '{%s}' "$members" >"$work/$output"
}
