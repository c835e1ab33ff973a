#!/usr/bin/env node
// A small stand-in for the korrin command that runs in the WebAssembly build,
// with the options the example flows use: -c CONF, -k KEYS_FILE, -a DATA_FILE,
// -z (Korscript), and the script in a file or on standard input ("-" or none).
// It prints the run's output on standard output and its log lines on
// standard error (after a failed run its error line first), and exits 0 after a completed
// run, 1 after a failed one.
import { readFileSync } from 'node:fs';
import { Korrin, KorrinError } from '../dist/index.mjs';

const args = process.argv.slice(2);
const options = {};
let korscript = false;
let scriptFile = null;
for (let i = 0; i < args.length; i++) {
    const arg = args[i];
    if (arg === '-z') korscript = true;
    else if (arg === '-c') options.conf = args[++i];
    else if (arg === '-k') options.keys = readFileSync(args[++i]);
    else if (arg === '-a') options.data = readFileSync(args[++i]);
    else if (arg.startsWith('-') && arg !== '-') {
        process.stderr.write(`cli.mjs: unsupported option ${arg}\n`);
        process.exit(2);
    } else scriptFile = arg;
}
const script = readFileSync(scriptFile && scriptFile !== '-' ? scriptFile : 0, 'utf8');
const korrin = await Korrin.create();
try {
    const run = korscript ? korrin.korscript(script, options) : korrin.lua(script, options);
    process.stdout.write(run.output);
    process.stderr.write(run.logs.map((l) => l + '\n').join(''));
} catch (e) {
    if (!(e instanceof KorrinError)) throw e;
    // As the command at the default verbosity: the error line, then the prefixed log lines.
    process.stdout.write(e.output);
    const prefixed = e.logs.filter((l) => /^(\[.\]| ?\. )/.test(l));
    process.stderr.write([e.message, ...prefixed].map((l) => l + '\n').join(''));
    process.exitCode = 1;
}
