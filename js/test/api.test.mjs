// The package's API as an ES module: results, inputs, errors, configuration
// and the source of the system seed.
import assert from 'node:assert/strict';
import { webcrypto } from 'node:crypto';
import { test } from 'node:test';
import { Korrin, KorrinError } from '../dist/index.mjs';
import DefaultKorrin from '../dist/index.mjs';

const seed = (byte) => 'rngseed=hex:' + byte.repeat(64);
const korrin = await Korrin.create();

test('the default export is the Korrin class, and the version is the VM\'s', () => {
    assert.equal(DefaultKorrin, Korrin);
    assert.match(korrin.version, /^\d+\.\d+\.\d+$/);
});

test('a Korscript run returns its result decoded from JSON, its output and its logs', () => {
    const program = `Given I have a 'string' named 'greeting'
Then print the 'greeting'`;
    const run = korrin.korscript(program, { data: { greeting: 'hello' }, conf: 'debug=1' });
    assert.deepEqual(run.result, { greeting: 'hello' });
    assert.equal(run.output, '{"greeting":"hello"}\n');
    assert.equal(run.exitCode, 0);
    assert.ok(Array.isArray(run.logs) && run.logs.length > 0);
    assert.ok(run.logs.every((line) => !line.includes('\x1b') && !line.includes('\n')));
});

test('KEYS and DATA are taken as objects, JSON texts or bytes alike', () => {
    const program = `Given I have a 'string' named 'a' in 'keys_part'
Given I have a 'number' named 'n'
Then print the 'a'
Then print the 'n'`;
    const keys = { keys_part: { a: 'from keys' } };
    const data = { n: 42 };
    const expected = { a: 'from keys', n: 42 };
    for (const [k, d] of [
        [keys, data],
        [JSON.stringify(keys), JSON.stringify(data)],
        [new TextEncoder().encode(JSON.stringify(keys)), new TextEncoder().encode(JSON.stringify(data))],
    ]) {
        assert.deepEqual(korrin.korscript(program, { keys: k, data: d }).result, expected);
    }
});

test('a Lua run gives what it printed and its exit code; output that is no JSON stays text', () => {
    const run = korrin.lua('print("not json") exitcode(3)');
    assert.equal(run.output, 'not json\n');
    assert.equal(run.result, 'not json\n');
    assert.equal(run.exitCode, 3);
    assert.equal(korrin.lua('exitcode(0)').result, null);
    assert.deepEqual(korrin.lua('print(JSON.encode({DATA}))', { data: 'text' }).result, ['text']);
});

test('a failing Korscript statement throws a KorrinError that points at its program line', () => {
    const program = `Given I have a 'string' named 'a'
Given I have a 'string' named 'b'
When I verify 'a' is equal to 'b'
Then print the 'a'`;
    assert.deepEqual(korrin.korscript(program, { data: { a: 'x', b: 'x' } }).result, { a: 'x' });
    assert.throws(() => korrin.korscript(program, { data: { a: 'x', b: 'y' } }), (e) => {
        assert.ok(e instanceof KorrinError && e instanceof Error);
        assert.equal(e.name, 'KorrinError');
        assert.equal(e.line, 3);
        assert.match(e.message, /verify 'a' is equal to 'b'/);
        assert.equal(e.exitCode, 1);
        assert.equal(e.status, 'script failed');
        assert.ok(e.logs.length > 0);
        assert.equal(e.output, '');
        return true;
    });
});

test('a Lua error throws with its message; a rejected configuration throws before any run', () => {
    assert.throws(() => korrin.lua('error("boom")'), (e) => e instanceof KorrinError && /boom/.test(e.message));
    assert.throws(() => korrin.lua('exitcode(0)', { conf: 'no such setting=1' }),
        (e) => e instanceof KorrinError && e.status === 'configuration rejected');
    assert.throws(() => korrin.lua(''), KorrinError);
    assert.throws(() => korrin.lua(42), TypeError);
});

test('a seeded run repeats byte for byte, an unseeded one does not', () => {
    const script = 'print(OCTET.random(32):hex()) exitcode(0)';
    const a = korrin.lua(script, { conf: seed('ab') }).output;
    assert.equal(korrin.lua(script, { conf: seed('ab') }).output, a);
    assert.notEqual(korrin.lua(script, { conf: seed('cd') }).output, a);
    assert.notEqual(korrin.lua(script).output, korrin.lua(script).output);
});

test('the configuration may be an object of settings', () => {
    const script = 'print(RNGSEED:hex()) exitcode(0)';
    assert.equal(korrin.lua(script, { conf: { rngseed: 'hex:' + '5a'.repeat(64), debug: 0 } }).output,
        '5a'.repeat(64) + '\n');
});

test('the system seed is drawn from crypto.getRandomValues and from nothing else', async () => {
    const original = Object.getOwnPropertyDescriptor(globalThis, 'crypto');
    let calls = 0;
    const fixed = {
        getRandomValues(array) {
            calls++;
            array.fill(0x42);
            return array;
        },
    };
    Object.defineProperty(globalThis, 'crypto', { value: fixed, configurable: true, writable: true });
    try {
        const k = await Korrin.create();
        const script = 'print(RNGSEED:hex()) exitcode(0)';
        const first = k.lua(script).output;
        await new Promise((resolve) => setTimeout(resolve, 1100));
        assert.equal(first, '42'.repeat(64) + '\n');
        assert.equal(k.lua(script).output, first);
        assert.ok(calls >= 64);
        k.close();
    } finally {
        Object.defineProperty(globalThis, 'crypto', original);
    }
});

test('without a global crypto, as on Node 18, the seed is drawn from node:crypto', async () => {
    const original = Object.getOwnPropertyDescriptor(globalThis, 'crypto');
    delete globalThis.crypto;
    try {
        const script = 'print(RNGSEED:hex()) exitcode(0)';
        const [a, b] = [await Korrin.create(), await Korrin.create()];
        assert.equal(globalThis.crypto, webcrypto);
        const seeds = [a.lua(script).output, b.lua(script).output];
        assert.match(seeds[0], /^[0-9a-f]{128}\n$/);
        assert.notEqual(seeds[0], seeds[1]);
        a.close();
        b.close();
    } finally {
        Object.defineProperty(globalThis, 'crypto', original);
    }
});

test('a closed instance refuses to run', async () => {
    const k = await Korrin.create();
    k.close();
    assert.throws(() => k.lua('exitcode(0)'), /closed/);
});
