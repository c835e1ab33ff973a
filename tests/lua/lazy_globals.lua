--! conf: debug=1
-- Start-up loads the codecs, classes and the Korscript engine only when a
-- script first reads one of their globals; a script sees the environment
-- that loading everything at start-up gave it.

-- What a script assigned or cleared before a group loaded stays as it set it,
-- whichever global of the group loads it.
OCTET = nil
JSON = 'mine'
function Given() return 'my Given' end
assert(luatype(hex) == 'function' and luatype(octet) == 'table', 'the OCTET group loads')
assert(OCTET == nil and O == octet, 'OCTET stays cleared, O is the class')
assert(luatype(KOR) == 'table' and luatype(When) == 'function', 'the engine loads')
assert(Given() == 'my Given' and Then == nil, 'the engine keeps Given as the script set it')
assert(JSON == 'mine', 'JSON stays the script\'s')

-- The registries are complete whenever a script reads them, the base sets
-- first and then the debug statements, before any program is parsed.
assert(luatype(KOR.given_steps.nothing) == 'function', 'a base Given statement')
assert(luatype(KOR.when_steps.backtrace) == 'function', 'a debug statement, debug being on')
assert(luatype(KOR.then_steps["print ''"]) == 'function', 'a base Then statement')

-- Listing the globals lists every one that eager loading defined, with the
-- debug statements' functions since debug is on (and fails, copy and with, from the test
-- helpers).
local expected = [[
ACK AES ARCH BENCH BIG CBOR CODE CONF DATE DEBUG ECDH ECP ECP2 Given H HASH I IN INSPECT INT
Iam JSON KDF KOR KORSCRIPT_RULES MACHINE O OUT PAIR REQUIRED RNGSEED RULE_SETTINGS TMP V
VERSION When _G _VERSION act aes array_contains assert base58 base64 big bin bit32 cbor_codec check_codec
collectgarbage content copy coroutine debug debug_codec debug_heap_dump debug_heap_schema
debug_traceback deepcopy deepmap ecdh ecp ecp2 encoding_names error exitcode export_obj fails
fatal fatal_report fif fp12 get_format getmetatable guess_conversion guess_outcast hash help
hex input_encoding io ipairs isarray isdictionary iskor json_codec kor_fatal korguard
korscript_edit_distance korscript_iscomment korscript_isempty korscript_newline_iter
korscript_normalise limit load loadstring lua_ipairs lua_pairs luatype math next octet
operate_conversion outcast_base58 outcast_base64 outcast_bin outcast_hex outcast_string
outcast_url64 output_encoding pairs parse_prefix pcall preload_scenario print printerr random
random16 random32
random8 random_int16 random_int32 random_int8 rawequal rawget rawlen rawset require
require_once runtime_random256 select serialize set_rule set_scenario set_sentence setmetatable
sha256 sha512 sort_apply sort_ipairs sort_pairs str strcasecmp string strtok table tonumber
tostring trim trimq type url64 utf8 warn with write xpcall xxx]]
local names = {}
for name in pairs(_G) do names[#names + 1] = name end
table.sort(names)
local wanted = {}
for name in string.gmatch(expected, '%S+') do wanted[#wanted + 1] = name end
assert(table.concat(names, ' ') == table.concat(wanted, ' '), table.concat(names, ' '))

-- Once everything is loaded the globals table has no metatable, as before.
assert(getmetatable(_G) == nil, 'no metatable on the globals table')

-- Values are what start-up made them.
assert(VERSION.original and VERSION == V(VERSION.original), 'the version object')
assert(PAIR == ECP2 and ECP2.ate == ECP2.miller and INT == BIG and H == HASH and I == INSPECT)
exitcode(0)
