#!/usr/bin/python3
"""A petition signed by many holders of a credential, checked on a Dask cluster.

The Registry issues every signer a credential blindly; each signer signs the
petition 'more trees in the park' anonymously. The checking of the
signatures, the costly part, is spread over the workers of a local Dask
cluster as a batch of korrin runs. A clerk then adds the accepted signatures
to the petition (each addition builds on the one before, so it runs in
order), Olivia tallies, and anyone counts. The same checks are then done
again one after another here, and both must agree with the count.

Some signatures are bad on purpose: one signer signs twice (the same
nullifier) and some signatures are changed in transit (their proofs fail).

Usage: examples/python/petition_tally.py [--signers N] [--workers W]
Run it from the top of the source tree after `make` (it finds the library in
out/build), or with the korrin package installed.
"""

from __future__ import annotations

import argparse
import copy
import os
import sys
import time
from pathlib import Path

# The checkout's package, for this process and the cluster's worker processes.
PACKAGE_DIR = str(Path(__file__).resolve().parents[2] / "python")
sys.path.insert(0, PACKAGE_DIR)
os.environ["PYTHONPATH"] = os.pathsep.join(
    [PACKAGE_DIR] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p])

import korrin  # noqa: E402
import korrin.batch  # noqa: E402

PETITION = "more trees in the park"
HEADER = "rule check version 1.0.0\nScenario 'credential': credentials\n"


def program(*lines: str, petition: bool = False) -> str:
    head = HEADER + ("Scenario 'petition': the petition\n" if petition else "")
    return head + "\n".join(lines) + "\n"


ISSUER = program("Given I am 'Registry'", "When I create the issuer keypair",
                 "Then print my 'issuer_keypair'")
VERIFIER = program("Given I am 'Registry'", "Given I have my 'issuer_keypair'",
                   "Then print my 'verifier' from 'issuer_keypair'")
HOLDER_KEYS = program("Given I am '{name}'", "When I create the credential keypair",
                      "Then print my 'credential_keypair'")
REQUEST = program("Given I am '{name}'", "Given I have my 'credential_keypair'",
                  "When I create the credential request", "Then print the 'credential_request'")
ISSUE = program("Given I am 'Registry'", "Given I have my 'issuer_keypair'",
                "Given I have a 'credential_request'", "When I create the credential signature",
                "Then print the 'credential_signature'")
ASSEMBLE = program("Given I am '{name}'", "Given I have my 'credential_keypair'",
                   "Given I have a 'credential_signature'", "When I create the credentials",
                   "Then print my 'credentials'", "Then print my 'credential_keypair'")
SIGN = program("Given I am '{name}'", "Given I have my 'credential_keypair'",
               "Given I have my 'credentials'", "Given I have a 'verifier' in 'Registry'",
               "When I aggregate the verifiers",
               f"When I create the petition signature '{PETITION}'",
               "Then print the 'petition_signature'", petition=True)
CREATE = program("Given I am 'Olivia'", "Given I have my 'credential_keypair'",
                 f"When I create the petition '{PETITION}'", "Then print the 'petition'",
                 petition=True)
CHECK = program("Given I have a 'petition'", "Given I have a 'petition_signature'",
                "Given I have a 'verifier' in 'Registry'", "When I aggregate the verifiers",
                "When I verify the signature proof is correct",
                "When the petition signature is just one more", "Then print 'accepted'",
                petition=True)
ADD = program("Given I have a 'petition'", "Given I have a 'petition_signature'",
              "Given I have a 'verifier' in 'Registry'", "When I aggregate the verifiers",
              "When I verify the signature proof is correct",
              "When the petition signature is not a duplicate",
              "When the petition signature is just one more",
              "When add the signature to the petition", "Then print the 'petition'",
              petition=True)
TALLY = program("Given I am 'Olivia'", "Given I have a 'petition'",
                "Given I have my 'credential_keypair'", "When I create a petition tally",
                "Then print the 'petition_tally'", petition=True)
COUNT = program("Given I have a 'petition'", "Given I have a 'petition_tally'",
                "When I count the petition results", "Then print the 'petition_results'",
                petition=True)


def outputs(outcomes: list) -> list:
    """The decoded results of a batch in which every job had to succeed."""
    failed = [item for item in outcomes if isinstance(item, korrin.KorrinError)]
    if failed:
        raise failed[0]
    return [item.result for item in outcomes]


def stage(client, jobs: list) -> list:
    return outputs(korrin.batch.map(jobs, client=client))


def credentials_for(client, names: list[str], issuer: dict) -> list[dict]:
    keys = stage(client, [{"script": HOLDER_KEYS.format(name=n)} for n in names])
    requests = stage(client, [{"script": REQUEST.format(name=n), "keys": k}
                              for n, k in zip(names, keys)])
    signatures = stage(client, [{"script": ISSUE, "keys": issuer, "data": r}
                                for r in requests])
    return stage(client, [{"script": ASSEMBLE.format(name=n), "keys": k, "data": s}
                          for n, k, s in zip(names, keys, signatures)])


def tamper(signature: dict) -> dict:
    """A signature changed in transit: two of its proof's responses swapped."""
    changed = copy.deepcopy(signature)
    proof = changed["petition_signature"]["proof"]
    first, second = sorted(key for key, value in proof.items() if isinstance(value, str))[:2]
    proof[first], proof[second] = proof[second], proof[first]
    return changed


# The clerk keeps the petition and the Registry's verifier among its keys; only the
# signature comes as data.
def check_jobs(petition: dict, signatures: list[dict], verifier: dict) -> list[dict]:
    return [{"script": CHECK, "keys": {**petition, **verifier}, "data": signature}
            for signature in signatures]


def add_in_order(petition: dict, accepted: list[dict], verifier: dict) -> tuple[dict, int]:
    """The clerk's additions; a duplicate nullifier is refused and skipped."""
    added = 0
    with korrin.Runner() as clerk:
        for signature in accepted:
            try:
                petition = clerk.korscript(ADD, keys={**petition, **verifier},
                                           data=signature).result
                added += 1
            except korrin.KorrinError:
                pass
    return petition, added


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--signers", type=int, default=2000)
    parser.add_argument("--workers", type=int, default=4)
    arguments = parser.parse_args()
    import distributed

    started = time.monotonic()
    with distributed.LocalCluster(n_workers=arguments.workers, threads_per_worker=1,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        issuer = korrin.korscript(ISSUER).result
        verifier = korrin.korscript(VERIFIER, keys=issuer).result
        olivia = korrin.korscript(HOLDER_KEYS.format(name="Olivia")).result
        petition = korrin.korscript(CREATE, keys=olivia).result

        names = [f"Signer{index}" for index in range(arguments.signers)]
        wallets = credentials_for(client, names, issuer)
        signatures = stage(client, [{"script": SIGN.format(name=n), "keys": {**w, **verifier}}
                                    for n, w in zip(names, wallets)])
        twice = stage(client, [{"script": SIGN.format(name=names[0]),
                                "keys": {**wallets[0], **verifier}}])
        bad = [tamper(s) for s in signatures[1:4]]
        submitted = signatures + twice + bad

        checked = korrin.batch.map(check_jobs(petition, submitted, verifier), client=client)
    accepted = [s for s, outcome in zip(submitted, checked) if isinstance(outcome, korrin.Result)]
    petition, added = add_in_order(petition, accepted, verifier)
    tally = korrin.korscript(TALLY, keys=olivia, data=petition).result
    # The tally holds only under the owner's key: whoever counts keeps the petition,
    # whose owner it trusts, among its keys.
    counted = korrin.korscript(COUNT, keys=petition, data=tally).result
    results = counted["petition_results"]

    serial = korrin.batch.map(check_jobs(korrin.korscript(CREATE, keys=olivia).result,
                                         submitted, verifier), threads=1)
    serially_accepted = sum(isinstance(outcome, korrin.Result) for outcome in serial)
    elapsed = time.monotonic() - started
    print(f"{len(submitted)} signatures checked on {arguments.workers} workers: "
          f"{len(accepted)} with a valid proof, {added} added, petition_results {results}; "
          f"{serially_accepted} valid when checked one by one ({elapsed:.1f} s)")
    expected = arguments.signers
    if not (results == added == expected and serially_accepted == len(accepted)):
        print(f"MISMATCH: expected {expected} signatures counted", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
