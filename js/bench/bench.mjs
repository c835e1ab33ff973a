// One pairing, one G1 multiplication and one Coconut verification in the
// WebAssembly build under node, and the same runs in the native command.
// Each figure is the median over several repeats of (run with N operations
// minus the same run with none) / N, so that neither start-up nor process
// creation counts. Usage: node bench.mjs [path/to/native/korrin]
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Korrin } from '../dist/index.mjs';
import { examples } from '../playground/examples.js';

const native = process.argv[2];
const REPEATS = 7;
const conf = 'debug=0,rngseed=hex:' + '17'.repeat(64);

const setup = `local P = ECP.generator() * INT.random()
local Q = ECP2.generator() * INT.random()
local k = INT.random()`;
const cases = [
    { name: 'pairing', n: 40, body: 'PAIR.ate(Q, P)' },
    { name: 'G1 multiplication', n: 200, body: 'P = P * k' },
];
const luaScript = (body, n) => `${setup}\nfor i = 1, ${n} do ${body} end\nexitcode(0)`;

// The Gatekeeper's check of a Coconut credential proof, and the same program
// without the verification.
const credential = examples.find((e) => e.id === 'credential');
const coconut = { program: credential.program, data: credential.data, keys: credential.keys };
const coconutBaseline = {
    program: credential.program.replace("When I verify the credential proof\n", '').replace("Then print 'verified'",
        "Then print the 'credential_proof'"),
    data: credential.data,
    keys: credential.keys,
};

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function timeWasm(korrin, run) {
    const t = process.hrtime.bigint();
    run(korrin);
    return Number(process.hrtime.bigint() - t) / 1e6;
}

function timeNative(dir, kind, script, data, keys) {
    const file = join(dir, kind === 'lua' ? 'script.lua' : 'program.kor');
    writeFileSync(file, script);
    const args = ['-c', conf];
    if (data) {
        writeFileSync(join(dir, 'data.json'), data);
        args.push('-a', join(dir, 'data.json'));
    }
    if (keys) {
        writeFileSync(join(dir, 'keys.json'), keys);
        args.push('-k', join(dir, 'keys.json'));
    }
    if (kind === 'korscript') args.push('-z');
    args.push(file);
    const t = process.hrtime.bigint();
    const r = spawnSync(native, args, { encoding: 'utf8' });
    const ms = Number(process.hrtime.bigint() - t) / 1e6;
    if (r.status !== 0) throw new Error(`native run failed: ${r.stderr}`);
    return ms;
}

// A single operation (n = 1) stands out less from the noise of a run: it gets more repeats.
function perOp(time, n) {
    const samples = [];
    const repeats = n === 1 ? 3 * REPEATS : REPEATS;
    for (let i = 0; i < repeats; i++) samples.push((time(n) - time(0)) / n);
    return median(samples);
}

const korrin = await Korrin.create();
const dir = mkdtempSync(join(tmpdir(), 'korrin-bench-'));
const haveNative = native && existsSync(native);
const rows = [];
try {
    for (const c of cases) {
        const wasm = perOp((n) => timeWasm(korrin, (k) => k.lua(luaScript(c.body, n), { conf })), c.n);
        const nat = haveNative ? perOp((n) => timeNative(dir, 'lua', luaScript(c.body, n)), c.n) : NaN;
        rows.push([c.name, wasm, nat]);
    }
    const runs = (n) => (n ? coconut : coconutBaseline);
    const wasm = perOp((n) => timeWasm(korrin, (k) => k.korscript(runs(n).program, { data: runs(n).data, keys: runs(n).keys, conf })), 1);
    const nat = haveNative ? perOp((n) => timeNative(dir, 'korscript', runs(n).program, runs(n).data, runs(n).keys), 1) : NaN;
    rows.push(['Coconut verification', wasm, nat]);
} finally {
    rmSync(dir, { recursive: true, force: true });
}
for (const [name, wasm, nat] of rows) {
    const ratio = Number.isNaN(nat) ? '' : `  (${(wasm / nat).toFixed(2)}x native)`;
    console.log(`korrin-wasm ${name.padEnd(24)} ${wasm.toFixed(3)} ms/op   native ${nat.toFixed(3)} ms/op${ratio}`);
}
