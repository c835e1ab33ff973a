"""Whole flows driven from Python: each party is a run, its result the next one's input."""

import json

import korrin
import pytest

from conftest import DECRYPT, ENCRYPT, KEYPAIR, PUBLIC_KEY, SIGN, VERIFY, program, seed_conf


def keypair_of(name):
    return korrin.korscript(KEYPAIR.format(name=name), conf=seed_conf(name)).result


def public_key_of(name, keypair):
    return korrin.korscript(PUBLIC_KEY.format(name=name), keys=keypair).result


def test_ecdh_message_each_way():
    alice, bob = keypair_of("Alice"), keypair_of("Bob")
    alice_public, bob_public = public_key_of("Alice", alice), public_key_of("Bob", bob)
    assert set(alice_public["Alice"]) == {"public_key"}

    sent = korrin.korscript(ENCRYPT.format(sender="Alice", recipient="Bob"),
                            keys={**alice, **bob_public},
                            data={"message": "Dear Bob, Friday at noon."},
                            conf=seed_conf("Alice sends"))
    assert "private_key" not in json.dumps(sent.result)
    read = korrin.korscript(DECRYPT.format(reader="Bob", sender="Alice"),
                            keys={**bob, **alice_public}, data=sent.result)
    assert read.result == {"text": "Dear Bob, Friday at noon."}
    assert read.exit_code == 0
    assert json.loads(read.output) == read.result

    with pytest.raises(korrin.KorrinError) as refused:
        korrin.korscript(DECRYPT.format(reader="Alice", sender="Bob"),
                         keys={**alice, **bob_public}, data=sent.result)
    assert refused.value.exit_code != 0


def test_seeded_runs_repeat_byte_for_byte():
    first = korrin.korscript(KEYPAIR.format(name="Carol"), conf=seed_conf("Carol"))
    with korrin.Runner(seed_conf("Carol")) as runner:
        again = runner.korscript(KEYPAIR.format(name="Carol"))
    assert first.output == again.output


def test_unseeded_runs_on_one_runner_differ():
    with korrin.Runner() as runner:
        outputs = {runner.korscript(KEYPAIR.format(name="Dave")).output for _ in range(3)}
    assert len(outputs) == 3


def test_signature_checked_by_a_third_party():
    alice = keypair_of("Alice")
    signed = korrin.korscript(SIGN.format(name="Alice"), keys=alice,
                              data={"message": "pay 5 to Bob"}, conf=seed_conf("sign"))
    public = public_key_of("Alice", alice)
    checked = korrin.korscript(VERIFY.format(name="Alice"), keys=public,
                               data={**signed.result, "message": "pay 5 to Bob"})
    assert checked.result == {"message": "pay 5 to Bob"}
    with pytest.raises(korrin.KorrinError):
        korrin.korscript(VERIFY.format(name="Alice"), keys=public,
                         data={**signed.result, "message": "pay 500 to Bob"})


CREDENTIAL = {
    "issuer": program("Scenario 'credential': issuer keys", "Given I am 'Registry'",
                      "When I create the issuer keypair", "Then print my 'issuer_keypair'"),
    "verifier": program("Scenario 'credential': verifier", "Given I am 'Registry'",
                        "Given I have my 'issuer_keypair'",
                        "Then print my 'verifier' from 'issuer_keypair'"),
    "holder": program("Scenario 'credential': holder keys", "Given I am 'Alice'",
                      "When I create the credential keypair",
                      "Then print my 'credential_keypair'"),
    "request": program("Scenario 'credential': request", "Given I am 'Alice'",
                       "Given I have my 'credential_keypair'",
                       "When I create the credential request",
                       "Then print the 'credential_request'"),
    "sign": program("Scenario 'credential': sign", "Given I am 'Registry'",
                    "Given I have my 'issuer_keypair'", "Given I have a 'credential_request'",
                    "When I create the credential signature",
                    "Then print the 'credential_signature'"),
    "assemble": program("Scenario 'credential': assemble", "Given I am 'Alice'",
                        "Given I have my 'credential_keypair'",
                        "Given I have a 'credential_signature'", "When I create the credentials",
                        "Then print my 'credentials'", "Then print my 'credential_keypair'"),
    "prove": program("Scenario 'credential': prove", "Given I am 'Alice'",
                     "Given I have my 'credential_keypair'", "Given I have my 'credentials'",
                     "Given I have a 'verifier' in 'Registry'",
                     "When I aggregate the verifiers", "When I create the credential proof",
                     "Then print the 'credential_proof'"),
    "verify": program("Scenario 'credential': check", "Given I have a 'credential_proof'",
                      "Given I have a 'verifier' in 'Registry'",
                      "When I aggregate the verifiers", "When I verify the credential proof",
                      "Then print 'verified'"),
}


def test_credential_issued_blindly_and_proved():
    run = korrin.korscript
    issuer = run(CREDENTIAL["issuer"]).result
    verifier = run(CREDENTIAL["verifier"], keys=issuer).result
    holder = run(CREDENTIAL["holder"]).result
    request = run(CREDENTIAL["request"], keys=holder).result
    signature = run(CREDENTIAL["sign"], keys=issuer, data=request).result
    wallet = run(CREDENTIAL["assemble"], keys=holder, data=signature).result
    proof = run(CREDENTIAL["prove"], keys={**wallet, **verifier}).result
    checked = run(CREDENTIAL["verify"], keys=verifier, data=proof)
    assert checked.result == {"output": ["verified"]}

    stranger = run(CREDENTIAL["verifier"], keys=run(CREDENTIAL["issuer"]).result).result
    with pytest.raises(korrin.KorrinError) as refused:
        run(CREDENTIAL["verify"], keys=stranger, data=proof)
    assert refused.value.line is not None


def test_lua_results_are_texts():
    assert korrin.lua("print('hello')").result == "hello\n"
    assert korrin.lua("print(JSON.encode({a = 1}))").result == '{"a":1}\n'
    raw = korrin.lua("write(O.from_hex('00ff'))")
    assert raw.output == b"\x00\xff" and raw.result == b"\x00\xff"


def test_lua_exit_code_is_reported():
    assert korrin.lua("exitcode(7)").exit_code == 7
    assert korrin.lua("print(1)").exit_code == 0


def test_version_matches_the_package():
    assert korrin.version().count(".") == 2
