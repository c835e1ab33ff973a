// Runs Korscript programs on arbitrary DATA: the first byte picks the program, the rest is
// DATA. A run completes or fails with the engine's own report; an interpreter fault (a type
// error inside a statement or the import) is a finding.
#include <cstddef>
#include <cstdint>

#include "harness.h"

namespace {

const char *const kCheck = R"lua(
local PROGRAMS = {
[[rule check version 1.0.0
Given I have a 'string' named 'text'
Given I have a 'base64' named 'b64'
Given I have a 'hex' named 'hex'
Given I have a 'url64' named 'u64'
Given I have a 'base58' named 'b58'
Given I have a 'bin' named 'bits'
Given I have a 'number' named 'n'
When I append 'hex' to 'b64'
And I create the json of 'b64'
Then print all data]],
[[rule check version 1.0.0
Given I have a 'base64 array' named 'list'
Given I have a 'string dictionary' named 'dict'
Given I have a 'number array' named 'nums'
Given I have a 'number' named 'n'
When I create the result of 'nums' + 'n'
And I create the cbor of 'dict'
Then print all data]],
[[rule check version 1.0.0
Scenario 'ecdh': Carol checks Alice's contract
Given I have a 'public key' from 'Alice'
Given I have a 'string dictionary' named 'contract'
Given I have a 'signature'
When I verify the 'contract' has a signature in 'signature' by 'Alice'
Then print the 'contract']],
}

local function run(program)
    KOR:begin()
    KOR:parse(program)
    KOR:run()
end

function check(bytes)
    if #bytes == 0 then return end
    local program = PROGRAMS[bytes:byte(1) % #PROGRAMS + 1]
    DATA, KEYS = bytes:sub(2), nil
    local ok, err = pcall(run, program)
    if ok then return end
    local report = tostring(err) .. "\n" .. table.concat(KOR.traceback or {}, "\n")
    assert(not report:find("attempt to ", 1, true), "interpreter fault: " .. report)
end
)lua";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static lua_State *L = fuzz::session("debug=0", kCheck);
    fuzz::check_bytes(L, data, size);
    return 0;
}
