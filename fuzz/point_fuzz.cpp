// Feeds arbitrary bytes to the readers of G1 and G2 points and of target-group elements (the
// first byte picks which). A form that is accepted reads back from its own encoding, and a
// compressed G1 form or a G2 form is accepted only as the very bytes that encode it.
#include <cstddef>
#include <cstdint>

#include "harness.h"

namespace {

const char *const kCheck = R"lua(
local CLASSES = { ECP, ECP2, FP12 }

local function hex_of(bytes)
    return (bytes:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

-- Interpreter faults (a type error, a missing field) are not refusals of the input.
local function is_refusal(err)
    return luatype(err) == "string" and not err:find("attempt to ", 1, true)
        and not err:find("stack overflow", 1, true)
end

function check(bytes)
    if #bytes < 2 then return end
    local which = bytes:byte(1) % #CLASSES + 1
    local hex = hex_of(bytes:sub(2))
    local class = CLASSES[which]
    local ok, value = pcall(class.new, OCTET.from_hex(hex))
    if not ok then
        assert(is_refusal(value), "reader fault: " .. tostring(value))
        return
    end
    local encoded = value:octet()
    assert(class.new(encoded) == value, "the encoding does not read back")
    local form = encoded:hex()
    if which == 1 and #hex == 194 then
        assert(form:sub(3) == hex:sub(3, 98), "uncompressed form with another x")
    elseif which ~= 3 and form ~= hex then
        assert(#hex == 4 and value:isinf(), "accepted a form that is not its encoding: " .. hex)
    end
end
)lua";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static lua_State *L = fuzz::session("debug=0", kCheck);
    fuzz::check_bytes(L, data, size);
    return 0;
}
