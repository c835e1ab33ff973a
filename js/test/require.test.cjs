// The package through require(): the CommonJS entry runs the same VM.
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { Korrin, KorrinError } = require('../dist/index.cjs');

test('require() gives Korrin and KorrinError, and a run works', async () => {
    const korrin = await Korrin.create();
    const run = korrin.korscript("Given I have a 'string' named 's'\nThen print the 's'", { data: { s: 'cjs' } });
    assert.deepEqual(run.result, { s: 'cjs' });
    assert.throws(() => korrin.lua('error("x")'), KorrinError);
    assert.equal(require('../dist/index.cjs').default, Korrin);
});
