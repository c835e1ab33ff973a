# The Korscript programs of the credential and petition flows that the flow tests run alike,
# each printed for a party's step (every program starts with the version rule). Sourced.

program() { printf '%s\n' "rule check version 1.0.0" "$@"; }

sign_request() {
    program "Scenario 'credential': signature" "Given I am 'Registry'" \
        "Given I have my 'issuer_keypair'" "Given I have a 'credential_request'" \
        "When I create the credential signature" "Then print the 'credential_signature'"
}

create_petition() {
    program "Scenario 'credential': owner" "Scenario 'petition': create" "Given I am 'Bob'" \
        "Given I have my 'credential_keypair'" "When I create the petition '$1'" \
        "Then print the 'petition'"
}

collect() {
    program "Scenario 'credential': collector" "Scenario 'petition': collect" \
        "Given I have a 'petition'" "Given I have a 'petition_signature'" \
        "Given I have a 'verifier' in 'Registry'" "When I aggregate the verifiers" \
        "When I verify the signature proof is correct" "When the petition signature is not a duplicate" \
        "When the petition signature is just one more" "When add the signature to the petition" \
        "Then print the 'petition'"
}

count() {
    program "Scenario 'credential': anyone" "Scenario 'petition': count" \
        "Given I have a 'petition'" "Given I have a 'petition_tally'" \
        "When I count the petition results" "Then print the 'petition_results'"
}
