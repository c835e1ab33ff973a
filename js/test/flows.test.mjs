// The example flows (ECDH, a signed table, a Coconut credential, a petition,
// secret shares, DP-3T) run party by party in the WebAssembly build and in the
// native command, every call seeded alike: every document they print must be
// the same bytes.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { haveNative, jsDir, nativeKorrin, repoDir } from './paths.mjs';

const flows = ['ecdh_alice_bob', 'ecdh_signed_table', 'credential_flow', 'petition_flow',
    'secshare_split', 'dp3t_tracing'];
const wrapper = join(jsDir, 'test', 'seeded-korrin.sh');

function runFlow(name, real, seed) {
    const dir = mkdtempSync(join(tmpdir(), 'korrin-flow-'));
    try {
        const env = { ...process.env, KORRIN_REAL: real, KORRIN_CALLS: join(dir, 'calls'), FLOW_SEED: seed,
            SHOW_DOCUMENTS: '1' };
        delete env.SEED;
        const run = spawnSync('bash', [join(repoDir, 'examples', `${name}.sh`), wrapper],
            { cwd: repoDir, env, encoding: 'utf8' });
        assert.equal(run.status, 0, `${name} failed under ${real}:\n${run.stdout}\n${run.stderr}`);
        return run.stdout;
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
}

for (const name of flows) {
    test(`the ${name} flow prints the same documents in WebAssembly as natively`,
        { skip: !haveNative && `no native build at ${nativeKorrin}` }, () => {
            const seed = `flow ${name}`;
            const native = runFlow(name, nativeKorrin, seed);
            const wasm = runFlow(name, `node ${join(jsDir, 'test', 'cli.mjs')}`, seed);
            assert.ok(native.split('\n').length > 4, `the ${name} flow printed too little:\n${native}`);
            assert.equal(wasm, native);
        });
}
