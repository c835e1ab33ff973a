// Feeds arbitrary text to the url64 decoder, and arbitrary bytes to the encoder. A text is
// decoded only when every character belongs to a whole encoding, and what it decodes to
// encodes and decodes again to the same bytes; bytes encode to a text that decodes back.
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
    local ok, decoded = pcall(OCTET.from_url64, bytes)
    if ok then
        assert(#bytes % 4 ~= 1, "decoded a text with a dangling character")
        assert(#decoded == #bytes * 3 // 4, "decoded to a partial result")
        assert(OCTET.from_url64(decoded:url64()) == decoded, "decoded bytes do not encode back")
    else
        assert(not tostring(decoded):find("attempt to ", 1, true), tostring(decoded))
    end
    local octet = OCTET.from_hex(hex_of(bytes))
    assert(OCTET.from_url64(octet:url64()) == octet, "bytes do not decode back")
end
)lua";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static lua_State *L = fuzz::session("debug=0", kCheck);
    fuzz::check_bytes(L, data, size);
    return 0;
}
