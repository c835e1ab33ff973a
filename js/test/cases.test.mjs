// The Korscript case tables of the native tests (tests/korscript/*.case) run
// in the WebAssembly build: every case that pins its output or its exit
// status must print the same bytes and end the same way as natively.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { Korrin, KorrinError } from '../dist/index.mjs';
import { repoDir } from './paths.mjs';

// The same reset as the native case runner: settings persist from run to run
// there, so each case names them all.
const reset = 'debug=1,memmanager=sys,memwipe=0,print=mutt,color=0,seccomp=0,maxinstructions=0,maxmemory=0,';
const casesDir = join(repoDir, 'tests', 'korscript');

// A case file: a free comment, then "=== name" cases made of "--- section" bodies.
function parseCases(file) {
    const cases = [];
    let current = null;
    let section = null;
    for (const line of readFileSync(join(casesDir, file), 'utf8').split('\n')) {
        if (line.startsWith('=== ')) {
            current = { file, name: line.slice(4), sections: {} };
            cases.push(current);
            section = null;
        } else if (line.startsWith('--- ') && current) {
            section = line.slice(4).trim();
            current.sections[section] = [];
        } else if (section) {
            current.sections[section].push(line);
        }
    }
    for (const c of cases) {
        for (const [name, lines] of Object.entries(c.sections)) {
            while (lines.length && lines[lines.length - 1] === '') lines.pop();
            c.sections[name] = lines.join('\n');
        }
    }
    return cases;
}

function expectedOutput(c) {
    const body = c.sections.output;
    if (body === undefined) return undefined;
    return body === '' ? '' : body + '\n';
}

// The helpers of support.lua as one statement in front of a lua section's first line, as the
// native runner puts them, so that the section keeps its line numbers.
const support = (() => {
    const text = readFileSync(join(casesDir, 'support.lua'), 'utf8');
    const quoted = text.replace(/[\\"]/g, (ch) => '\\' + ch).replace(/\n/g, '\\n');
    return `assert(load("${quoted}", '=support.lua'))() `;
})();

function run(korrin, c) {
    const s = c.sections;
    const options = { conf: reset + (s.conf ?? ''), keys: s.keys, data: s.data };
    // A process starts with the exit status 1, which a Lua script keeps unless it calls
    // exitcode(); a runner's Lua run starts from 0. Same line, so line numbers stay.
    const script = s.lua !== undefined ? 'exitcode(1) ' + support + s.lua : s.program.replaceAll('<CR>', '\r');
    try {
        const r = s.lua !== undefined ? korrin.lua(script, options) : korrin.korscript(script, options);
        return { status: r.exitCode, output: r.output, logs: r.logs.join('\n') };
    } catch (e) {
        if (!(e instanceof KorrinError)) throw e;
        return { status: 1, output: e.output, logs: e.logs.join('\n') };
    }
}

// Where a runner differs from the entry points by design: a Korscript run that completes,
// even one that parsed nothing, exits 0 on a runner, while the entry point keeps the
// process's exit status.
const runnerExits = new Map([['engine.case: a text too short to parse still prints an empty OUT', 0]]);

const files = readdirSync(casesDir).filter((f) => f.endsWith('.case')).sort();
const korrin = await Korrin.create();

for (const file of files) {
    const cases = parseCases(file).filter((c) =>
        (c.sections.output !== undefined || c.sections.status !== undefined) &&
        (c.sections.program !== undefined || c.sections.lua !== undefined));
    test(`the ${file} cases run in WebAssembly as natively`, () => {
        assert.ok(cases.length > 0);
        for (const c of cases) {
            const r = run(korrin, c);
            const where = `${c.file}: ${c.name}\n--- logs\n${r.logs}`;
            const status = runnerExits.get(`${c.file}: ${c.name}`) ??
                (c.sections.status === undefined ? 0 : Number(c.sections.status));
            assert.equal(r.status, status, where);
            const want = expectedOutput(c);
            if (want !== undefined) assert.equal(r.output, want, where);
        }
    });
}
