-- Start-up script: builds the global environment of every run.

-- Reports a failed Korscript statement and shows what the verbosity allows;
-- fatal then stops the run.
function fatal_report(msg)
    if DEBUG < 2 then return end
    if luatype(msg) == "string" then warn(trim(msg)) end
    if DEBUG > 2 then
        INSPECT.warn({HEAP = {IN = IN, TMP = TMP, ACK = ACK, OUT = OUT}})
    end
    KOR:debug()
end

function fatal(msg)
    fatal_report(msg)
    error(msg or "fatal error", 2)
end

-- The loader runs an embedded script on every require; this one caches
-- modules that return a table.
REQUIRED = {}

function require_once(name)
    local cached = REQUIRED[name]
    if luatype(cached) == "table" then return cached end
    local module = require(name)
    if luatype(module) == "table" then REQUIRED[name] = module end
    return module
end

require("korrin_common")

INSPECT = require("inspect")
CBOR = require("korrin_cbor")
JSON = require("korrin_json")
OCTET = require("korrin_octet")
ECDH = require("korrin_ecdh")
AES = require("korrin_aes")
BIG = require("korrin_big")
ECP = require("korrin_ecp")
ECP2 = require("korrin_ecp2")
HASH = require("korrin_hash")
BENCH = require("korrin_bench")
MACHINE = require("statemachine")
DATE = require("date")

O = OCTET
INT = BIG
H = HASH
I = INSPECT
PAIR = ECP2
if luatype(ECP2) == "table" then ECP2.ate = ECP2.miller end

V = require("semver")
VERSION = V(VERSION)

KOR = require("korscript")

require("korscript_data")
require("korscript_origin")
for _, set in ipairs(require("kor_base_sets")) do require(set.module) end

Given = nil
Then = nil

CONF = {
    verbosity = 1,
    input = {
        encoding = input_encoding("base64"),
        format = get_format("json"),
        tagged = false,
    },
    output = {
        encoding = output_encoding("base64"),
        format = get_format("json"),
        versioning = false,
    },
    parser = {strict_match = true},
    hash = "sha256",
    heapguard = true,
}

collectgarbage("collect")
