#!/usr/bin/python3
"""Runs per second from Python: a warm runner on 1 and N threads, a fresh
`korrin` process per run, and batches on a local Dask cluster.

Usage: bench/python_runs.py [path/to/korrin] [--runs N]
The library is found as the package finds it (KORRIN_LIBRARY, out/build).
"""

from __future__ import annotations

import argparse
import os
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python"))
os.environ["PYTHONPATH"] = str(Path(__file__).resolve().parents[1] / "python")

import korrin  # noqa: E402
import korrin.batch  # noqa: E402

KEYPAIR = ("Scenario 'ecdh': a key pair\nGiven I am 'Alice'\nWhen I create the keypair\n"
           "Then print my 'keypair'\n")


def rate(count: int, seconds: float) -> str:
    return f"{count / seconds:9.0f} runs/s"


def warm(threads: int, runs: int) -> float:
    def work(_):
        with korrin.Runner() as runner:
            for _ in range(runs):
                runner.korscript(KEYPAIR)

    started = time.perf_counter()
    with ThreadPoolExecutor(max_workers=threads) as pool:
        list(pool.map(work, range(threads)))
    return time.perf_counter() - started


def processes(command: str, runs: int) -> float:
    started = time.perf_counter()
    for _ in range(runs):
        subprocess.run([command, "-z", "-c", "debug=0", "-"], input=KEYPAIR.encode(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - started


def cluster(workers: int, runs: int) -> float:
    import distributed

    jobs = [{"script": KEYPAIR}] * runs
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1,
                                  dashboard_address=None) as local, \
            distributed.Client(local) as client:
        korrin.batch.map(jobs[:workers * 4], client=client)  # warm the workers' runners
        started = time.perf_counter()
        korrin.batch.map(jobs, client=client)
        return time.perf_counter() - started


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("korrin", nargs="?", default="out/build/korrin")
    parser.add_argument("--runs", type=int, default=2000)
    arguments = parser.parse_args()
    runs, cores = arguments.runs, os.cpu_count() or 1
    korrin.korscript(KEYPAIR)
    print(f"key-pair program, {runs} runs per thread")
    for threads in sorted({1, 2, 4, cores}):
        print(f"  warm runner, {threads:2d} threads: {rate(runs * threads, warm(threads, runs))}")
    few = max(runs // 10, 20)
    print(f"  subprocess.run of korrin:   {rate(few, processes(arguments.korrin, few))}")
    for workers in (1, 2, 4):
        print(f"  Dask LocalCluster, {workers} workers: "
              f"{rate(runs, cluster(workers, runs))}")


if __name__ == "__main__":
    main()
