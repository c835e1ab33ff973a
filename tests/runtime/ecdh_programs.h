// The Korscript ECDH flow of a key pair, a public key, a signed contract and its check, with
// the contract they sign: the programs that the runner tests and benchmarks run.
#pragma once

namespace korrin_programs {

inline constexpr char keypair[] =
    "Scenario 'ecdh': Alice creates her key pair\n"
    "Given I am 'Alice'\n"
    "When I create the keypair\n"
    "Then print my data\n";
inline constexpr char publish[] =
    "Scenario 'ecdh': Alice publishes her public key\n"
    "Given I am 'Alice'\n"
    "Given I have my 'keypair'\n"
    "Then print my 'public key' from 'keypair'\n";
inline constexpr char sign[] =
    "Scenario 'ecdh': Alice signs the contract\n"
    "Given I am 'Alice'\n"
    "Given I have my 'keypair'\n"
    "Given I have a 'string dictionary' named 'contract'\n"
    "When I create the signature of 'contract'\n"
    "Then print the 'contract'\n"
    "And print the 'signature'\n";
inline constexpr char verify[] =
    "Scenario 'ecdh': Carol checks the contract signed by Alice\n"
    "Given I have a 'public key' from 'Alice'\n"
    "Given I have a 'string dictionary' named 'contract'\n"
    "Given I have a 'signature'\n"
    "When I verify the 'contract' has a signature in 'signature' by 'Alice'\n"
    "Then print the 'contract'\n";
inline constexpr char contract[] =
    "{\"contract\":{\"seller\":\"Alice\",\"item\":\"bicycle\",\"price\":120}}";

}  // namespace korrin_programs
