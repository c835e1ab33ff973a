-- Failure reports of the Korscript engine: the trace and a summary of the
-- heap, or its contents at the highest verbosity.

return function(KOR)
    -- Heap summary for failure reports below the highest verbosity: names,
    -- types and sizes, never contents, since the heap holds private keys.
    local function value_shape(value)
        local kind = type(value)
        if kind == 'string' or kind == 'korrin.octet' then
            return kind .. '[' .. #value .. ']'
        end
        if iskor(kind) then
            local ok, bytes = pcall(function() return value:octet() end)
            if ok and type(bytes) == 'korrin.octet' then return kind .. '[' .. #bytes .. ']' end
        end
        return kind
    end

    local function summarise(lines, path, value, depth)
        if luatype(value) ~= 'table' then
            table.insert(lines, path .. ': ' .. value_shape(value))
            return
        end
        if depth > 16 then
            table.insert(lines, path .. ': table')
            return
        end
        local keys = {}
        for k in pairs(value) do table.insert(keys, k) end
        table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
        if #keys == 0 then table.insert(lines, path .. ': table[0]') end
        for _, k in ipairs(keys) do
            summarise(lines, path .. '.' .. tostring(k), value[k], depth + 1)
        end
    end

    function KOR.heap_summary()
        local lines = {}
        summarise(lines, 'IN', IN, 0)
        summarise(lines, 'ACK', ACK, 0)
        summarise(lines, 'OUT', OUT, 0)
        for _, line in ipairs(lines) do warn(line) end
    end

    -- The trace and the heap; contents only at the highest verbosity.
    function KOR.debug()
        if luatype(debug_traceback) ~= 'function' then return end
        debug_traceback()
        if DEBUG > 2 and luatype(debug_heap_dump) == 'function' then
            debug_heap_dump()
        else
            KOR.heap_summary()
        end
    end

    -- What the host shows after the error line of a failed run, from
    -- verbosity 2: the failed statement, the trace and the heap.
    function KOR.show_failure()
        if KOR.failed_statement then warn(trim(KOR.failed_statement)) end
        KOR.failed_statement = nil
        KOR.debug()
    end

    function KOR.debug_json()
        write(JSON.encode({ TRACE = KOR.traceback, HEAP = KOR.heap() }))
    end
end
