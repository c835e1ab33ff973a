// Type declarations of the korrin package.

/** KEYS or DATA: a JSON or CBOR document as text or bytes, or any value, which is sent as its JSON text. */
export type KorrinInput = string | Uint8Array | ArrayBuffer | ArrayBufferView | object | number | boolean | null;

/** A configuration string such as "rngseed=hex:00…,debug=0", or its settings as an object. */
export type KorrinConf = string | Record<string, string | number | boolean>;

export interface KorrinRunOptions {
    /** The KEYS input; absent or null means not given. */
    keys?: KorrinInput;
    /** The DATA input; absent or null means not given. */
    data?: KorrinInput;
    /** The run's configuration. */
    conf?: KorrinConf;
}

export interface KorrinResult {
    /** What the run printed, decoded from JSON when it is one JSON document; null when it printed nothing. */
    result: unknown;
    /** What the run printed, as text. */
    output: string;
    /** The run's log lines, without colour. */
    logs: string[];
    /** The run's exit code: 0 after a complete Korscript program; for Lua what exitcode(n) set, 0 when it never called it. */
    exitCode: number;
}

export interface KorrinCreateOptions {
    /** The module's bytes, or where to find them, instead of the korrin.wasm shipped with the package. */
    wasm?: Uint8Array | ArrayBuffer | Response | URL | string;
}

/** A failed run: the script raised an error, a statement failed, a limit was reached or the configuration was rejected. */
export class KorrinError extends Error {
    readonly name: 'KorrinError';
    /** The kind of failure: "script failed", "configuration rejected", "limit reached", "out of memory", "bad argument". */
    readonly status: string;
    /** The exit status of the failed run (not 0). */
    readonly exitCode: number;
    /** For Korscript, the 1-based line of the program where the failing statement stands; null when unknown. */
    readonly line: number | null;
    /** The run's log lines. */
    readonly logs: string[];
    /** What the run printed before it failed. */
    readonly output: string;
}

export class Korrin {
    private constructor();
    /** Loads the WebAssembly module; one instance runs any number of programs, one after another. */
    static create(options?: KorrinCreateOptions): Promise<Korrin>;
    /** The VM's version, such as "1.0.0". */
    readonly version: string;
    /** Runs a Korscript program. Throws a KorrinError when the run fails. */
    korscript(program: string, options?: KorrinRunOptions): KorrinResult;
    /** Runs a Lua script. Throws a KorrinError when the run fails. */
    lua(script: string, options?: KorrinRunOptions): KorrinResult;
    /** Releases the instance's runners; it runs nothing afterwards. */
    close(): void;
}

export default Korrin;
