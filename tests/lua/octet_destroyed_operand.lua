--! conf: debug=0,memmanager=lw
-- An OCTET that a finaliser brought back can be destroyed by the collector while a native
-- function works on it: in the fixed pool, creating an object runs a full collection once usage
-- passes a mark, and that collection finalises what is pending, the operand among them. The
-- function still reads inside the buffer it took, which lives in the object and so stays while
-- the object is reachable: the copy has the operand's length, and its bytes or, once the
-- collector wiped them, zeros. The sanitizer build runs this script too, where a read of freed
-- memory would be reported.
local O = require'octet'

local text = 'sixteen bytes ok'
local destroyed_inside, copies = false, 0
local function destroyed(o) return not pcall(function() return o:hex() end) end

local holder = setmetatable({v = O.from_string(text)}, {__gc = function(self)
    local keep = {}
    for i = 1, 200 do
        -- Usage passes the mark with the large pad, so that the next creation, the copy's,
        -- runs the collection in which the operand's own finaliser runs.
        local copy = O.new(self.v)
        copies = copies + 1
        assert(#copy == #text, 'the copy has the length taken')
        assert(copy:str() == text or copy:hex() == string.rep('00', #text), 'bytes or zeros')
        if destroyed(self.v) then
            destroyed_inside = true
            break
        end
        keep[i] = O.zero(64000)
    end
end})
holder = nil
collectgarbage('collect')
assert(destroyed_inside, 'the operand was destroyed inside the copy (after ' .. copies .. ')')
collectgarbage('collect')
