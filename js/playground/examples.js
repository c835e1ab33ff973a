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
        "data": "{\n  \"Alice\": {\n    \"secret_message\": {\n      \"checksum\": \"C2+h7sucJwbUSGqzt4WYQg==\",\n      \"header\": \"a29ycmluIGVjZGggZnJvbSA1OkFsaWNlIHRvIDM6Qm9i\",\n      \"iv\": \"+Ia6rpVF/nupB4tmmGg/BeYJT9s+aOqoxb8veayV44E=\",\n      \"text\": \"VaV/p64LHzX0OiKXeLddfQ/5BHv32rH2Q6PwWb86akIonp9DVKRAyjfJ7dXnag==\"\n    }\n  }\n}"
    },
    {
        "id": "signed-table",
        "title": "Signed table: Carol checks the contract Alice signed",
        "language": "korscript",
        "program": "rule check version 1.0.0\nrule set trust keys\nScenario 'ecdh': Carol checks the contract signed by Alice\nGiven I have a 'public key' from 'Alice'\nGiven I have a 'string dictionary' named 'contract'\nGiven I have a 'signature'\nWhen I verify the 'contract' has a signature in 'signature' by 'Alice'\nThen print the 'contract'",
        "keys": "{\n  \"Alice\": {\n    \"public_key\": \"BC1y/21/TUhPtcEDcsAnOE2tKkKd4vnld3ktNwFUefXQPgBpE5AKtbGSsfCMcELYN62cgjPxO/4MVBgtlaXU3eo=\"\n  }\n}",
        "data": "{\n  \"contract\": {\n    \"buyer\": \"Bob\",\n    \"item\": \"bicycle, blue\",\n    \"price\": 120,\n    \"seller\": \"Alice\"\n  },\n  \"signature\": {\n    \"r\": \"bSf9jgqyMYOTIS0vj0FOIJnqMCrqFd/8Ie03E4fOuE0=\",\n    \"s\": \"XDsvFfAI9aRFHWXciXZskhnenBrIHRA55ELbbMzqTes=\"\n  }\n}"
    },
    {
        "id": "credential",
        "title": "Credential: the Gatekeeper checks Alice's proof",
        "language": "korscript",
        "program": "rule check version 1.0.0\nScenario 'credential': the Gatekeeper checks Alice's proof\nGiven I have a 'credential_proof'\nGiven I have a 'verifier' in 'Registry'\nWhen I aggregate the verifiers\nWhen I verify the credential proof\nThen print 'verified'",
        "keys": "",
        "data": "{\n  \"credential_proof\": {\n    \"kappa\": \"VGkx4oekJJJ5OTCP3ePJmMH9VxqXZfIgCtYhkoFaV+A4D2W0ZdIg0pNNwk8yYGAsTXn6J4yMpk23wFi6hfE3Ww6d8Gz5JkZcz5odywJ8Zer2HVUQ2qamoGNwH4ByzjpvIETtOis8GkN26rnvQFt2FePqZCLZXtM5qTfWwzYF5XRMNcaHulgLG6W0GI80r8d7Mh1FumnOYjbTPzgd5Ki1hHPgCTIf7Plzg+1nA98M8YR1RsvgVZqUQ9zn9txtBTFz\",\n    \"nu\": \"Aw4NtvHiv8G53p/TC+jRmNfyB3fF0ibw6B78qjM0qRr+y54X7lVcWRRfH1GN/eTnOA==\",\n    \"pi_v\": {\n      \"c\": \"0SUlL4sQEjpY0Y63F3NzzxQnC181uiWdb1Ij+rgIWYs=\",\n      \"rm\": \"5SaX8ujxfKL82lb1+XezGqUGLp2/P/u2GuTE5oEa6Mo=\",\n      \"rr\": \"uj6X+adYKxH9pI0j1EcK/eGTsdQZ5QuKaMoBUsy9rhY=\"\n    },\n    \"sigma_prime\": {\n      \"h_prime\": \"AzctrjgulnN5B7/l5Xlf1/6InT6eJQGLsywIsRf4q3+b3tY0UaOiPyhxA2B66xZwSw==\",\n      \"s_prime\": \"Ak4mSX2KxYfvLeoGLmO2jAsosBKpKDElua66CdfUGrWfitqYq8gAXAALQU3qaRR0ig==\"\n    }\n  },\n  \"Registry\": {\n    \"verifier\": {\n      \"alpha\": \"TPizkJAZPXrKsyREWRKADoLGwbLEw9FG0+59DvSH6/T3Rzo7ZkGWxMHukYLcOFH9Qo0N4tauVECLX54axwgeZv8bJRdKFAegxbKZZStT0qg5kp989jAkTfFxnKhZBvPEUlex57MNbkuWbN4vcYNzIYcmSideUyvJNFiqy4RNLkbwFyBeLmBuyrRM62+GAPH4N1Ykx+zFdv5RxRT00OBcT3RHbo0RtkmbP1bhwg4ckqVQPkCNx6BH2Pwtu8tFO1rO\",\n      \"beta\": \"LrbR7xqMqLjcaazFQwxN70MAqe9vSPQO8734psYos0MlvESBdPEPdQe8vvxmO1s2T+B5JHejuzbNRQvdmJRUZfhcOyMLZmBYxFM5sFWmVlybK+9NIPQuPUGsnyBfU9Q7VIIJ+rTtwqmFfCXhWuX0K+QtrHjZ8EADLO6GtPKicrCzohI+XJnkVA/h9xUXqO0VMLS5lPXYgaQCQep9yenhW7CE5F4Hi8vVW9lm8uU+LQzELikqh0RDi7gf6GREkXSX\"\n    }\n  }\n}"
    },
    {
        "id": "petition",
        "title": "Petition: anyone counts the signatures",
        "language": "korscript",
        "program": "rule check version 1.0.0\nScenario 'credential': anyone\nScenario 'petition': anyone counts\nGiven I have a 'petition'\nGiven I have a 'petition_tally'\nWhen I count the petition results\nThen print the 'petition_results'",
        "keys": "",
        "data": "{\n  \"petition\": {\n    \"list\": [\n      \"AwcX1qZpvD7+vXM/1G3zW/0P1pChtPnu2KhSeB584rRwritDwtEMWax0dbIehFvKGw==\",\n      \"AjQETHPXCLfjk39FoensjoWfIPq96Y5MwAIT4T3lqLhUcvYXrjNKXkUNPS83liNEXw==\",\n      \"A0SmXmComVmQT6E0YEPTZ151J7SjmXpKRQ45aYb17jgHZSLpq0LVCjYkLNsZ3cFl1g==\"\n    ],\n    \"owner\": \"AxPxDw/ieDVmh2JbJYO5tC9zRB7kIRLKivQ9ltxKVGYXJuxxonV2KCozYdBlbb2oxw==\",\n    \"scores\": {\n      \"neg\": {\n        \"left\": \"Ai2QpWCkS1TtfbuCliMR09E4DgyTSOVji3aNDNySv8OHXapU9Kk2BMcmRZ7CCUjLhA==\",\n        \"right\": \"Ax+R4oMYniWBAsMPy91VVbF5wKKs9m61PRMl1QNjWsmFlaJQpSUjQhbM7eYTWf7LSA==\"\n      },\n      \"pos\": {\n        \"left\": \"Ay2QpWCkS1TtfbuCliMR09E4DgyTSOVji3aNDNySv8OHXapU9Kk2BMcmRZ7CCUjLhA==\",\n        \"right\": \"Ak+CyI960CTXu28xLBfPMfvUo5nyzaUkDD5hXdaFVbjIlIDqQ47kkDkVYZWXiLjhRA==\"\n      }\n    },\n    \"uid\": \"bW9yZV90cmVlc19pbl90aGVfcGFyaw==\"\n  },\n  \"petition_tally\": {\n    \"c\": \"slFH0NzLDkmSQG96jf1hRuL2/2c4kVSHsbuPq9sqNNY=\",\n    \"dec\": {\n      \"neg\": \"Ah+R4oMYniWBAsMPy91VVbF5wKKs9m61PRMl1QNjWsmFlaJQpSUjQhbM7eYTWf7LSA==\",\n      \"pos\": \"Ax+R4oMYniWBAsMPy91VVbF5wKKs9m61PRMl1QNjWsmFlaJQpSUjQhbM7eYTWf7LSA==\"\n    },\n    \"rx\": \"wYUl1E3F/sBu11DEGSjy36h3nFibezA+lGtrmjH+4XI=\",\n    \"uid\": \"bW9yZV90cmVlc19pbl90aGVfcGFyaw==\"\n  }\n}"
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
