-- Benchmark routines: workloads that exercise the generator, the classes and
-- the interpreter. They report through the action log and standard output and
-- take no time themselves; whoever runs them measures the run.

local bench = {}

local function shannon(bytes) return (bytes:entropy()) end

function bench.entropy()
    act("Benchmark: entropy of random generators (Shannon ratios)")
    print("SEED: \t " .. shannon(RNGSEED))
    print("PRNG: \t " .. shannon(OCTET.random(256)))
    print("OCTET: \t " .. shannon(OCTET.random(49)))
    print("BIG:   \t " .. shannon(BIG.random():octet()))
    print("ECP:   \t " .. shannon(ECP.random():octet()))
    print("ECP2:  \t " .. shannon(ECP2.random():octet()))
end

-- Mean number of differing bits between successive random octets.
function bench.random_hamming_freq(s, q)
    s = s or 97
    q = q or 5000
    act("Benchmark: hamming distance between random, arguments: " .. s .. " " .. q)
    local total = 0
    local previous = OCTET.random(s)
    for _ = 1, q do
        local current = OCTET.random(s)
        total = total + OCTET.hamming(previous, current)
        previous = current
    end
    return total / q
end

function bench.random_kdf()
    act("Benchmark: KDF2 SHA256 and SHA512 on random")
    local secret = OCTET.random(64)
    HASH.new("sha256"):kdf2(secret)
    HASH.new("sha512"):kdf2(secret)
end

local function is_happy(n)
    local seen = {}
    while n ~= 1 and not seen[n] do
        seen[n] = true
        local sum = 0
        while n > 0 do
            local digit = n % 10
            sum = sum + digit * digit
            n = n // 10
        end
        n = sum
    end
    return n == 1
end

-- Trial division by the primes found so far, extending them as needed; 1
-- counts as prime here.
local function prime_tester()
    local primes = {2}
    local function extend_to(limit)
        local candidate = primes[#primes] + 1
        while primes[#primes] < limit do
            local prime = true
            for _, p in ipairs(primes) do
                if p * p > candidate then break end
                if candidate % p == 0 then
                    prime = false
                    break
                end
            end
            if prime then primes[#primes + 1] = candidate end
            candidate = candidate + 1
        end
    end
    return function(n)
        if n == 1 then return true end
        if n < 2 then return false end
        extend_to(math.floor(math.sqrt(n)) + 1)
        for _, p in ipairs(primes) do
            if p * p > n then return true end
            if n % p == 0 then return n == p end
        end
        return true
    end
end

function bench.math(a, b, c)
    a = a or 50000
    b = b or a + 50000
    c = c or 1
    act("Benchmark: math based prime number, args: " .. a .. " " .. b .. " " .. c)
    local is_prime = prime_tester()
    local found = {}
    for n = a, b, c do
        if is_happy(n) and is_prime(n) then found[#found + 1] = n end
    end
    return found
end

-- Escape time of one point, at most 49 iterations, in single precision.
local function escapes(cr, ci)
    local zr, zi = 0.0, 0.0
    for _ = 1, 49 do
        zr, zi = zr * zr - zi * zi + cr, 2.0 * zr * zi + ci
        if zr * zr + zi * zi > 4.0 then return true end
    end
    return false
end

-- An N x N bitmap packed 32 points to a word with bit32 operations.
function bench.bit32(N)
    N = N or 1000
    act("Benchmark: bit32 based Mandelbrot generation, iterations: " .. N)
    local rows = {}
    for y = 0, N - 1 do
        local ci = 2.0 * y / N - 1.0
        local words, word, bits = {}, 0, 0
        for x = 0, N - 1 do
            local inside = escapes(2.0 * x / N - 1.5, ci) and 0 or 1
            word = bit32.bor(bit32.lshift(word, 1), inside)
            bits = bits + 1
            if bits == 32 or x == N - 1 then
                words[#words + 1] = word
                word, bits = 0, 0
            end
        end
        rows[y + 1] = words
    end
end

return bench
