// Finds korrin.wasm next to this file.
async function loadKorrinWasm(given) {
    provideNodeRandomSource();
    if (given instanceof Uint8Array || given instanceof ArrayBuffer) return given;
    if (given && typeof given.arrayBuffer === 'function') return given.arrayBuffer();
    return require('fs').promises.readFile(given || require('path').join(__dirname, 'korrin.wasm'));
}

// The module's only random source is crypto.getRandomValues; Node 18 has it in
// the crypto module but not as a global (19 and later have both).
function provideNodeRandomSource() {
    if (typeof globalThis.crypto?.getRandomValues !== 'function') globalThis.crypto = require('crypto').webcrypto;
}
