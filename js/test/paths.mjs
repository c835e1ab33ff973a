// Where the tests find the repository, the package's build and the native
// command they compare with.
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const jsDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const repoDir = resolve(jsDir, '..');
export const nativeKorrin = process.env.KORRIN_NATIVE || join(repoDir, 'out', 'build', 'korrin');
export const haveNative = existsSync(nativeKorrin);
