#!/usr/bin/env python3
"""Tokenises Korscript programs with the TextMate grammar of editors/, the
way an editor does (each line, the earliest matching rule, captures, and
begin/end rules with their inner patterns), and checks the result over every
program of the examples and of the Korscript case tables: block words,
rules, scenario names, quoted arguments and comments get their scopes.

Usage: tokenise.py GRAMMAR ROOT"""
import json
import re
import sys
from pathlib import Path


def compile_rule(rule, repository):
    if "include" in rule:
        return compile_rule(repository[rule["include"][1:]], repository)
    out = dict(rule)
    for key in ("match", "begin", "end"):
        if key in rule:
            out[key + "_re"] = re.compile(rule[key])
    out["inner"] = [compile_rule(r, repository) for r in rule.get("patterns", [])]
    return out


def earliest(rules, line, pos):
    best = None
    for rule in rules:
        regex = rule.get("match_re") or rule.get("begin_re")
        m = regex.search(line, pos)
        if m and (best is None or m.start() < best[1].start()):
            best = (rule, m)
    return best


def captured(m, captures, default_scope, tokens):
    if default_scope:
        tokens.append((default_scope, m.group(0)))
    for index, capture in sorted(captures.items(), key=lambda c: int(c[0])):
        text = m.group(int(index))
        if text:
            tokens.append((capture["name"], text))


def tokenise_line(rules, line):
    tokens, pos = [], 0
    while pos <= len(line):
        found = earliest(rules, line, pos)
        if not found:
            break
        rule, m = found
        if "match_re" in rule:
            captured(m, rule.get("captures", {}), rule.get("name"), tokens)
        else:
            captured(m, rule.get("beginCaptures", {}), None, tokens)
            inner_pos = m.end()
            end = rule["end_re"].search(line, inner_pos)
            stop = end.start() if end else len(line)
            while inner_pos < stop:
                inner = earliest(rule["inner"], line[:stop], inner_pos)
                if not inner:
                    break
                captured(inner[1], inner[0].get("captures", {}), inner[0].get("name"), tokens)
                inner_pos = max(inner[1].end(), inner_pos + 1)
            m = end or m
        pos = max(m.end(), pos + 1)
    return tokens


def programs(root):
    """Every Korscript program of the examples (here-documents) and of the
    case tables (program sections), as lists of lines."""
    for script in sorted((root / "examples").glob("*.sh")):
        text = script.read_text()
        for body in re.findall(r"<<'KOR'\n(.*?)\nKOR\n", text, re.S):
            yield str(script), body.split("\n")
    for case in sorted((root / "tests" / "korscript").glob("*.case")):
        section, lines = None, []
        for line in case.read_text().split("\n"):
            if line.startswith("=== ") or line.startswith("--- "):
                if section == "program" and lines:
                    yield str(case), lines
                section, lines = (line[4:] if line.startswith("--- ") else None), []
            elif section == "program":
                lines.append(line.replace("<CR>", ""))


BLOCK = re.compile(r"^\s*(rule|scenario|given|when|then|and)\b", re.I)
RULE_FORMS = re.compile(r"^\s*rule\s+(check\s+version|input\s+(encoding|format|untagged)|"
                        r"output\s+(encoding|format|versioning|ast)|unknown\s+ignore|set)\b", re.I)


def check_line(tokens, line):
    problems = []
    scopes = [scope for scope, _ in tokens]
    if line.startswith("#"):
        if tokens != [("comment.line.number-sign.korscript", line)]:
            problems.append("a comment line is one comment token")
        return problems
    word = BLOCK.match(line)
    if not word:
        return problems
    first = word.group(1).lower()
    keyword = tokens[0] if tokens else ("", "")
    if not keyword[0].startswith("keyword.control.") or keyword[1].lower() != first:
        problems.append("the block word is a keyword")
    if first == "rule" and RULE_FORMS.match(line) and "support.function.rule.korscript" not in scopes:
        problems.append("a rule's words are highlighted")
    if first == "scenario" and "entity.name.section.scenario.korscript" not in scopes:
        problems.append("the scenario's name is highlighted")
    if first in ("given", "when", "then", "and"):
        quoted = re.findall(r"'[^']*'", line)
        strings = [text for scope, text in tokens if scope.startswith("string.quoted")]
        if strings != quoted:
            problems.append("every quoted argument is a string: %s" % strings)
    return problems


def main():
    grammar = json.loads(Path(sys.argv[1]).read_text())
    root = Path(sys.argv[2])
    rules = [compile_rule(r, grammar["repository"]) for r in grammar["patterns"]]
    assert grammar["scopeName"] == "source.korscript" and "kor" in grammar["fileTypes"]
    failures, lines_seen, programs_seen = 0, 0, 0
    for where, lines in programs(root):
        programs_seen += 1
        for line in lines:
            if not line:
                continue
            lines_seen += 1
            for problem in check_line(tokenise_line(rules, line), line):
                failures += 1
                print("%s: %s: %r" % (where, problem, line), file=sys.stderr)
    # The corpus must hold every kind of line, or the test proves little.
    corpus = [l for _, ls in programs(root) for l in ls]
    for kind in (r"^#", r"^\s*rule\s+check", r"^\s*Scenario", r"^\s*Given", r"^\s*When", r"^\s*Then", r"^\s*And"):
        if not any(re.match(kind, l, re.I) for l in corpus):
            failures += 1
            print("the corpus has no line matching %s" % kind, file=sys.stderr)
    # Lines whose tokens follow from the grammar's purpose, scope by scope.
    fixed = [
        ("Given I have a 'string' named 'message'",
         [("keyword.control.block.korscript", "Given"), ("variable.language.pronoun.korscript", "I"),
          ("string.quoted.single.argument.korscript", "'string'"),
          ("string.quoted.single.argument.korscript", "'message'")]),
        ("rule output encoding hex",
         [("keyword.control.rule.korscript", "rule"), ("support.function.rule.korscript", "output encoding"),
          ("constant.other.rule-value.korscript", " hex")]),
        ("rule outptu encoding hex",
         [("keyword.control.rule.korscript", "rule"), ("invalid.illegal.rule.korscript", " outptu encoding hex")]),
        ("Scenario 'ecdh': Alice signs",
         [("keyword.control.scenario.korscript", "Scenario"), ("entity.name.section.scenario.korscript", "'ecdh'"),
          ("comment.line.scenario-title.korscript", ": Alice signs")]),
        ("# Given I have a 'x'", [("comment.line.number-sign.korscript", "# Given I have a 'x'")]),
        ("  and print the 'it''s'",
         [("keyword.control.block.korscript", "and"), ("string.quoted.single.argument.korscript", "'it'"),
          ("string.quoted.single.argument.korscript", "'s'")]),
        ("Print it", []),
    ]
    for line, expected in fixed:
        got = tokenise_line(rules, line)
        if got != expected:
            failures += 1
            print("%r gives %s, expected %s" % (line, got, expected), file=sys.stderr)
    if failures:
        print("%d problem(s) in %d lines of %d programs" % (failures, lines_seen, programs_seen), file=sys.stderr)
        return 1
    print("tokenised %d lines of %d programs" % (lines_seen, programs_seen))
    return 0


if __name__ == "__main__":
    sys.exit(main())
