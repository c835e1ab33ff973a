// Feeds arbitrary bytes to the CBOR decoder. It must give a value or fail with one of its own
// messages; every value it gives encodes, and the encoding reads back to the same bytes.
#include <cstddef>
#include <cstdint>

#include "harness.h"

namespace {

const char *const kCheck = R"lua(
local DECODER = {
    "^input too short$", "^invalid length$", "^invalid chunk in indefinite%-length string$",
    "^unexpected break$", "^nesting deeper than %d+ levels$", "table index is NaN$",
}
local function is_decoder_error(err)
    if luatype(err) ~= "string" then return false end
    for _, pattern in ipairs(DECODER) do
        if err:find(pattern) then return true end
    end
    return false
end

function check(bytes)
    local ok, value = pcall(CBOR.raw_decode, bytes)
    if not ok then
        assert(is_decoder_error(value), "decoder fault: " .. tostring(value))
        return
    end
    local first = CBOR.raw_encode(value)
    local second = CBOR.raw_encode(CBOR.raw_decode(first))
    assert(second == first, "unstable encoding")
end
)lua";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static lua_State *L = fuzz::session("debug=0", kCheck);
    fuzz::check_bytes(L, data, size);
    return 0;
}
