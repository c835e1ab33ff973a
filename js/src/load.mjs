// Finds korrin.wasm next to this file: read from the disk under Node (whose
// fetch does not read file URLs), fetched in a browser.
async function loadKorrinWasm(given) {
    if (given instanceof Uint8Array || given instanceof ArrayBuffer) return given;
    if (given && typeof given.arrayBuffer === 'function') return given.arrayBuffer();
    const url = given ? new URL(given, import.meta.url) : new URL('./korrin.wasm', import.meta.url);
    if (url.protocol === 'file:') {
        const { readFile } = await import('node:fs/promises');
        return readFile(url);
    }
    const response = await fetch(url);
    if (!response.ok) throw new Error(`korrin: cannot load ${url}: ${response.status}`);
    return response.arrayBuffer();
}
