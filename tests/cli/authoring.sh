# Writing Korscript: the statement reference (--reference), generated from
# the engine, and the check of a program without running it (--check).
set -e
source "$(dirname "$0")/lib.bash"
root=$(cd "$(dirname "$0")/../.." && pwd)
export NO_COLOR=1

# The text reference: named slots, what they accept, the heap, the errors,
# the scenario and an example.
run -c debug=0 --reference
expect_status 0 "--reference"
for line in "When I create the hash of <name> using <algorithm>" "    <algorithm>  sha256 or sha512" \
    "    example  When I create the hash of 'name' using 'sha512'" "    writes   ACK.hash" \
    "When I encrypt the secret message of <msg> for <name>" "    needs    Scenario 'ecdh'" \
    "Then print the <name> as <encoding>" \
    "== schemas" "keypair (Scenario 'ecdh'): public_key; private_key" "== rules" \
    "rule set trust <value>    keys or data"; do
    grep -qxF -- "$line" "$work/out" || fail "the reference lacks the line: $line"
done
grep -qE "^    errors   .*Data to encrypt not found: <msg>" "$work/out" ||
    fail "a statement's errors name its slots"
run -c debug=0 --reference secshare
expect_status 0 "--reference secshare"
grep -qF "When I compose the secret using <name>" "$work/out" || fail "a scenario's reference"
! grep -qF "Then print" "$work/out" || fail "a scenario's reference holds no base statement"
for bad in nosuch "ecdh')--"; do
    run -c debug=0 --reference "$bad"
    expect_status 2 "--reference $bad"
    [ ! -s "$work/out" ] || fail "nothing is printed for --reference $bad"
done
expect_stderr "Invalid scenario name" "a name that is not a plain word"

# The JSON reference lists exactly the statements that -D lists (the
# registries as the engine fills them), and every example is a valid line of
# its block: a program of all the examples of a set checks clean.
run -c debug=0 --reference --json
expect_status 0 "--reference --json"
cp "$work/out" "$work/reference.json"
for set in base ecdh credential petition dp3t secshare; do
    "$korrin" -c debug=0 -D "$set" >"$work/doc-$set.json"
done
python3 - "$work" <<'PY' || fail "the JSON reference and -D disagree, or an example does not check"
import json, sys, os
work = sys.argv[1]
ref = json.load(open(os.path.join(work, "reference.json")))
listed = set()
for s in ref["statements"]:
    for key in ("block", "sentence", "named", "slots", "reads", "writes", "errors", "example"):
        assert key in s, (key, s)
    assert s["named"].count("<") == s["sentence"].count("''"), s
    listed.add((s.get("scenario") or "base", s["block"], s["sentence"]))
registered = set()
for name in ("base", "ecdh", "credential", "petition", "dp3t", "secshare"):
    doc = json.load(open(os.path.join(work, "doc-%s.json" % name)))
    for block in ("Given", "When", "Then"):
        for sentence in (doc[block] or {}):
            registered.add((name, block.lower(), sentence))
assert listed == registered, sorted(listed ^ registered)[:10]
assert {s["name"] for s in ref["schemas"]} >= {"keypair", "secret_message", "credentials"}
for scenario in ("base", "ecdh", "credential", "petition", "dp3t", "secshare"):
    mine = [s for s in ref["statements"] if (s.get("scenario") or "base") == scenario]
    lines = [] if scenario == "base" else ["Scenario '%s'" % scenario]
    lines.append("Given nothing")
    for block in ("given", "when", "then"):
        lines += [s["example"] for s in mine if s["block"] == block]
    open(os.path.join(work, "examples-%s.kor" % scenario), "w").write("\n".join(lines) + "\n")
PY
for set in base ecdh credential petition dp3t secshare; do
    run -c debug=0 --check "$work/examples-$set.kor"
    expect_status 0 "the examples of $set check clean"
done

# docs/statements.md is the Markdown reference; stale, it fails here.
run -c debug=0 --reference --markdown
diff -u "$root/docs/statements.md" "$work/out" >"$work/stale.diff" ||
    fail "docs/statements.md is stale: regenerate it with korrin --reference --markdown >docs/statements.md ($(head -c 600 "$work/stale.diff"))"

# --check: every problem with file:line:column, status 1; nothing run.
cat >"$work/bad.kor" <<'KOR'
rule check version 1.0.0
rule set trsut keys
rule output encodnig hex
When I create the keypair
Given I have a 'string' named 'msg'
When I create the hash of 'msg' usin 'sha256'
And I create the keypair
  And debug
Then print the 'hash'
Given nothing
Print it all
KOR
run -c debug=0 --check "$work/bad.kor"
expect_status 1 "a program with problems"
expect_stdout "" "a check runs nothing"
while IFS= read -r expected; do
    expect_stderr "$work/bad.kor:$expected" "check"
done <<'EXPECTED'
2:10: Rule invalid: unknown setting 'trsut', the nearest known is 'trust'
3:6: unknown rule "output encodnig"; did you mean "rule output encoding" ?
4:1: a program starts with Given (after its Rule and Scenario lines), not with When
6:33: no statement matches "create the hash of '' usin ''"; did you mean "create the hash of '' using ''"
7:1: no statement matches "create the keypair"; this sentence belongs to Scenario 'ecdh'
10:1: Given cannot follow the Then block: the blocks are Rule, Scenario, Given, When, Then, in this order
11:1: not a Korscript line
EXPECTED
[ "$(wc -l <"$work/err")" -eq 7 ] || fail "one line per problem, and none for the valid lines"

run_stdin "Scenario 'ecdhx'" -c debug=0 --check
expect_status 1 "an unknown scenario"
expect_stderr "stdin:1:1: unknown scenario 'ecdhx'; the scenarios are credential, dp3t, ecdh, petition, secshare" \
    "the unknown scenario and the known ones"
expect_stderr "stdin:1:1: the program has no statements" "a program without a Given block"
run_stdin "Given nothing"$'\n'"Then print the 'x' as 'hexx'" -c debug=0 --check
expect_status 0 "a check does not run statements, so their values are not checked"

printf "rule check version 1.0.0\nScenario 'ecdh'\nGiven nothing\nWhen I create the keypair\nThen print the 'keypair'\n" \
    >"$work/good.kor"
run --check "$work/good.kor"
expect_status 0 "a clean program"
[ ! -s "$work/err" ] && [ ! -s "$work/out" ] || fail "a clean program checks silently at the default verbosity"
run -c debug=0 --check "$work/missing.kor"
expect_status 2 "a program that cannot be read"

finish
