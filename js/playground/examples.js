// The playground's examples: each fills the editor, DATA, KEYS and the configuration.
// The documents in DATA and KEYS were printed by the earlier steps of the example flows
// in examples/ (one seeded run of each).
export const examples = [
    {
        "id": "ecdh",
        "title": "ECDH: Bob decrypts a message from Alice",
        "language": "korscript",
        "program": "rule check version 1.0.0\nrule set trust keys\nScenario 'ecdh': Bob decrypts the message from Alice\nGiven I am 'Bob'\nGiven I have my 'keypair'\nGiven I have a 'public key' from 'Alice'\nGiven I have a 'secret message' from 'Alice'\nWhen I decrypt the text of 'secret message' from 'Alice'\nThen print the 'text' as 'string'",
        "keys": "{\n  \"Bob\": {\n    \"keypair\": {\n      \"private_key\": \"BVQcplH6hV5Vyiqv4uFjpgcGX2zzXcAu8iqEyKptMwY=\",\n      \"public_key\": \"BI9Wn7kJ8rjthZWa7V5OIrmvEqX1lHKqyqexYi4xPaXGAQz5Oqo9pA52tZsQAxDscq8H3odwnekDfA7SL2hRCF0=\"\n    }\n  },\n  \"Alice\": {\n    \"public_key\": \"BIihMmLY61I2orRis1nsTF4ch8kE7P2nd5zExAgOneA6LMLIwUm7UpvEVBQ592TkMSq9Z31obeFbAqvnGTk+5eI=\"\n  }\n}",
        "data": "{\n  \"Alice\": {\n    \"secret_message\": {\n      \"checksum\": \"2uCDfnINxGe/4187BNMufQ==\",\n      \"header\": \"a29ycmluIGVjZGggZnJvbSA1OkFsaWNlIHRvIDM6Qm9i\",\n      \"iv\": \"insTMLPR6g5O+OXpIh3oYGLR0sihBKzfBdvCOAXejP0=\",\n      \"text\": \"ea7KSrkx0QTqDW90MIk9DUZYKl2b83yoGCoBvowImxDiUSeEaof7lIGHLl8sBg==\"\n    }\n  }\n}"
    },
    {
        "id": "signed-table",
        "title": "Signed table: Carol checks the contract Alice signed",
        "language": "korscript",
        "program": "rule check version 1.0.0\nrule set trust keys\nScenario 'ecdh': Carol checks the contract signed by Alice\nGiven I have a 'public key' from 'Alice'\nGiven I have a 'string dictionary' named 'contract'\nGiven I have a 'signature'\nWhen I verify the 'contract' has a signature in 'signature' by 'Alice'\nThen print the 'contract'",
        "keys": "{\n  \"Alice\": {\n    \"public_key\": \"BC1y/21/TUhPtcEDcsAnOE2tKkKd4vnld3ktNwFUefXQPgBpE5AKtbGSsfCMcELYN62cgjPxO/4MVBgtlaXU3eo=\"\n  }\n}",
        "data": "{\n  \"contract\": {\n    \"buyer\": \"Bob\",\n    \"item\": \"bicycle, blue\",\n    \"price\": 120,\n    \"seller\": \"Alice\"\n  },\n  \"signature\": {\n    \"r\": \"PokAZZbfmBJU/1EMOKTD3+E7sShk6pqoWVCUwBHFZiA=\",\n    \"s\": \"EZJZ5W0Bp0WsUtKkEN6bH+VPl+r8XgEP7E+7oVCBLlc=\"\n  }\n}"
    },
    {
        "id": "credential",
        "title": "Credential: the Gatekeeper checks Alice's proof",
        "language": "korscript",
        "program": "rule check version 1.0.0\nScenario 'credential': the Gatekeeper checks Alice's proof\nGiven I have a 'credential_proof'\nGiven I have a 'verifier' in 'Registry'\nWhen I aggregate the verifiers\nWhen I verify the credential proof\nThen print 'verified'",
        "keys": "{\n  \"Registry\": {\n    \"verifier\": {\n      \"alpha\": \"TPizkJAZPXrKsyREWRKADoLGwbLEw9FG0+59DvSH6/T3Rzo7ZkGWxMHukYLcOFH9Qo0N4tauVECLX54axwgeZv8bJRdKFAegxbKZZStT0qg5kp989jAkTfFxnKhZBvPEUlex57MNbkuWbN4vcYNzIYcmSideUyvJNFiqy4RNLkbwFyBeLmBuyrRM62+GAPH4N1Ykx+zFdv5RxRT00OBcT3RHbo0RtkmbP1bhwg4ckqVQPkCNx6BH2Pwtu8tFO1rO\",\n      \"beta\": \"LrbR7xqMqLjcaazFQwxN70MAqe9vSPQO8734psYos0MlvESBdPEPdQe8vvxmO1s2T+B5JHejuzbNRQvdmJRUZfhcOyMLZmBYxFM5sFWmVlybK+9NIPQuPUGsnyBfU9Q7VIIJ+rTtwqmFfCXhWuX0K+QtrHjZ8EADLO6GtPKicrCzohI+XJnkVA/h9xUXqO0VMLS5lPXYgaQCQep9yenhW7CE5F4Hi8vVW9lm8uU+LQzELikqh0RDi7gf6GREkXSX\"\n    }\n  }\n}",
        "data": "{\n  \"credential_proof\": {\n    \"kappa\": \"VGkx4oekJJJ5OTCP3ePJmMH9VxqXZfIgCtYhkoFaV+A4D2W0ZdIg0pNNwk8yYGAsTXn6J4yMpk23wFi6hfE3Ww6d8Gz5JkZcz5odywJ8Zer2HVUQ2qamoGNwH4ByzjpvIETtOis8GkN26rnvQFt2FePqZCLZXtM5qTfWwzYF5XRMNcaHulgLG6W0GI80r8d7Mh1FumnOYjbTPzgd5Ki1hHPgCTIf7Plzg+1nA98M8YR1RsvgVZqUQ9zn9txtBTFz\",\n    \"nu\": \"AiyfHu1LxLQf9PoBauxUVKzdCvN1xHdnn034J61BJp86b5rzVeI3tI8IhaNq6M6fRg==\",\n    \"pi_v\": {\n      \"c\": \"e7KhTWxV7BWtqBST7v9ihxC6EBDop+5Mk5jFhBqfuGw=\",\n      \"rm\": \"nIqgeXKfQLVTZC7A/fsS6DQHuwP8El9i5E1RpLnknR4=\",\n      \"rr\": \"o+eq3MjtP0o+6uOkIedqtOGg1iZbj7m2b+2QmYK9tXo=\",\n      \"version\": 2\n    },\n    \"sigma_prime\": {\n      \"h_prime\": \"A0FhAXULSEhvkFjCJjzgpeC9vHAZj87ILwKFzKWjNHiN5xZ3lrS0lgRCiI4ZoOF2sg==\",\n      \"s_prime\": \"Ax7lsD15AEmAGJ95s3xeTWkkNx+ptLAIVQT2WY7aVL/GHv3EbpmSlfO+kwXjmeNoAQ==\"\n    }\n  }\n}"
    },
    {
        "id": "petition",
        "title": "Petition: anyone counts the signatures",
        "language": "korscript",
        "program": "rule check version 1.0.0\nScenario 'credential': anyone\nScenario 'petition': anyone counts\nGiven I have a 'petition'\nGiven I have a 'petition_tally'\nWhen I count the petition results\nThen print the 'petition_results'",
        "keys": "{\n  \"petition\": {\n    \"list\": [\n      \"Ai2XSnHk90xAkj8tYWmuxPib+3qCQSsTpU7M1zulXUBW582cDDhYpQDzyKQoAM3Gaw==\",\n      \"AgIOhSCc/iKy5+y72q/bo8di0MPMdJXqSxLl5BW+/kX7vQlA6s++3xoYa4rq200uUQ==\",\n      \"AlITTLZlQz+4hEfgGAjQi98nHHAVmJNr/Dr4RlEbyLcsfM3ISAwnUUID2k+isr277g==\"\n    ],\n    \"owner\": \"AxPxDw/ieDVmh2JbJYO5tC9zRB7kIRLKivQ9ltxKVGYXJuxxonV2KCozYdBlbb2oxw==\",\n    \"scores\": {\n      \"neg\": {\n        \"left\": \"Ai2QpWCkS1TtfbuCliMR09E4DgyTSOVji3aNDNySv8OHXapU9Kk2BMcmRZ7CCUjLhA==\",\n        \"right\": \"Ax+R4oMYniWBAsMPy91VVbF5wKKs9m61PRMl1QNjWsmFlaJQpSUjQhbM7eYTWf7LSA==\"\n      },\n      \"pos\": {\n        \"left\": \"Ay2QpWCkS1TtfbuCliMR09E4DgyTSOVji3aNDNySv8OHXapU9Kk2BMcmRZ7CCUjLhA==\",\n        \"right\": \"Ak+CyI960CTXu28xLBfPMfvUo5nyzaUkDD5hXdaFVbjIlIDqQ47kkDkVYZWXiLjhRA==\"\n      }\n    },\n    \"uid\": \"bW9yZV90cmVlc19pbl90aGVfcGFyaw==\"\n  }\n}",
        "data": "{\n  \"petition_tally\": {\n    \"c\": \"CO9FhNHIdn2SAOCIdftqandPhFtGlbIpCYZ6TVNSWXc=\",\n    \"dec\": {\n      \"neg\": \"Ah+R4oMYniWBAsMPy91VVbF5wKKs9m61PRMl1QNjWsmFlaJQpSUjQhbM7eYTWf7LSA==\",\n      \"pos\": \"Ax+R4oMYniWBAsMPy91VVbF5wKKs9m61PRMl1QNjWsmFlaJQpSUjQhbM7eYTWf7LSA==\"\n    },\n    \"rx\": \"UbUB8JLEI+cgIslWRMnTvuUfw7yqW0pilVfSb6Ya+ho=\",\n    \"uid\": \"bW9yZV90cmVlc19pbl90aGVfcGFyaw==\",\n    \"version\": 2\n  }\n}"
    },
    {
        "id": "shares",
        "title": "Shares: a dealer splits a secret, any three of five recover it",
        "language": "korscript",
        "program": "rule check version 1.0.0\nScenario 'secshare': the dealer splits the secret\nGiven I have a 'string' named 'secret'\nWhen I create the secret shares of 'secret' with '5' quorum '3'\nThen print the 'secret shares'",
        "keys": "",
        "data": "{\n  \"secret\": \"The vault code is 4711.\"\n}"
    },
    {
        "id": "dp3t",
        "title": "DP-3T: a phone renews its day key and makes today's ephemeral ids",
        "language": "korscript",
        "program": "rule check version 1.0.0\nScenario 'dp3t': a new day\nGiven I have a 'base64' named 'secret day key'\nGiven I have a 'string' named 'broadcast key'\nGiven I have a 'number' named 'epoch'\nWhen I renew the secret day key to a new day\nAnd I create the ephemeral ids for today\nThen print the 'ephemeral ids'\nAnd print the 'secret day key'",
        "keys": "",
        "data": "{\n  \"secret_day_key\": \"Lt3EMzsaiNBEA5irhINQPdWDO7XCGjTfdKkh96rODDY=\",\n  \"broadcast_key\": \"broadcast key\",\n  \"epoch\": 15\n}"
    },
    {
        "id": "lua",
        "title": "Lua: a pairing, checked for bilinearity",
        "language": "lua",
        "program": "-- e(aG1, bG2) = e(G1, G2)^(ab)\nlocal a, b = INT.random(), INT.random()\nlocal left = PAIR.ate(ECP2.generator() * b, ECP.generator() * a)\nlocal right = PAIR.ate(ECP2.generator(), ECP.generator()) ^ (a * b)\nprint(JSON.encode({ bilinear = (left == right) }))\nexitcode(0)",
        "keys": "",
        "data": ""
    }
];
