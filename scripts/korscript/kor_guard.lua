-- The heap guard: before every When and Then statement it empties IN and
-- refuses anything in ACK that is not a number, a text that reads as one or
-- an object of our classes. The loader hands this module the native walk
-- over ACK (src/host/heap_guard.cpp).

local native_walk = ...

return function()
    -- The real metatable of a value, as the type function of the helpers reads it.
    local metatable_of = debug.getmetatable

    -- The guard's memory of values it has let through, so that a leaf seen
    -- before costs one table lookup instead of a type test:
    --   passed: number or userdata -> true. A number always passes. A userdata
    --     gets its metatable when it is made and keeps it (the classes set it
    --     only on new objects, the debug library refuses userdata), so one that
    --     passed passes again while its class keeps the type name it had.
    --     Weak keys: the memory keeps no object alive.
    --   class_tables: metatable -> the type name it had when it was found to
    --     mark one of our classes (iskor); checked at every guard, and a renamed
    --     class makes the guard forget everything it let through.
    local passed = setmetatable({}, { __mode = 'k' })
    local class_tables = {}

    local function forget_renamed_classes()
        for mt, name in next, class_tables do
            if rawget(mt, '__name') ~= name then
                class_tables = {}
                passed = setmetatable({}, { __mode = 'k' })
                return
            end
        end
    end

    -- Where a value sits in ACK, for the message that refuses it: searched
    -- only then, so that the guard builds no path while all is well.
    local function place_of(t, wanted, path, depth)
        for key, value in lua_pairs(t) do
            local at = path .. (path == '' and '' or '.') .. tostring(key)
            if rawequal(value, wanted) then return at end
            if luatype(value) == 'table' and depth < 16 then
                local found = place_of(value, wanted, at, depth + 1)
                if found then return found end
            end
        end
        return nil
    end

    local function refuse(value)
        local at = place_of(ACK, value, '', 0) or '?'
        error("the heap holds '" .. at .. "', a " .. type(value)
            .. ', which is neither a number nor a value of our classes', 0)
    end

    -- The first look at a leaf: numbers and userdata whose type name (the
    -- __name of the real metatable, as type reports it) marks one of our classes
    -- pass and are remembered; everything else goes to korguard, which judges
    -- it (texts that read as numbers pass there, the rest raises).
    local function judge_leaf(value, kind)
        if kind == 'number' then
            if value == value then passed[value] = true end
            return
        end
        if kind == 'userdata' then
            local mt = metatable_of(value)
            local name = mt and rawget(mt, '__name')
            if luatype(name) == 'string' and iskor(name) then
                class_tables[mt] = name
                passed[value] = true
                return
            end
        end
        if not iskor(type(value)) and tonumber(value) == nil then refuse(value) end
        korguard(value)
    end

    -- Applies the guard to every leaf of ACK before every When and Then
    -- statement, without building the copy of ACK that deepmap would.
    local function guard_leaves(t)
        for _, value in lua_pairs(t) do
            if not passed[value] then
                local kind = luatype(value)
                if kind == 'table' then
                    guard_leaves(value)
                else
                    judge_leaf(value, kind)
                end
            end
        end
    end

    local function guard_tree(t)
        forget_renamed_classes()
        if luatype(native_walk) == 'function' then
            native_walk(t, guard_leaves)
        else
            guard_leaves(t)
        end
    end

    -- The table the guard left in IN. While it is still that table, without
    -- entries or metatable, emptying IN again would drop nothing: it is kept.
    local emptied_input = nil

    local function input_already_empty()
        return rawequal(IN, emptied_input) and next(IN) == nil and getmetatable(IN) == nil
    end

    local function guard_heap()
        if not input_already_empty() then
            IN.KEYS = {}
            IN = {}
            emptied_input = IN
        end
        guard_tree(ACK)
    end

    return { heap = guard_heap, reset = function() emptied_input = nil end }
end
