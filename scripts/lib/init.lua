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

-- The rest of the environment is loaded when a run first reads one of its
-- globals: a Lua run that uses no codec pays for none, and only Korscript
-- runs load the engine. Each group defines the globals it names, in the
-- order eager loading would have defined them. A module that defines a new
-- global must name it in its group below: loading the group fails otherwise.
local lazy = require("korrin_lazy")

lazy.group({"INSPECT"}, function() INSPECT = require("inspect") end)
lazy.group({"CBOR", "cbor_codec"}, function() CBOR = require("korrin_cbor") end)
lazy.group({"JSON", "json_codec"}, function() JSON = require("korrin_json") end)
lazy.group({"OCTET", "O", "octet", "base58", "base64", "bin", "hex", "str", "url64"}, function()
    OCTET = require("korrin_octet")
    O = OCTET
end)
lazy.group({"ECDH", "ecdh"}, function() ECDH = require("korrin_ecdh") end)
lazy.group({"AES", "aes"}, function() AES = require("korrin_aes") end)
lazy.group({"BIG", "INT", "big"}, function()
    BIG = require("korrin_big")
    INT = BIG
end)
lazy.group({"ECP", "ecp"}, function() ECP = require("korrin_ecp") end)
lazy.group({"ECP2", "PAIR", "ecp2", "fp12"}, function()
    ECP2 = require("korrin_ecp2")
    PAIR = ECP2
    if luatype(ECP2) == "table" then ECP2.ate = ECP2.miller end
end)
lazy.group({"HASH", "H", "KDF", "hash", "sha256", "sha512"}, function()
    HASH = require("korrin_hash")
    H = HASH
end)
lazy.group({"BENCH"}, function() BENCH = require("korrin_bench") end)
lazy.group({"MACHINE"}, function() MACHINE = require("statemachine") end)
lazy.group({"DATE"}, function() DATE = require("date") end)
lazy.group({"I"}, function() I = INSPECT end)

local version_text = VERSION
lazy.group({"V", "VERSION"}, function()
    V = require("semver")
    VERSION = V(version_text)
end)
VERSION = nil

-- The engine; its registries load their base statement sets when first
-- used. Given and Then exist only while the engine starts.
lazy.group({"KOR", "ACK", "IN", "Iam", "OUT", "TMP", "When", "korscript_iscomment",
            "korscript_isempty", "korscript_newline_iter", "preload_scenario", "set_rule",
            "set_scenario",
            "set_sentence", "KORSCRIPT_RULES", "RULE_SETTINGS", "korscript_edit_distance",
            "korscript_normalise"}, function()
    KOR = require("korscript")
    Given = nil
    Then = nil
end, {"Given", "Then"})

-- The data model's functions come with the engine's fields of the data
-- model, which load when first used.
lazy.group({"check_codec", "export_obj", "guess_conversion", "guess_outcast",
            "operate_conversion", "outcast_base58", "outcast_base64", "outcast_bin",
            "outcast_hex", "outcast_string", "outcast_url64", "serialize"}, function()
    local _ = KOR.get
end)

-- The debug statements are a base set of every block: filling a registry
-- loads them with their functions.
lazy.group({"debug_codec", "debug_heap_dump", "debug_heap_schema", "debug_traceback", "limit"},
           function()
    for _, registry in ipairs({"then_steps", "given_steps", "when_steps"}) do
        if rawget(_G, "debug_traceback") then return end
        local _ = KOR[registry]
    end
end)

lazy.start()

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

