// Finds korrin.wasm next to this file.
async function loadKorrinWasm(given) {
    if (given instanceof Uint8Array || given instanceof ArrayBuffer) return given;
    if (given && typeof given.arrayBuffer === 'function') return given.arrayBuffer();
    return require('fs').promises.readFile(given || require('path').join(__dirname, 'korrin.wasm'));
}
