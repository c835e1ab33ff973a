// Feeds arbitrary text to the JSON decoder. It must give a value or fail with one of its own
// messages and a position; a value that encodes must read back to the same text.
#include <cstddef>
#include <cstdint>

#include "harness.h"

namespace {

// Each text is decoded twice. The pass with exact_numbers only checks how the decoder fails; the
// default pass also feeds the round trip. read cuts the " at line N col N" ending off an error
// before comparing it with DECODER, so a message without a position leaves nil, which matches
// rejects, and the assert fires. The round trip compares the second encoding with the first, not
// with the input, whose spacing may differ from the encoder's.
const char *const kCheck = R"lua(
local DECODER = {
    "^trailing garbage$", "^unexpected character '.*'$", "^expected '%]' or ','$",
    "^expected '}' or ','$", "^expected string for key$", "^expected ':' after key$",
    "^expected closing quote for string$", "^control character in string$",
    "^invalid escape char '.*' in string$", "^invalid unicode escape in string$",
    "^invalid number$", "^invalid literal$", "^nesting deeper than %d+ levels$",
    "^duplicate key '.*'$", "^number does not fit the 32%-bit number model$",
}
-- Decoded values the encoder refuses: nulls leave holes in lists, numbers may overflow to
-- infinities, and strings may hold bytes that are not UTF-8.
local ENCODER = {
    "^invalid table: sparse array$", "^invalid table: mixed or invalid key types$",
    "^cannot encode a non%-finite number: ", "^cannot encode text that is not valid UTF%-8",
}
local function matches(err, patterns)
    if luatype(err) ~= "string" then return false end
    for _, pattern in ipairs(patterns) do
        if err:find(pattern) then return true end
    end
    return false
end

local function read(text, options)
    local ok, value = pcall(JSON.raw_decode, text, options)
    if ok then return true, value end
    local message = luatype(value) == "string" and value:match("^(.*) at line %d+ col %d+$")
    assert(matches(message, DECODER), "decoder fault: " .. tostring(value))
    return false
end

function check(text)
    read(text, { exact_numbers = true })
    local ok, value = read(text)
    if not ok then return end
    local encoded, out = pcall(JSON.raw_encode, value)
    if not encoded then
        assert(matches(out, ENCODER), "encoder fault: " .. tostring(out))
    elseif luatype(out) == "string" then
        local again, second = pcall(JSON.raw_decode, out)
        assert(again, "unreadable encoding: " .. out)
        assert(JSON.raw_encode(second) == out, "unstable encoding: " .. out)
    end
end
)lua";

}  // namespace

// The session is created at the first input, when the static is initialised, and reused for the
// later ones, so globals set by one check are still there for the next. An accepted or refused
// text returns 0; a failed assert ends the process through fault.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static lua_State *L = fuzz::session("debug=0", kCheck);
    fuzz::check_bytes(L, data, size);
    return 0;
}
