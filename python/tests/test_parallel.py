"""Runners on many threads give what the same runs give one after another."""

import threading
from concurrent.futures import ThreadPoolExecutor

import korrin

from conftest import KEYPAIR, SIGN, seed_conf


def run_pair(index):
    name = f"Signer{index}"
    with korrin.Runner(seed_conf(name)) as runner:
        keypair = runner.korscript(KEYPAIR.format(name=name)).result
        signed = runner.korscript(SIGN.format(name=name), keys=keypair,
                                  data={"message": f"message {index}"})
    return keypair, signed.output


def test_threads_match_the_serial_runs():
    serial = [run_pair(index) for index in range(16)]
    with ThreadPoolExecutor(max_workers=8) as pool:
        parallel = list(pool.map(run_pair, range(16)))
    assert parallel == serial


def test_module_functions_keep_a_runner_per_thread():
    seen = {}

    def work(index):
        result = korrin.lua("print(1)")
        seen[threading.get_ident()] = korrin._runner_for(None)
        return result.result

    with ThreadPoolExecutor(max_workers=4) as pool:
        assert set(pool.map(work, range(32))) == {"1\n"}
    assert len(set(map(id, seen.values()))) == len(seen)
