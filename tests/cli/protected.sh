# Protected mode (seccomp=1): the script runs in a forked child that may only
# read, write, draw random bytes and exit; the parent reports how it ended.
set -e
source "$(dirname "$0")/lib.bash"

protected=seccomp=1,memmanager=lw,debug=2
echo 'print("before") local t = {} for i = 1, 64 do t[i] = string.rep("x", 1 << 20) end print("after")' \
    >"$work/hungry.lua"

# A call the filter forbids: under the system manager, memory beyond what the
# process holds must come from the kernel. Killed in every build.
run -c seccomp=1,memmanager=sys,debug=1 "$work/hungry.lua"
if grep -qF "Seccomp fail to" "$work/err"; then
    echo "SKIP: the kernel refuses seccomp filters: $(grep -F 'Seccomp fail to' "$work/err")"
    exit 0
fi
expect_status 1 "a child killed by the filter makes the command fail"
expect_stderr "Execution interrupted by signal 31." "the parent logs the signal"
expect_no_stderr "Execution completed." "a killed child did not complete"

if [ "${KORRIN_SANITIZED:-}" = 1 ]; then
    echo "SKIP: runs that get past their first allocation or unwind under the filter: the" \
        "sanitizer runtime of this build makes system calls of its own there (mmap, sigaltstack)"
    finish
    exit 0
fi
expect_stdout "before" "what the child printed before the forbidden call reaches standard output"

# A side-loaded library runs in the child, under the filter: its allocations that need the kernel
# kill the child, and the script after it never runs.
echo 'print("script ran")' >"$work/after.lua"
run -c seccomp=1,memmanager=sys,debug=1 -l "$work/hungry.lua" "$work/after.lua"
expect_status 1 "a library killed by the filter makes the command fail"
expect_stderr "Execution interrupted by signal 31." "the library ran in the protected child"
expect_no_stderr "script ran" "the script does not run after the library was killed"
grep -qF "script ran" "$work/out" && fail "the script ran after the library was killed"

# The console cannot run under the filter: protected mode there is refused, not dropped.
run_stdin 'print("unprotected")' -i -c seccomp=1,memmanager=lw
expect_status 2 "the console refuses protected mode"
expect_stderr "protected mode (seccomp=1) is not available in the interactive console" \
    "the refusal says why"
grep -qF "unprotected" "$work/out" && fail "the console ran without the filter"

# A permitted run: its output reaches standard output before the parent's notice.
echo 'print("protected hello")' >"$work/hello.lua"
set +e
"$korrin" -c "$protected" "$work/hello.lua" >"$work/both" 2>&1 </dev/null
status=$?
set -e
[ "$status" -eq 0 ] || fail "a completed protected run: status $status"
for line in "protected mode (seccomp isolation) activated" "starting execution." \
    "protected hello" "Korrin teardown." "Execution completed."; do
    grep -qF -- "$line" "$work/both" || fail "a completed protected run lacks '$line'"
done
order=$(grep -nF -e "protected hello" -e "Execution completed." "$work/both" | cut -d: -f1 | tr '\n' ' ')
[ "$(echo "$order" | cut -d' ' -f1)" -lt "$(echo "$order" | cut -d' ' -f2)" ] ||
    fail "the child's output comes after the parent's notice (lines $order)"
[ "$(grep -cF "Korrin teardown." "$work/both")" -eq 2 ] ||
    fail "the child and then the parent tear their contexts down"

# Memory-hungry runs under the pool: the pool exists before the fork.
cat >"$work/churn.lua" <<'LUA'
local n = 0
for i = 1, 64 do n = n + #string.rep(tostring(i % 10), 1 << 20) end
print(n)
LUA
cat >"$work/exhaust.lua" <<'LUA'
local t = {}
local ok, err = pcall(function() for i = 1, 64 do t[i] = string.rep("y", 1 << 20) end end)
t = nil
collectgarbage()
print(ok, err)
LUA
run -c "$protected" "$work/churn.lua"
expect_status 0 "64 MiB allocated and released in a 4000 KiB pool"
expect_stdout "67108864" "the churn's result"
expect_stderr "Execution completed." "the churn completes"
run -c "$protected" "$work/exhaust.lua"
expect_status 0 "a script that catches the pool's exhaustion"
expect_stdout "false	not enough memory" "the interpreter's memory error reaches the script"
expect_stderr "Malloc out of memory, requested" "the exhausted pool is logged"
expect_stderr "Execution completed." "the child completes after running out of pool"

# A failing script: the child exits 1, the parent logs no notice and fails.
echo 'error("boom")' >"$work/fail.lua"
run -c "$protected" "$work/fail.lua"
expect_status 1 "a failed run in the child makes the command fail"
expect_stderr "boom" "the script error is logged"
expect_stderr "fail.lua:1: boom" "the error names the script file and line, as unprotected"
expect_no_stderr "Execution completed." "a failed child is not reported as completed"
expect_no_stderr "Execution interrupted" "a failed child was not killed"

# Korscript with signatures and hashing gives the same document as a plain run.
cat >"$work/sign.kor" <<'KOR'
Scenario 'ecdh': Alice signs
Given I am 'Alice'
When I create the keypair
When I write string 'a contract' in 'message'
When I create the signature of 'message'
Then print the 'signature'
Then print the 'keypair'
KOR
seed=rngseed=hex:$(printf '%0128x' 7)
run -c "debug=0,memmanager=lw,$seed" -z "$work/sign.kor"
expect_status 0 "the plain Korscript run"
plain=$(cat "$work/out")
run -c "$protected,$seed" -z "$work/sign.kor"
expect_status 0 "the protected Korscript run"
expect_stdout "$plain" "protection does not change the result"
expect_stderr "Execution completed." "the Korscript run completes"

finish
