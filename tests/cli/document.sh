# Documentation mode: -D prints the catalogue of a scenario's statements and
# schemas as one JSON object, and always exits 0.
set -e
source "$(dirname "$0")/lib.bash"

ecdh_when='"create the keypair":true,'\
'"create the keypair with secret key '"''"'":true,'\
'"create the signature of '"''"'":true,'\
'"decrypt the text of '"'' from ''"'":true,'\
'"decrypt the text of '"'' with ''"'":true,'\
'"encrypt the secret message '"'' with ''"'":true,'\
'"encrypt the secret message of '"'' for ''"'":true,'\
'"verify the '"'' has a signature in '' by ''"'":true,'\
'"verify the '"'' is signed by ''"'":true'
ecdh_schemas='"keypair":true,"public_key":true,"secret_message":true,"signature":true'

run -c debug=0 -D ecdh
expect_status 0 "-D ecdh"
expect_stdout '{"Given":[],"Scenario":"ecdh","Schemas":{'"$ecdh_schemas"'},"Then":[],"When":{'"$ecdh_when"'}}' \
    "-D ecdh lists the nine When statements and the four schemas, and no Given or Then"

run -c debug=1 -D ecdh
expect_status 0 "-D ecdh at verbosity 1"
expect_stderr "Documentation for scenario: ecdh" "documentation notice"

run -c debug=2 -D json
expect_status 0 "-D of a name without a scenario module"
expect_stdout '{"Given":[],"Scenario":"json","Schemas":[],"Then":[],"When":[]}' \
    "a name without a module gives the catalogue with no statements"
expect_stderr "korscript_json" "the module loader warns about the missing module"

run -c debug=1 -D "ecdh')--"
expect_status 0 "documentation mode exits 0 whatever its outcome"
expect_stderr "Invalid scenario name: ecdh')--" "a name that is not a plain word is refused"
expect_stdout "" "nothing is printed for a refused name"

finish
