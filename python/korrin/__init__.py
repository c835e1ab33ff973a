"""korrin: a small, isolated virtual machine for cryptographic transactions.

Run a Korscript program or a Lua script with optional KEYS and DATA:

    >>> import korrin
    >>> korrin.korscript("Given nothing\\nWhen I create the random 'r'\\nThen print 'r'")

`korscript` and `lua` keep one warm runner per thread and configuration;
`Runner` gives a runner of your own, and `korrin.batch.map` runs many jobs
on a thread pool or a Dask cluster.
"""

from __future__ import annotations

import threading
from typing import Optional

from ._library import library
from ._runner import Document, KorrinError, Result, Runner, Text

__all__ = ["korscript", "lua", "Runner", "Result", "KorrinError", "version", "batch"]

_local = threading.local()


def _runner_for(conf: Optional[Text]) -> Runner:
    runners = getattr(_local, "runners", None)
    if runners is None:
        runners = _local.runners = {}
    key = conf.encode("utf-8") if isinstance(conf, str) else (conf or b"")
    runner = runners.get(key)
    if runner is None:
        runner = runners[key] = Runner(conf)
    return runner


def korscript(program: Text, *, keys: Document = None, data: Document = None,
              conf: Optional[Text] = None) -> Result:
    """Runs a Korscript program and returns its Result.

    Args:
        program: the program, as str or bytes.
        keys, data: the KEYS and DATA documents: str, bytes, or a dict or list
            that is sent as JSON.
        conf: the configuration string, e.g. "rngseed=hex:…".
    Raises:
        KorrinError: a statement failed, the program did not parse, or a limit
            was reached.
    """
    return _runner_for(conf).korscript(program, keys=keys, data=data)


def lua(script: Text, *, keys: Document = None, data: Document = None,
        conf: Optional[Text] = None) -> Result:
    """Runs a Lua script and returns its Result; arguments as for korscript()."""
    return _runner_for(conf).lua(script, keys=keys, data=data)


def version() -> str:
    """The version of the loaded libkorrin."""
    return library().korrin_version().decode("ascii")


from . import batch  # noqa: E402  (batch uses the names above)
