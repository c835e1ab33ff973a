"""Finding libkorrin and declaring the runner functions of korrin.h to ctypes.

The search order is: the path in the KORRIN_LIBRARY environment variable, a
copy installed inside this package, the build tree of the checkout this
package sits in (out/build), then the system's library path. ctypes releases
the GIL during every call, so runs on separate runners proceed in parallel.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import threading
from pathlib import Path
from typing import Optional

LIBRARY_NAME = "libkorrin.so"
ENVIRONMENT_VARIABLE = "KORRIN_LIBRARY"

_loaded: Optional[ctypes.CDLL] = None
_lock = threading.Lock()


def _candidates() -> list[str]:
    found: list[str] = []
    configured = os.environ.get(ENVIRONMENT_VARIABLE)
    if configured:
        return [configured]
    here = Path(__file__).resolve().parent
    found.append(str(here / LIBRARY_NAME))
    for parent in here.parents:
        build = parent / "out" / "build" / LIBRARY_NAME
        if build.exists():
            found.append(str(build))
            break
    system = ctypes.util.find_library("korrin")
    if system:
        found.append(system)
    return found


def _declare(lib: ctypes.CDLL) -> None:
    size_p = ctypes.POINTER(ctypes.c_size_t)
    runner_p = ctypes.c_void_p
    declarations = {
        "korrin_runner_create": (ctypes.c_int,
                                 [ctypes.c_char_p, ctypes.c_size_t,
                                  ctypes.POINTER(ctypes.c_void_p)]),
        "korrin_runner_free": (None, [runner_p]),
        "korrin_runner_run": (ctypes.c_int,
                              [runner_p, ctypes.c_int,
                               ctypes.c_char_p, ctypes.c_size_t,
                               ctypes.c_char_p, ctypes.c_size_t,
                               ctypes.c_char_p, ctypes.c_size_t]),
        "korrin_runner_output": (ctypes.c_void_p, [runner_p, size_p]),
        "korrin_runner_logs": (ctypes.c_void_p, [runner_p, size_p]),
        "korrin_runner_error": (ctypes.c_void_p, [runner_p, size_p]),
        "korrin_runner_exit_code": (ctypes.c_int, [runner_p]),
        "korrin_runner_error_line": (ctypes.c_int, [runner_p]),
        "korrin_status_text": (ctypes.c_char_p, [ctypes.c_int]),
        "korrin_version": (ctypes.c_char_p, []),
    }
    for name, (restype, argtypes) in declarations.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes


def library() -> ctypes.CDLL:
    """The loaded libkorrin, loaded on first use."""
    global _loaded
    with _lock:
        if _loaded is not None:
            return _loaded
        tried = []
        for path in _candidates():
            try:
                lib = ctypes.CDLL(path)
                _declare(lib)
            except (OSError, AttributeError) as error:
                tried.append(f"{path}: {error}")
                continue
            _loaded = lib
            return lib
        where = "; ".join(tried) or "no candidate found"
        raise OSError(
            f"libkorrin with the runner API not found ({where}); build it with "
            f"`make` or set {ENVIRONMENT_VARIABLE} to the path of {LIBRARY_NAME}")
