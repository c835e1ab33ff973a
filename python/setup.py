"""Copies libkorrin.so into the package when it is built, so an installed
package finds the library without KORRIN_LIBRARY. The library is taken from
KORRIN_LIBRARY, or from the checkout's build tree (out/build)."""

import os
import shutil
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py


def _library() -> Path:
    configured = os.environ.get("KORRIN_LIBRARY")
    if configured:
        return Path(configured)
    return Path(__file__).resolve().parent.parent / "out" / "build" / "libkorrin.so"


class BuildWithLibrary(build_py):
    def run(self):
        super().run()
        library = _library()
        if not library.exists():
            raise SystemExit(f"{library} not found: run `make` first, or set KORRIN_LIBRARY")
        target = Path(self.build_lib) / "korrin" / "libkorrin.so"
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(library.resolve(), target)


setup(cmdclass={"build_py": BuildWithLibrary})
