// Finds korrin.wasm next to this file: read from the disk under Node (whose
// fetch does not read file URLs), fetched in a browser.
async function loadKorrinWasm(given) {
    await provideNodeRandomSource();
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

// The module's only random source is crypto.getRandomValues; Node 18 has it in
// node:crypto but not as a global (19 and later have both).
async function provideNodeRandomSource() {
    if (typeof globalThis.crypto?.getRandomValues === 'function') return;
    if (typeof process !== 'object' || !process.versions?.node) return;
    globalThis.crypto = (await import('node:crypto')).webcrypto;
}
