// Feeds arbitrary bytes to the CBOR decoder. It must give a value or fail with one of its own
// messages; every value it gives encodes, and the encoding reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/korrin.h"

namespace {

// The input reaches the script as hexadecimal text, so that zero bytes survive.
const char *const kScript = R"lua(
local MESSAGES = {
    "^input too short$", "^invalid length$", "^invalid chunk in indefinite%-length string$",
    "^nesting deeper than %d+ levels$", "table index is NaN$",
}
local function is_decoder_error(err)
    if luatype(err) ~= "string" then return false end
    for _, pattern in ipairs(MESSAGES) do
        if err:find(pattern) then return true end
    end
    return false
end

local bytes = (DATA or ""):gsub("%x%x", function(pair) return string.char(tonumber(pair, 16)) end)
local ok, value = pcall(CBOR.raw_decode, bytes)
if not ok then
    assert(is_decoder_error(value), "decoder fault: " .. tostring(value))
else
    local first = CBOR.raw_encode(value)
    assert(CBOR.raw_encode(CBOR.raw_decode(first)) == first, "unstable encoding")
end
exitcode(0)
)lua";

std::string to_hex(const uint8_t *data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * size);
    for (size_t i = 0; i < size; ++i) {
        hex.push_back(digits[data[i] >> 4]);
        hex.push_back(digits[data[i] & 15]);
    }
    return hex;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string hex = to_hex(data, size);
    static char out[4096], err[65536];
    if (korrin_exec_tobuf(kScript, "debug=0", nullptr, hex.empty() ? nullptr : hex.c_str(), out,
                          sizeof out, err, sizeof err) != 0) {
        std::fputs(err, stderr);
        std::abort();
    }
    return 0;
}
