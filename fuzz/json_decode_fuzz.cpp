// Feeds arbitrary text to the JSON decoder. It must give a value or fail with one of its own
// messages and a position; a value it can encode again must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/korrin.h"

namespace {

const char *const kScript = R"lua(
local MESSAGES = {
    "^trailing garbage$", "^unexpected character '.*'$", "^expected '%]' or ','$",
    "^expected '}' or ','$", "^expected string for key$", "^expected ':' after key$",
    "^expected closing quote for string$", "^control character in string$",
    "^invalid escape char '.*' in string$", "^invalid unicode escape in string$",
    "^invalid number '.*'$", "^invalid literal '.*'$", "^nesting deeper than %d+ levels$",
}
local function is_decoder_error(err)
    local message = luatype(err) == "string" and err:match("^(.*) at line %d+ col %d+$")
    if not message then return false end
    for _, pattern in ipairs(MESSAGES) do
        if message:find(pattern) then return true end
    end
    return false
end

if DATA ~= nil then
    local ok, value = pcall(JSON.raw_decode, DATA)
    if not ok then
        assert(is_decoder_error(value), "decoder fault: " .. tostring(value))
    else
        local encoded, text = pcall(JSON.raw_encode, value)
        if not encoded then
            -- Nulls leave holes: a list with holes, or without a first element, is refused.
            assert(text == "invalid table: sparse array" or
                   text == "invalid table: mixed or invalid key types",
                   "encoder fault: " .. tostring(text))
        elseif luatype(text) == "string" then
            -- Infinities and NaN are written as the interpreter's words, which do not read back.
            local again, second = pcall(JSON.raw_decode, text)
            if again then
                assert(JSON.raw_encode(second) == text, "unstable encoding: " .. text)
            else
                assert(text:find("inf") or text:find("nan"), "unreadable encoding: " .. text)
            end
        end
    end
end
exitcode(0)
)lua";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    static char out[4096], err[65536];
    if (korrin_exec_tobuf(kScript, "debug=0", nullptr, text.c_str(), out, sizeof out, err,
                          sizeof err) != 0) {
        std::fputs(err, stderr);
        std::abort();
    }
    return 0;
}
