--! conf: debug=0
-- AES-GCM under its six ECDH names and the two AES names.
local O = require'octet'
local ECDH = require'korrin_ecdh'
local AES = require'korrin_aes'
local hex = O.from_hex

-- The published GCM test cases 4 (96-bit iv) and 6 (480-bit iv), AES-128.
local key = hex('feffe9928665731c6d6a8f9467308308')
local header = hex('feedfacedeadbeeffeedfacedeadbeefabaddad2')
local plain = hex('d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72' ..
                  '1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39')
local vectors = {
    {'case 4', hex('cafebabefacedbaddecaf888'),
     '42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e' ..
     '21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091',
     '5bc94fbc3221a5db94fae95ae7121a47'},
    {'case 6', hex('9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728' ..
                   'c3c0c95156809539fcf0e2429a6b525416aedbf5a0de6a57a637b39b'),
     '8ce24998625615b603a033aca13fb894be9112a5c3a211a8ba262a3cca7e2ca7' ..
     '01e4a9a4fba43c90ccdcb281d48c7c6fd62875d2aca417034c34aee5',
     '619cc5aefffe0bfa462af43c1699d050'},
}
local encrypts = {ECDH.aead_encrypt, ECDH.aesgcm_encrypt, ECDH.aes_encrypt, AES.gcm_encrypt}
local decrypts = {ECDH.aead_decrypt, ECDH.aesgcm_decrypt, ECDH.aes_decrypt, AES.gcm_decrypt}
for _, v in ipairs(vectors) do
    for i = 1, #encrypts do
        local cipher, tag = encrypts[i](key, plain, v[2], header)
        assert(cipher:hex() == v[3] and tag:hex() == v[4], v[1])
        assert(cipher:max() == #plain + 16 and #tag == 16, v[1] .. ': sizes')
        local back, computed = decrypts[i](key, cipher, v[2], header)
        assert(back == plain and computed == tag, v[1] .. ': decryption')
    end
end

-- Decryption hands back the tag it computed; telling a forgery apart is the caller's job.
local cipher, tag = ECDH.aead_encrypt(key, plain, vectors[1][2], header)
local _, other = ECDH.aead_decrypt(key, cipher, vectors[1][2], hex('00') .. header)
assert(other ~= tag)

-- Round trips with every key size, strings as input, and an empty plaintext.
local empty = O.chop(hex('00'))
for _, size in ipairs({16, 24, 32}) do
    local k = O.random(size)
    local iv = O.random(32)
    local c, t = ECDH.aead_encrypt(k, 'a secret message', iv, 'DefaultHeader')
    local p, t2 = ECDH.aead_decrypt(k, c, iv, 'DefaultHeader')
    assert(p:string() == 'a secret message' and t2 == t, size)
    local ce, te = AES.gcm_encrypt(k, empty, iv, empty)
    assert(#ce == 0 and #te == 16 and select(2, AES.gcm_decrypt(k, ce, iv, empty)) == te)
end

-- Wrong sizes are refused (the unit tests read the error lines, which name the size).
local refusals = {
    {encrypts, 'ECDH encryption aborted'},
    {decrypts, 'ECDH decryption aborted'},
}
for _, r in ipairs(refusals) do
    for _, f in ipairs(r[1]) do
        fails(r[2], f, O.random(20), plain, O.random(12), header)
        fails(r[2], f, O.random(16), plain, O.random(11), header)
        fails(r[2], f, O.random(20), plain, O.random(11), header)
        fails('cannot convert no value to korin.octet', f, key, plain, O.random(12))
    end
end

-- With the expected tag, decryption checks it: the right tag gives the plaintext,
-- any other (a changed byte, a changed header, a short tag) gives none.
local iv = vectors[1][2]
for _, f in ipairs(decrypts) do
    local back, computed = f(key, cipher, iv, header, tag)
    assert(back == plain and computed == tag, 'the checked form decrypts')
    assert(f(key, cipher, iv, header, nil) == plain, 'nil is no expected tag')
    local flipped = O.xor(tag, hex('01' .. string.rep('00', 15)))
    local last = O.xor(tag, hex(string.rep('00', 15) .. '80'))
    local forgeries = {
        {cipher, header, flipped}, {cipher, header, last}, {cipher, hex('00') .. header, tag},
        {O.xor(cipher, hex('01')), header, tag}, {cipher, header, O.chop(tag, 15)},
    }
    for _, forged in ipairs(forgeries) do
        fails('ECDH decryption aborted', f, key, forged[1], iv, forged[2], forged[3])
    end
    fails('failed implicit conversion', f, key, cipher, iv, header, '')
end

-- Large texts of odd sizes, up to the largest whose output (the text and 16 bytes more) an OCTET
-- holds: the tag decryption computes is the one encryption made, the checked form accepts it,
-- and a change to the last byte changes it.
for _, size in ipairs({1048576 + 3, 4096000 - 16}) do
    local k, v = O.random(32), O.random(12)
    local text = O.random(size)
    local c, t = ECDH.aead_encrypt(k, text, v, header)
    assert(#c == size and c ~= text, size .. ': ciphertext')
    local back, computed = ECDH.aead_decrypt(k, c, v, header)
    assert(back == text and computed == t, size .. ': decryption')
    assert(AES.gcm_decrypt(k, c, v, header, t) == text, size .. ': checked decryption')
    local changed = O.xor(c, O.zero(size - 1) .. hex('01'))
    assert(select(2, ECDH.aead_decrypt(k, changed, v, header)) ~= t, size .. ': changed tag')
end
