// The JavaScript face of korrin: one module instance, one runner per distinct
// configuration string, and plain objects in and out. Shared by the ES module
// and the CommonJS entry; each supplies createKorrinModule (emscripten's
// loader) and loadKorrinWasm (how it finds korrin.wasm).

const KIND_LUA = 0;
const KIND_KORSCRIPT = 1;
const STATUS_OK = 0;
// Runners kept alive at once; the least recently used one is freed past this.
const MAX_RUNNERS = 16;

const utf8Encoder = new TextEncoder();
const utf8Decoder = new TextDecoder();

class KorrinError extends Error {
    constructor(message, details) {
        super(message);
        this.name = 'KorrinError';
        this.status = details.status;
        this.exitCode = details.exitCode;
        this.line = details.line;
        this.logs = details.logs;
        this.output = details.output;
    }
}

// KEYS, DATA and the script as bytes: text as UTF-8, bytes as they are, any
// other value as its JSON text; null and undefined mean "not given".
function inputBytes(value, what) {
    if (value === undefined || value === null) return null;
    if (typeof value === 'string') return utf8Encoder.encode(value);
    if (value instanceof Uint8Array) return value;
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    const json = JSON.stringify(value);
    if (json === undefined) throw new TypeError(`korrin: ${what} cannot be encoded as JSON`);
    return utf8Encoder.encode(json);
}

// The configuration string; an object of settings is written as "name=value,...".
function confText(conf) {
    if (conf === undefined || conf === null) return '';
    if (typeof conf === 'string') return conf;
    if (typeof conf === 'object') {
        return Object.entries(conf)
            .map(([name, value]) => `${name}=${value}`)
            .join(',');
    }
    throw new TypeError('korrin: conf must be a string or an object of settings');
}

function logLines(text) {
    return text.split('\n').filter((line) => line.length > 0);
}

// The printed result as a value when it is one JSON document, else the text.
function decodeResult(output) {
    const text = output.trim();
    if (text === '') return null;
    try {
        return JSON.parse(text);
    } catch {
        return output;
    }
}

class Korrin {
    #module;
    #runners = new Map();
    #broken = null;

    constructor(module, token) {
        if (token !== Korrin.#token) throw new TypeError('korrin: use `await Korrin.create()`');
        this.#module = module;
    }

    static #token = Symbol('korrin');

    // Loads and instantiates the WebAssembly module. options.wasm may give the
    // module's bytes (a Uint8Array or ArrayBuffer), a URL or a Response to use
    // instead of the korrin.wasm next to this file.
    static async create(options = {}) {
        const bytes = await loadKorrinWasm(options.wasm);
        const module = await createKorrinModule({
            wasmBinary: bytes,
            print: () => {},
            printErr: () => {},
        });
        return new Korrin(module, Korrin.#token);
    }

    // The VM's version, such as "1.0.0".
    get version() {
        return this.#cString(this.#module._korrin_version());
    }

    // Runs a Korscript program; see lua() for the options and the result.
    korscript(program, options = {}) {
        return this.#run(KIND_KORSCRIPT, program, options);
    }

    // Runs a Lua script. options: keys and data (text, bytes, or a value that
    // is sent as JSON) and conf (the configuration string, or an object of
    // settings). Returns { result, output, logs, exitCode }; a failed run
    // throws a KorrinError.
    lua(script, options = {}) {
        return this.#run(KIND_LUA, script, options);
    }

    // Frees every runner; the instance cannot run anything afterwards.
    close() {
        for (const runner of this.#runners.values()) this.#module._korrin_runner_free(runner);
        this.#runners.clear();
        this.#broken = 'closed';
    }

    #run(kind, script, options) {
        if (this.#broken) throw new Error(`korrin: this instance is ${this.#broken}`);
        if (typeof script !== 'string' && !(script instanceof Uint8Array))
            throw new TypeError('korrin: the script must be a string');
        const opts = options ?? {};
        const text = inputBytes(script, 'the script');
        const keys = inputBytes(opts.keys, 'keys');
        const data = inputBytes(opts.data, 'data');
        const runner = this.#runner(confText(opts.conf));
        const m = this.#module;
        const parts = [text, keys, data];
        const size = parts.reduce((n, p) => n + (p ? p.length : 0), 0);
        const block = m._malloc(size || 1);
        if (!block) throw new KorrinError('out of memory', { status: 5, exitCode: 1, line: null, logs: [], output: '' });
        let status;
        try {
            const at = [];
            let offset = block;
            for (const p of parts) {
                at.push(p ? offset : 0);
                if (p) {
                    m.HEAPU8.set(p, offset);
                    offset += p.length;
                }
            }
            status = this.#guard(() =>
                m._korrin_runner_run(runner, kind, at[0], text.length, at[1], keys ? keys.length : 0,
                    at[2], data ? data.length : 0));
        } finally {
            if (!this.#broken) {
                m.HEAPU8.fill(0, block, block + size);
                m._free(block);
            }
        }
        return this.#outcome(runner, status);
    }

    #outcome(runner, status) {
        const m = this.#module;
        const output = this.#buffer((len) => m._korrin_runner_output(runner, len));
        const logs = logLines(this.#buffer((len) => m._korrin_runner_logs(runner, len)));
        const exitCode = m._korrin_runner_exit_code(runner);
        if (status === STATUS_OK) return { result: decodeResult(output), output, logs, exitCode };
        const error = this.#buffer((len) => m._korrin_runner_error(runner, len));
        const line = m._korrin_runner_error_line(runner);
        const message = error || this.#cString(m._korrin_status_text(status));
        throw new KorrinError(message, {
            status: this.#cString(m._korrin_status_text(status)),
            exitCode: exitCode === 0 ? 1 : exitCode,
            line: line > 0 ? line : null,
            logs,
            output,
        });
    }

    // A runner for this configuration, made on first use.
    #runner(conf) {
        const known = this.#runners.get(conf);
        if (known !== undefined) {
            this.#runners.delete(conf);
            this.#runners.set(conf, known);
            return known;
        }
        const m = this.#module;
        const bytes = utf8Encoder.encode(conf);
        const block = m._malloc(bytes.length + 4);
        let runner = 0;
        let status;
        try {
            m.HEAPU8.set(bytes, block + 4);
            m.HEAPU32[block >> 2] = 0;
            status = this.#guard(() => m._korrin_runner_create(bytes.length ? block + 4 : 0, bytes.length, block));
            runner = m.HEAPU32[block >> 2];
        } finally {
            if (!this.#broken) m._free(block);
        }
        if (status !== STATUS_OK || !runner) {
            // The text itself is not repeated: it may hold a seed.
            throw new KorrinError('the configuration string was rejected', {
                status: this.#cString(m._korrin_status_text(status)),
                exitCode: 1,
                line: null,
                logs: [],
                output: '',
            });
        }
        this.#runners.set(conf, runner);
        if (this.#runners.size > MAX_RUNNERS) {
            const [oldest, old] = this.#runners.entries().next().value;
            this.#runners.delete(oldest);
            m._korrin_runner_free(old);
        }
        return runner;
    }

    // Calls into the module; a trap (the module's own failure, not a script
    // error) leaves it unusable, which later calls report.
    #guard(call) {
        try {
            return call();
        } catch (e) {
            this.#broken = 'broken by an earlier failure';
            throw new KorrinError(`the WebAssembly module failed: ${e && e.message ? e.message : e}`, {
                status: 'memory',
                exitCode: 1,
                line: null,
                logs: [],
                output: '',
            });
        }
    }

    // A buffer that the runner owns, read through a length slot.
    #buffer(read) {
        const m = this.#module;
        const slot = m._malloc(4);
        try {
            m.HEAPU32[slot >> 2] = 0;
            const at = read(slot);
            const len = m.HEAPU32[slot >> 2];
            return at ? utf8Decoder.decode(m.HEAPU8.subarray(at, at + len)) : '';
        } finally {
            m._free(slot);
        }
    }

    #cString(at) {
        if (!at) return '';
        const heap = this.#module.HEAPU8;
        const end = heap.indexOf(0, at);
        return utf8Decoder.decode(heap.subarray(at, end));
    }
}
