// Feeds arbitrary text to the base58 decoder, and arbitrary bytes to the encoder. A text that
// decodes to three bytes or more encodes back to itself; bytes encode to a text that decodes
// back to them.
#include <cstddef>
#include <cstdint>

#include "harness.h"

namespace {

const char *const kCheck = R"lua(
local function hex_of(bytes)
    return (bytes:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

function check(bytes)
    if #bytes == 0 then return end
    local ok, decoded = pcall(OCTET.from_base58, bytes)
    if ok then
        assert(OCTET.is_base58(bytes), "decoded a text that is not base58")
        if #decoded >= 3 then assert(decoded:base58() == bytes, "text does not encode back") end
    else
        assert(not tostring(decoded):find("attempt to ", 1, true), tostring(decoded))
    end
    if #bytes >= 3 then
        local octet = OCTET.from_hex(hex_of(bytes))
        assert(OCTET.from_base58(octet:base58()) == octet, "bytes do not decode back")
    end
end
)lua";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static lua_State *L = fuzz::session("debug=0", kCheck);
    fuzz::check_bytes(L, data, size);
    return 0;
}
