# Documentation mode: -D prints the catalogue of a scenario's statements and
# schemas, or of the base statement sets, as one JSON object; a name that
# documents nothing fails.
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

run -c debug=2 -D ecdh
expect_status 0 "-D ecdh at verbosity 2"
expect_stderr "Documentation for scenario: ecdh" "documentation notice"

run -c debug=2 -D json
expect_status 2 "-D of a name without a scenario module"
expect_stdout "" "nothing is printed for an unknown name"
expect_stderr "Unknown scenario: json" "the unknown name is reported"
expect_stderr "given, when, then, base" "the error names the base sets"

run -c debug=1 -D "ecdh')--"
expect_status 2 "a name that is not a plain word fails"
expect_stderr "Invalid scenario name: ecdh')--" "a name that is not a plain word is refused"
expect_stdout "" "nothing is printed for a refused name"

# has SET SENTENCE: the catalogue lists the sentence in that set.
has() {
    sed -n "s/.*\"$1\":{\([^}]*\)}.*/\1/p" "$work/out" | grep -qF "\"$2\":true" ||
        fail "$1 lacks: $2"
}
lacks() { ! grep -qF "\"$1\":true" "$work/out" || fail "the catalogue should not list: $1"; }

run -c debug=0 -D when
expect_status 0 "-D when"
for sentence in "append '' to ''" "create the hash of ''" "remove '' from ''" \
    "create the random ''" "create the sum value '' for dictionaries in ''" \
    "verify '' is a email" "number '' is less than ''"; do
    has When "$sentence"
done
lacks "have a ''"
lacks "print the ''"
has When "debug"  # the debug statements are part of the language at every verbosity

run -c debug=1 -D WHEN
expect_status 0 "-D in capitals"
has When "verify '' is equal to ''"
has When "debug"

run -c debug=0 -D base
expect_status 0 "-D base"
has Given "have a ''"
has When "create the HMAC of '' with key ''"
has Then "print the ''"

run -c debug=0 -D given
expect_status 0 "-D given"
has Given "nothing"
lacks "create the hash of ''"

run -c debug=0 -D then
expect_status 0 "-D then"
has Then "print data"

run -c debug=0 -D verify
expect_status 0 "-D of one statement module"
has When "verify '' contains a list of emails"
lacks "create the hash of ''"

finish
