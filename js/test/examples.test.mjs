// Every example of the playground's menu runs in WebAssembly, and prints
// what the native command prints for the same program, inputs and seed.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { Korrin } from '../dist/index.mjs';
import { examples } from '../playground/examples.js';
import { haveNative, nativeKorrin } from './paths.mjs';

const conf = 'debug=1,rngseed=hex:' + '3c'.repeat(64);
const korrin = await Korrin.create();

function native(example) {
    const dir = mkdtempSync(join(tmpdir(), 'korrin-example-'));
    try {
        const args = ['-c', conf];
        for (const [flag, text] of [['-k', example.keys], ['-a', example.data]]) {
            if (!text) continue;
            const file = join(dir, flag === '-k' ? 'keys.json' : 'data.json');
            writeFileSync(file, text);
            args.push(flag, file);
        }
        const script = join(dir, 'script');
        writeFileSync(script, example.program);
        if (example.language === 'korscript') args.push('-z');
        args.push(script);
        const run = spawnSync(nativeKorrin, args, { encoding: 'utf8' });
        assert.equal(run.status, 0, run.stderr);
        return run.stdout;
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
}

test('the menu holds the examples the playground promises', () => {
    assert.deepEqual(examples.map((e) => e.id).filter((id) => id !== 'lua'),
        ['ecdh', 'signed-table', 'credential', 'petition', 'shares', 'dp3t']);
});

for (const example of examples) {
    test(`the ${example.id} example runs and prints what the native command prints`, () => {
        const options = { keys: example.keys || null, data: example.data || null, conf };
        const run = example.language === 'lua' ? korrin.lua(example.program, options)
            : korrin.korscript(example.program, options);
        assert.equal(run.exitCode, 0);
        assert.notEqual(run.result, null);
        if (haveNative) assert.equal(run.output, native(example));
    });
}
