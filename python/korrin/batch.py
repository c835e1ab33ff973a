"""Many runs at once: on a pool of threads here, or as tasks on a Dask cluster.

A job is a dict with the key "script" and optionally "keys", "data", "conf"
and "kind" ("korscript", the default, or "lua"). `map` returns one entry per
job, in the jobs' order: the job's Result, or the KorrinError it raised (a
failed job does not stop the batch).

Each thread, here or on a Dask worker, keeps warm runners (one per
configuration) and reuses them for every job it takes.
"""

from __future__ import annotations

import os
from concurrent.futures import ThreadPoolExecutor
from typing import Any, Iterable, Mapping, Optional, Union

from ._runner import KorrinError, Result

KINDS = ("korscript", "lua")
Outcome = Union[Result, KorrinError]


def _check_job(job: Any, index: int) -> Mapping[str, Any]:
    if not isinstance(job, Mapping):
        raise TypeError(f"job {index} must be a dict, not {type(job).__name__}")
    if "script" not in job:
        raise ValueError(f"job {index} has no 'script'")
    unknown = set(job) - {"script", "keys", "data", "conf", "kind"}
    if unknown:
        raise ValueError(f"job {index} has unknown keys: {', '.join(sorted(unknown))}")
    kind = job.get("kind", "korscript")
    if kind not in KINDS:
        raise ValueError(f"job {index}: kind must be 'korscript' or 'lua', not {kind!r}")
    return job


def run_job(job: Mapping[str, Any]) -> Outcome:
    """Runs one job on this thread's warm runner; a failure is returned, not raised."""
    import korrin  # on a Dask worker this is the worker's own copy of the package

    run = korrin.lua if job.get("kind", "korscript") == "lua" else korrin.korscript
    try:
        return run(job["script"], keys=job.get("keys"), data=job.get("data"),
                   conf=job.get("conf"))
    except KorrinError as error:
        return error


def map(jobs: Iterable[Mapping[str, Any]], client: Optional[Any] = None, *,
        threads: Optional[int] = None) -> list[Outcome]:
    """Runs every job and returns their outcomes in order.

    Args:
        jobs: the jobs (dicts, see the module's help).
        client: a `distributed.Client`; when given, every job is a task on its
            cluster. Without it the jobs run on a local pool of threads.
        threads: the size of the local pool (default: the number of CPUs).
    """
    checked = [_check_job(job, index) for index, job in enumerate(jobs)]
    if not checked:
        return []
    if client is not None:
        futures = client.map(run_job, checked, pure=False)
        return client.gather(futures)
    with ThreadPoolExecutor(max_workers=threads or os.cpu_count() or 1) as pool:
        return list(pool.map(run_job, checked))
