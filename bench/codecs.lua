-- Encodes and decodes a document of about 1 MB with the JSON and the CBOR codec.
-- Scripts reach no clock: codecs.sh times one run per mode from outside and takes
-- differences. The mode comes as the DATA text:
--   build                 make the document only
--   json-encode N         make it, encode it N times
--   json-ready            make it, encode it once
--   json-decode N         make it, encode it once, decode it N times
--   cbor-encode N, cbor-ready, cbor-decode N   the same with CBOR

local mode, count = (DATA or "build"):match("^%s*(%S+)%s*(%d*)")
count = tonumber(count) or 1

local RECORDS = 4000

local function record(i)
    local key = {}
    for j = 1, 8 do
        key[j] = string.format("%08x", (i * 1103515245 + j * 12345) & 0x7fffffff)
    end
    return {
        id = i,
        name = "participant number " .. i,
        key = table.concat(key),
        score = i / 8,
        ratio = (i % 97) / 97,
        tags = { "alpha", "beta", "gamma\n\"quoted\"" },
        flags = { active = i % 2 == 0, admin = i % 7 == 0 },
        history = { i, i + 1, i + 2, i + 3, i * 1000 },
    }
end

local function make_document()
    local records = {}
    for i = 1, RECORDS do
        records[i] = record(i)
    end
    return { version = 1, records = records, title = "codec benchmark" }
end

local codecs = {
    json = { encode = JSON.encode, decode = JSON.decode },
    cbor = { encode = CBOR.encode, decode = CBOR.decode },
}

local document = make_document()
local name, action = mode:match("^(%a+)%-(%a+)$")
local codec = codecs[name or ""]
if mode == "build" then
    print("built " .. RECORDS .. " records")
elseif codec and action == "encode" then
    local text
    for _ = 1, count do
        text = codec.encode(document)
    end
    print(name .. " document: " .. #text .. " bytes")
elseif codec and (action == "ready" or action == "decode") then
    local text = codec.encode(document)
    local decoded = document
    if action == "decode" then
        for _ = 1, count do
            decoded = codec.decode(text)
        end
    end
    assert(#decoded.records == RECORDS, "decoded document lost records")
    print(name .. " document: " .. #text .. " bytes")
else
    error("unknown mode: " .. tostring(DATA))
end
