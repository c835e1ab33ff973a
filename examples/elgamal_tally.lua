-- A private count with ElGamal commitments.
--
-- Olivia asks five neighbours how many trees each will plant. Every answer
-- is a commitment: the number encrypted under Olivia's public key, with a
-- proof that whoever made it knows the number it holds. Anyone can check
-- each commitment and add it to the running total without learning any
-- single answer; only the total is ever decrypted: Olivia, who holds the
-- private key, publishes a decryption share with a proof that it is right,
-- and anyone counts the total from it.
--
-- Run: out/build/korrin examples/elgamal_tally.lua
local ELGAMAL = require('crypto_elgamal')

-- 1. Olivia creates her key pair and publishes the public half.
local olivia = ELGAMAL.keygen()
local public = olivia.public
print('1. Olivia publishes her public key')

-- 2. Every neighbour commits to an answer under that key. The commitment
--    holds no readable number: theta.value is the pair of encryptions,
--    theta.cv a second commitment and theta.pi the proof.
local answers = { Alice = 3, Bob = 0, Carol = 12, Dave = 1, Eve = 5 }
local commitments = {}
for name, trees in sort_pairs(answers) do
    commitments[name] = ELGAMAL.new(public, INT.new(trees))
end
print('2. Five neighbours commit to their answers')

-- 3. A clerk checks each commitment and adds it to the total, which starts
--    at zero. ELGAMAL.add verifies the commitment first and stops the run
--    if its proof fails.
local total = ELGAMAL.zero()
for name, theta in sort_pairs(commitments) do
    total = ELGAMAL.add(public, theta, total)
    print('3. The clerk adds the answer of ' .. name)
end

-- A commitment whose proof was made for another number does not verify:
-- here Bob's encryption is swapped into Carol's proof.
local forged = {
    value = commitments.Bob.value,
    cv = commitments.Carol.cv,
    pi = commitments.Carol.pi,
}
local ok = pcall(ELGAMAL.verify, public, forged)
print('   a forged commitment is ' .. (ok and 'accepted' or 'refused'))

-- 4. Olivia tallies the total: a decryption share with its proof. Her
--    private key never leaves her.
local tally = ELGAMAL.tally(public, olivia.private, total)
print('4. Olivia publishes the tally')

-- 5. Anyone checks the tally under Olivia's key and counts the total (up to
--    1000 by default).
ELGAMAL.verify_tally(public, tally, total)
print('5. Trees to be planted: ' .. ELGAMAL.count(public, tally, total))

-- The tally holds for the total it was made from only: a total whose right
-- half was moved by [500]hs would count 521 with Olivia's tally.
local moved = {
    pos = { left = total.pos.left, right = total.pos.right + ELGAMAL.hs * INT.new(500) },
    neg = total.neg,
}
ok = pcall(ELGAMAL.count, public, tally, moved)
print('   a total moved by 500 is ' .. (ok and 'counted' or 'refused'))
