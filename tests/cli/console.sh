# The interactive console (-i) over a pipe: what is read from standard input
# runs as Lua chunks in one context until end of input; a statement cut short
# waits for its continuation, and a failing chunk does not end the console.
set -e
source "$(dirname "$0")/lib.bash"

prompt='kor> '

# Standard input closed at once: the notice, one prompt, status 0.
run -i -c debug=2
expect_status 0 "-i with standard input closed"
[ "$(cat "$work/out")" = "$prompt" ] || fail "-i with closed input writes exactly one prompt"
expect_stderr "Interactive console, press ctrl-d to quit." "the console's notice"
for line in "configuration:" "using default configuration" "Time used" "Korrin teardown."; do
    expect_no_stderr "$line" "the console at end of input does not log '$line'"
done

# One write of several lines arrives as one read, so it is one chunk.
run_stdin $'for i = 1, 2 do\nprint(i)\nend\nwrite(7) write("x")' -i -c debug=0
expect_status 0 "several lines in one read"
expect_stdout "${prompt}1"$'\n'"2"$'\n'"7x$prompt" "the lines run as one chunk; write adds no line end"

# A failing chunk is reported and the console goes on; its status is then 1
# (more in the session below).
while IFS='|' read -r chunk message; do
    run_stdin "$chunk" -i -c debug=2
    expect_status 1 "$chunk"
    expect_stderr "$message" "$chunk"
    expect_stderr "Korrin teardown." "$chunk tears the context down at the end"
done <<'CASES'
print(|unexpected symbol near <eof>
error("stop here")|stdin:1: stop here
write({})|bad argument #1 to 'write' (string expected, got table)
CASES

# write refuses texts longer than 20480 bytes and goes on.
run_stdin 'write(string.rep("a", 20481)) write(string.rep("b", 20480))' -i -c debug=1
expect_status 0 "a text too long for write"
expect_stderr "Error: LUA string too long" "the long text is refused"
[ "$(tr -d 'b' <"$work/out")" = "$prompt$prompt" ] &&
    [ "$(tr -cd 'b' <"$work/out" | wc -c)" -eq 20480 ] ||
    fail "the text of 20480 bytes is written whole and the longer one not at all"

# read() at end of input gives an empty text; flush() returns nothing.
run_stdin 'local t = read() print(type(t), #t, select("#", flush()))' -i -c debug=0
expect_status 0 "read at end of input"
expect_stdout "${prompt}string	0	0"$'\n'"$prompt" "read returns an empty text at end of input"

# KEYS and DATA are loaded before the console starts.
echo '{"k":1}' >"$work/keys.json"
run_stdin 'print(KEYS, DATA)' -i -c debug=0 -k "$work/keys.json"
expect_stdout "${prompt}{\"k\":1}"$'\n'"	nil"$'\n'"$prompt" "KEYS is declared at the prompt"

# -z clears a preceding -i; an -i after -z starts the console.
run_stdin 'print("a script")' -i -z -c debug=0
expect_stdout "" "-i -z runs standard input as a script, not at a prompt"
run_stdin 'print("typed")' -z -i -c debug=0
expect_stdout "${prompt}typed"$'\n'"$prompt" "-z -i starts the console"

# A descriptor that cannot be read is an error, not end of input.
set +e
"$korrin" -i -c debug=1 </ >"$work/out" 2>"$work/err"
status=$?
set -e
expect_status 1 "standard input is a directory"
expect_stderr "Error reading standard input: Is a directory" "the read error is logged"

# A session: each chunk is sent once the console has prompted for it, so
# every chunk is its own read. Globals persist from chunk to chunk; read()
# takes the next input itself.
coproc console { "$korrin" -i -c debug=1 2>"$work/err"; }
to_console=${console[1]} console_pid=$console_PID
# A descriptor of our own: bash closes the coprocess's once it has ended,
# which it may do before the rest of its output is read.
exec {from_console}<&"${console[0]}"
: >"$work/out"
# await TEXT: reads the console's output until it ends with TEXT.
await() {
    local seen="" c
    while [[ "$seen" != *"$1" ]]; do
        IFS= read -r -N 1 -t 10 -u "$from_console" c || { fail "no '$1' from the console"; return; }
        seen+=$c
    done
    printf '%s' "$seen" >>"$work/out"
}
await "$prompt"
printf 'x = 6 * 7' >&"$to_console"
await "$prompt"
printf 'print(x)' >&"$to_console"
await "$prompt"
printf 'write("?") write("[" .. read() .. "]")' >&"$to_console"
await "?"
printf 'raw input' >&"$to_console"
await "$prompt"
# A loop typed over three reads, each cut short until the last.
printf 'for i = 1, 2 do' >&"$to_console"
await ">> "
printf 'write(i)' >&"$to_console"
await ">> "
printf 'end' >&"$to_console"
await "$prompt"
printf 'error("oops")' >&"$to_console"
await "$prompt"
printf 'print(x + 1)' >&"$to_console"
await "$prompt"
exec {to_console}>&-
cat <&"$from_console" >>"$work/out"
wait "$console_pid" && status=0 || status=$?
expect_status 1 "a session with a failing chunk ends with status 1"
expect_stdout "$prompt${prompt}42"$'\n'"$prompt?[raw input]$prompt>> >> 12$prompt${prompt}43"$'\n'"$prompt" \
    "the session's output: continuation prompts, and the console goes on after an error"
expect_stderr "stdin:1: oops" "the failing chunk is reported"

# At a terminal one read is one typed line: a statement spread over two
# lines runs once its second line completes it.
if command -v script >/dev/null; then
    terminal() {
        set +e
        printf '%s' "$1" | timeout 20 script -qec "$korrin -i -c debug=0" /dev/null >"$work/out" 2>&1
        status=$?
        set -e
    }
    terminal $'x = 6 * 7\nprint(x)\n'
    expect_status 0 "two lines at a terminal"
    # The terminal echoes the typed lines wherever they fall among the prompts.
    [ "$(grep -oF "$prompt" "$work/out" | wc -l)" -eq 3 ] && grep -q $'42\r' "$work/out" ||
        fail "each line at a terminal runs as its own chunk"
    terminal $'for i = 1, 2 do\nprint(i * 10) end\n'
    expect_status 0 "a statement over two lines at a terminal"
    grep -qF ">> " "$work/out" && grep -q $'10\r' "$work/out" && grep -q $'^20\r' "$work/out" ||
        fail "the second line continues the first"
else
    echo "SKIP: console at a terminal: the script command (util-linux) is not installed"
fi

finish
