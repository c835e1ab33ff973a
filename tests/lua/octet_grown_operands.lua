--! conf: debug=0
-- Script code that runs while a native function allocates cannot make it read or write past a
-- buffer. A finaliser (run by the collector during the function's allocation) or a method that
-- argument conversion calls fills an operand to a far greater length than the one the function
-- sized its result from: the result is built from the operand as the function took it. The
-- sanitizer build runs this script too, where an overflow would be reported.
local O = require'octet'
local B = require'big'

-- An OCTET of one byte with room for 100002: fill() makes it 100002 bytes long.
local function small_with_room(len)
    return O.chop(O.zero(100001), len)
end

local function called_from(fn)
    for level = 2, 12 do
        local info = debug.getinfo(level, 'f')
        if not info then return false end
        if info.func == fn then return true end
    end
    return false
end

-- Every allocation completes a collection cycle, so that garbage with a finaliser is finalised
-- inside the next native function that allocates.
collectgarbage('setpause', 0)
collectgarbage('setstepmul', 1000000)
collectgarbage('collect')

-- Calls fn(...) with a finaliser armed to fill victim (one of the arguments) while fn itself
-- runs; returns the results and asserts that the finaliser did fire inside fn.
local function with_growing_finaliser(fn, victim, ...)
    local fired = false
    local function arm()
        setmetatable({}, {__gc = function()
            if not fired and called_from(fn) then
                victim:fill('A')
                fired = true
            elseif not fired then
                arm()
            end
        end})
    end
    arm()
    local results = table.pack(fn(...))
    assert(fired, 'the finaliser ran inside the native function')
    assert(#victim == 100002, 'the operand was grown')
    return results
end

local key = O.from_hex('000102030405060708090a0b0c0d0e0f')
local iv = O.from_hex('000102030405060708090a0b')
local header = O.from_string('header')
local ff = O.from_hex('ff')
local bxor = getmetatable(ff).__bxor

-- name, function, lengths of its results, the victim's length, the arguments around the victim.
local V = {}
local cases = {
    {'OCTET.new', O.new, {1}, 1, {V}},
    {'OCTET.xor', O.xor, {1}, 1, {V, ff}},
    {'the ~ operator', bxor, {1}, 1, {V, ff}},
    {'OCTET.chop', O.chop, {1, 1}, 2, {V, 1}},
    {'ECDH.aead_encrypt', ECDH.aead_encrypt, {1, 16}, 1, {key, V, iv, header}},
    {'ECDH.aead_decrypt', ECDH.aead_decrypt, {1, 16}, 1, {key, V, iv, header}},
    {'AES.ctr', AES.ctr, {1}, 1, {key, V, iv}},
    {'OCTET.pad', getmetatable(ff).pad, {4}, 1, {V, 4}},
    {'OCTET.concat', O.concat, {2}, 1, {V, ff}},
    {'HASH:hmac', HASH.new('sha256').hmac, {32}, 1, {HASH.new('sha256'), V, ff}},
}
for _, case in ipairs(cases) do
    local name, fn, lengths, len, shape = case[1], case[2], case[3], case[4], case[5]
    local victim = small_with_room(len)
    local args = {}
    for i, a in ipairs(shape) do args[i] = a == V and victim or a end
    local results = with_growing_finaliser(fn, victim, table.unpack(args, 1, #shape))
    for i, want in ipairs(lengths) do
        assert(#results[i] == want, name .. ': result ' .. i .. ' has ' .. #results[i] .. ' bytes')
    end
end

-- The same growth from a script's own octet() method on a BIG, which argument conversion calls
-- after the first operand was taken.
local value = B.new(5)
local methods = getmetatable(value)
local original = methods.octet
local victim = small_with_room(1)
methods.octet = function(self)
    victim:fill('A')
    return original(self)
end
local x = O.xor(victim, value)
methods.octet = original
assert(#victim == 100002 and #x == 1, 'the first operand is read as it was taken')
local grown = small_with_room(1)
methods.octet = function(self)
    grown:fill('A')
    return original(self)
end
local cipher = ECDH.aead_encrypt(key, grown, iv, value)
methods.octet = original
assert(#cipher == 1, 'the ciphertext has the length of the text as it was taken')

collectgarbage('setpause', 200)
collectgarbage('setstepmul', 200)
