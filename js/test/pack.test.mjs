// npm pack gives a tarball that installs into a project and runs from both
// of its entries, with the declarations and the module in it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { jsDir, repoDir } from './paths.mjs';

test('the packed tarball installs and runs under import and require, the README\'s example too', () => {
    const dir = mkdtempSync(join(tmpdir(), 'korrin-pack-'));
    try {
        const npm = (args, cwd) => execFileSync('npm', [...args, '--no-audit', '--no-fund', '--loglevel=error'],
            { cwd, encoding: 'utf8' });
        const name = npm(['pack', '--pack-destination', dir], jsDir).trim().split('\n').pop();
        const app = join(dir, 'app');
        execFileSync('mkdir', ['-p', app]);
        writeFileSync(join(app, 'package.json'), '{"name":"app","version":"1.0.0","private":true}');
        npm(['install', '--offline', join(dir, name)], app);
        const installed = join(app, 'node_modules', 'korrin');
        for (const file of ['dist/index.mjs', 'dist/index.cjs', 'dist/korrin.wasm', 'index.d.ts'])
            assert.ok(existsSync(join(installed, file)), file);
        const program = "Given I have a 'string' named 's'\\nThen print the 's'";
        writeFileSync(join(app, 'esm.mjs'), `import { Korrin } from 'korrin';
const k = await Korrin.create();
console.log(k.korscript("${program}", { data: { s: 'esm' } }).output.trim());`);
        writeFileSync(join(app, 'cjs.cjs'), `const { Korrin } = require('korrin');
Korrin.create().then((k) => console.log(k.korscript("${program}", { data: { s: 'cjs' } }).output.trim()));`);
        assert.equal(execFileSync('node', ['esm.mjs'], { cwd: app, encoding: 'utf8' }).trim(), '{"s":"esm"}');
        assert.equal(execFileSync('node', ['cjs.cjs'], { cwd: app, encoding: 'utf8' }).trim(), '{"s":"cjs"}');
        const readme = readFileSync(join(repoDir, 'README.md'), 'utf8');
        const example = /```js\n([\s\S]*?)```/.exec(readme)[1];
        writeFileSync(join(app, 'readme.mjs'), example);
        const key = execFileSync('node', ['readme.mjs'], { cwd: app, encoding: 'utf8' }).trim();
        assert.match(key, /^[A-Za-z0-9+/]{80,}=*$/);
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
});
