import hashlib

import pytest


def seed_conf(label: str) -> str:
    """A fixed seed of its own for each label, so a run's documents are repeatable."""
    digest = hashlib.sha512(label.encode()).hexdigest()
    return f"rngseed=hex:{digest}"


def program(*lines: str) -> str:
    return "\n".join(lines) + "\n"


KEYPAIR = program("rule check version 1.0.0", "Scenario 'ecdh': create a key pair",
                  "Given I am '{name}'", "When I create the keypair", "Then print my 'keypair'")
PUBLIC_KEY = program("rule check version 1.0.0", "Scenario 'ecdh': publish the public key",
                     "Given I am '{name}'", "Given I have my 'keypair'",
                     "Then print my 'public key' from 'keypair'")
ENCRYPT = program("rule check version 1.0.0", "Scenario 'ecdh': encrypt",
                  "Given I am '{sender}'", "Given I have my 'keypair'",
                  "Given I have a 'public key' from '{recipient}'",
                  "Given I have a 'string' named 'message'",
                  "When I encrypt the secret message of 'message' for '{recipient}'",
                  "Then print my 'secret message'")
DECRYPT = program("rule check version 1.0.0", "Scenario 'ecdh': decrypt",
                  "Given I am '{reader}'", "Given I have my 'keypair'",
                  "Given I have a 'public key' from '{sender}'",
                  "Given I have a 'secret message' from '{sender}'",
                  "When I decrypt the text of 'secret message' from '{sender}'",
                  "Then print the 'text' as 'string'")
SIGN = program("rule check version 1.0.0", "Scenario 'ecdh': sign",
               "Given I am '{name}'", "Given I have my 'keypair'",
               "Given I have a 'string' named 'message'",
               "When I create the signature of 'message'",
               "Then print the 'signature'")
VERIFY = program("rule check version 1.0.0", "Scenario 'ecdh': verify",
                 "Given I have a 'public key' from '{name}'",
                 "Given I have a 'signature'", "Given I have a 'string' named 'message'",
                 "When I verify the 'message' has a signature in 'signature' by '{name}'",
                 "Then print the 'message'")


@pytest.fixture
def seeded():
    return seed_conf
