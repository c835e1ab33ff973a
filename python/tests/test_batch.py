"""Batches on a pool of threads and on a Dask cluster give the serial results in order."""

import korrin
import korrin.batch
import pytest

from conftest import KEYPAIR, program, seed_conf

FAILING = program("Given nothing", "When I rename 'missing' to 'other'", "Then print data")


def jobs():
    batch = [{"script": KEYPAIR.format(name=f"P{index}"), "conf": seed_conf(f"P{index}")}
             for index in range(12)]
    batch.insert(5, {"script": FAILING})
    batch.append({"script": "print(6 * 7)", "kind": "lua"})
    return batch


def serial(batch):
    outcomes = []
    for job in batch:
        run = korrin.lua if job.get("kind") == "lua" else korrin.korscript
        try:
            outcomes.append(run(job["script"], conf=job.get("conf")).output)
        except korrin.KorrinError as error:
            outcomes.append(("failed", error.line))
    return outcomes


def comparable(outcomes):
    return [("failed", item.line) if isinstance(item, korrin.KorrinError) else item.output
            for item in outcomes]


def test_thread_batch_matches_serial():
    batch = jobs()
    assert comparable(korrin.batch.map(batch, threads=4)) == serial(batch)


@pytest.mark.parametrize("job, error", [
    ({"data": "{}"}, ValueError),
    ({"script": "print(1)", "kind": "python"}, ValueError),
    ({"script": "print(1)", "extra": 1}, ValueError),
    ("print(1)", TypeError),
])
def test_malformed_jobs_are_refused_before_anything_runs(job, error):
    with pytest.raises(error):
        korrin.batch.map([job])


def test_cluster_batch_matches_serial():
    distributed = pytest.importorskip("distributed")
    batch = jobs()
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                                  dashboard_address=None) as cluster:
        with distributed.Client(cluster) as client:
            outcomes = korrin.batch.map(batch, client=client)
    assert comparable(outcomes) == serial(batch)
    failed = outcomes[5]
    assert isinstance(failed, korrin.KorrinError) and failed.line == 2
