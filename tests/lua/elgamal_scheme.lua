--! conf: debug=0,memmanager=lw,rngseed=hex:3a6e1f0c9b2d48e7a5c1f3b8d0e29476a1c3e5f7092b4d6f8e1a3c5e7f9b0d2f3a6e1f0c9b2d48e7a5c1f3b8d0e29476a1c3e5f7092b4d6f8e1a3c5e7f9b0d2f
-- The ElGamal commitment library: its constants and challenge, commitments
-- and their refusals, values added and subtracted, the tally and the count.
-- Random values come from the generator seeded on the first line.
local E = require('crypto_elgamal')

local function same_value(a, b)
    return a.pos.left == b.pos.left and a.pos.right == b.pos.right
        and a.neg.left == b.neg.left and a.neg.right == b.neg.right
end

local G = ECP.generator()
local ONE = INT.new(1)

-- Constants ---------------------------------------------------------------

assert(E._VERSION == 'crypto_elgamal.lua 2.0' and E.version == 2)
assert(#E.domain == 440, 'domain text of 440 bytes: ' .. #E.domain)
local lines = {}
for line in string.gmatch(E.domain, '([^\n]*)\n') do
    assert(not string.find(line, '[^\32-\126]'), 'printable ASCII: ' .. line)
    lines[#lines + 1] = line
end
assert(#lines == 7 and string.sub(E.domain, -1) == '\n', 'a note and six lines of notice')
assert(string.find(lines[1], '^%d%d%d%d%-%d%d%-%d%d'), 'the note is dated: ' .. lines[1])
local C = require('crypto_coconut')
assert(string.sub(E.domain, -371) == string.sub(C.domain, -371), 'the licence notice')
assert(E.domain ~= C.domain and E.hs ~= C.hs, 'a domain of its own')
assert(E.hs == ECP.hashtopoint(E.domain) and not E.hs:isinf() and E.hs ~= G)
assert(E.G == G and E.O == ECP.order())
-- The challenge: the proof's tag, the generators (with G2) and the values,
-- each after its length in four bytes.
local function framed(bytes) return OCTET.from_hex(string.format('%08x', #bytes)) .. bytes end
local P, Q = ECP.random(), ECP.random()
local c = E.to_challenge('tally', { P, Q })
assert(c == INT.new(sha256(framed(OCTET.from_string('crypto_elgamal/tally/2'))
    .. framed(G:octet()) .. framed(ECP2.generator():octet()) .. framed(E.hs:octet())
    .. framed(P:octet()) .. framed(Q:octet()))))
assert(c ~= E.to_challenge('tally', { Q, P }) and c ~= C.to_challenge('tally', { P, Q }))

-- Commitments -------------------------------------------------------------

local keys = E.keygen()
assert(keys.public == G * keys.private)
local pub, priv = keys.public, keys.private

local m = INT.new(42)
local theta = E.new(pub, m)
assert(E.verify(pub, theta) == true)
-- Decrypted with the private key, pos holds [m]hs and neg [1 - m]hs.
local pos, neg = theta.value.pos, theta.value.neg
assert(pos.right - pos.left * priv == E.hs * m)
assert(neg.right - neg.left * priv == E.hs * (ONE - m))

local tampered = {
    { 'value', 'pos', 'left' }, { 'value', 'pos', 'right' }, { 'value', 'neg', 'left' },
    { 'value', 'neg', 'right' }, { 'cv' },
}
for _, path in ipairs(tampered) do
    local point = theta
    for _, key in ipairs(path) do point = point[key] end
    fails('ELGAH.verify: challenge fails', E.verify, pub, with(theta, path, point + G))
end
for _, field in ipairs({ 'c', 'rk', 'rm', 'rr' }) do
    fails('ELGAH.verify: challenge fails', E.verify, pub,
        with(theta, { 'pi', field }, theta.pi[field] + ONE))
end
for _, field in ipairs({ 'c', 'rk', 'rm', 'rr' }) do
    fails('ELGAH.verify: a response is not below the group order', E.verify, pub,
        with(theta, { 'pi', field }, theta.pi[field] + E.O))
end
fails('ELGAH.verify: made by another version of the scheme', E.verify, pub,
    with(theta, { 'pi', 'version' }, nil))
-- A commitment whose negative half encrypts 1 - m + shift, proven over that
-- half so that its challenge holds: refused all the same. With no shift the
-- same prover's commitment passes.
local function with_negative(shift)
    local k, r = INT.random(), INT.random()
    local pos = { left = G * k, right = pub * k + E.hs * m }
    local neg = { left = pos.left:negative(), right = pos.right:negative() + E.hs * (ONE + shift) }
    local cv = G * r + E.hs * m
    local wk, wm, wr = INT.random(), INT.random(), INT.random()
    local Aw, Bw, Cw = G * wk, pub * wk + E.hs * wm, G * wr + E.hs * wm
    local c = E.to_challenge('commitment',
        { pub, pos.left, pos.right, neg.left, neg.right, cv, Aw, Bw, Cw })
    return {
        value = { pos = pos, neg = neg },
        cv = cv,
        pi = { c = c, rk = wk - c * k, rm = wm - c * m, rr = wr - c * r, version = 2 },
    }
end
assert(E.verify(pub, with_negative(INT.new(0))))
fails('ELGAH.verify: the negative value is not that of the commitment', E.verify, pub,
    with_negative(INT.new(5)))
fails('ELGAH.verify: challenge fails', E.verify, E.keygen().public, theta)
fails("ELGAH.verify: the first argument is not the owner's public key", E.verify, theta, pub)
fails('ELGAH.verify 1st argument has no proof', E.verify, pub, with(theta, { 'pi' }, nil))
fails('ELGAH.verify 1st argument has no proof', E.verify, pub, nil)
fails('ELGAH.verify 2nd argument has no value', E.verify, pub, with(theta, { 'value' }, nil))

-- Values ------------------------------------------------------------------

local zero = E.zero()
for _, half in ipairs({ 'pos', 'neg' }) do
    assert(zero[half].left:isinf() and zero[half].right:isinf(), 'zero ' .. half)
end
assert(same_value(E.add(pub, theta, zero), theta.value), 'adding zero')
assert(same_value(E.sub(pub, theta, zero), theta.value), 'subtracting zero')
assert(same_value(E.sub(pub, theta, theta.value), zero), 'a value less itself')
fails('ELGAH.verify: challenge fails', E.add, pub, with(theta, { 'cv' }, theta.cv + G), zero)
fails('ELGAH.verify: challenge fails', E.sub, pub, with(theta, { 'cv' }, theta.cv + G), zero)

-- Tally and count -----------------------------------------------------------

-- The sum of commitments to the numbers, added one by one to zero.
local function total_of(added)
    local value = E.zero()
    for _, n in ipairs(added) do value = E.add(pub, E.new(pub, INT.new(n)), value) end
    return value
end

-- Each case: the commitments, the limit of the count, the total counted.
local counts = {
    { added = { 1 }, total = 1 },
    { added = { 42 }, total = 42 },
    { added = { 3, 4, 5 }, total = 12 },
    { added = { 1000 }, total = 1000 },
    { added = { 600, 401 }, total = nil },
    { added = { 0 }, total = nil },
    { added = {}, total = nil },
    { added = { 9 }, max = 9, total = 9 },
    { added = { 10 }, max = 9, total = nil },
    { added = { 1200 }, max = 1500, total = 1200 },
}
for _, t in ipairs(counts) do
    local value = total_of(t.added)
    local tally = E.tally(pub, priv, value)
    assert(E.verify_tally(pub, tally, value) == true)
    local label = '{' .. table.concat(t.added, ',') .. '} max ' .. tostring(t.max)
    local results = table.pack(E.count(pub, tally, value, t.max))
    if t.total then
        assert(results.n == 1 and results[1] == t.total, label .. ': ' .. tostring(results[1]))
    else
        assert(results.n == 0, label .. ': nothing is counted, got ' .. tostring(results[1]))
    end
end

-- A value less another: 10 - 3 commits to 7. The subtraction acts on the
-- committed value a alone (a - b), so the order of the operands counts.
local function subtracted(a, b)
    return E.sub(pub, E.new(pub, INT.new(a)), E.add(pub, E.new(pub, INT.new(b)), E.zero()))
end
local seven = subtracted(10, 3)
assert(E.count(pub, E.tally(pub, priv, seven), seven) == 7)
local below_zero = subtracted(3, 10)
assert(select('#', E.count(pub, E.tally(pub, priv, below_zero), below_zero)) == 0)

local value = total_of({ 2, 3 })
local tally = E.tally(pub, priv, value)
local challenge_fails = 'ELGAH.verify_tally: challenge fails'
fails(challenge_fails, E.verify_tally, pub, with(tally, { 'dec', 'pos' }, tally.dec.pos + E.hs),
    value)
fails(challenge_fails, E.verify_tally, pub, with(tally, { 'rx' }, tally.rx + ONE), value)
fails('ELGAH.verify_tally: a response is not below the group order', E.verify_tally, pub,
    with(tally, { 'rx' }, tally.rx + E.O), value)
fails(challenge_fails, E.verify_tally, pub, tally, total_of({ 2, 4 }))
fails(challenge_fails, E.count, pub, with(tally, { 'dec', 'pos' }, tally.dec.pos + E.hs), value)
-- The value's right half moved by [500]hs: the genuine tally of 5 would count
-- 505; every point of the value is in the tally's statement.
for _, half in ipairs({ 'pos', 'neg' }) do
    fails(challenge_fails, E.count, pub,
        tally, with(value, { half, 'right' }, value[half].right + E.hs * INT.new(500)))
end
-- A tally by another key is refused under the owner's key; tallying with a
-- private key that is not the public key's is refused at once.
local other = E.keygen()
local stranger = E.tally(other.public, other.private, value)
assert(E.verify_tally(other.public, stranger, value))
fails(challenge_fails, E.verify_tally, pub, stranger, value)
fails('ELGAH.tally: the private key is not that of the public key', E.tally, pub, other.private,
    value)
fails("ELGAH.verify_tally: the first argument is not the owner's public key", E.verify_tally,
    tally, value)
print('elgamal scheme: commitments, values, tallies and counts as expected')
