#!/usr/bin/env bash
# Installs the package offline into a fresh virtual environment (made from the
# Debian interpreter, seeing its packages) and runs it from elsewhere, with no
# hint of where the library is: the installed package carries its own copy.
# Usage: install_check.sh <python3> <libkorrin.so> <scratch-dir>
set -euo pipefail
python=$1 library=$2 scratch=$3
source_dir=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$scratch" && mkdir -p "$scratch"
cp -r "$source_dir" "$scratch/source"
rm -rf "$scratch/source/tests"
"$python" -m venv --system-site-packages "$scratch/venv"
KORRIN_LIBRARY=$library "$scratch/venv/bin/pip" install --quiet --no-build-isolation --no-index \
    --no-cache-dir "$scratch/source"
cd "$scratch"
got=$(env -u KORRIN_LIBRARY -u PYTHONPATH "$scratch/venv/bin/python" -c '
import korrin
print(korrin.korscript("Given nothing\nWhen I set '"'"'n'"'"' to '"'"'42'"'"' as '"'"'number'"'"'\nThen print '"'"'n'"'"'").result["n"], korrin.version())')
expected="42 $(sed -n 's/^#define KORRIN_VERSION "\(.*\)"/\1/p' "$source_dir/../include/korrin.h")"
if [ "$got" != "$expected" ]; then
    echo "installed package printed '$got', expected '$expected'"
    exit 1
fi
echo "installed package runs: $got"
