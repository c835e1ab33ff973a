-- The statement registries: the Given, When and Then sentences with the
-- functions that carry them out. A registry is filled with its base
-- statement sets (kor_base_sets) when it is first used, so a program pays
-- only for the blocks it has and a Lua run for none. The When sets of that
-- block alone wait longer: until a line matches nothing loaded, or a script
-- reads the registry; a script reading a registry, or listing the engine's
-- fields, finds it complete.

-- The host's uncounted(f), which makes f a function whose work the run's
-- instruction bound does not count: loading is start-up's work, which the
-- bound never counted.
local uncounted = ... or function(f) return f end

return function(KOR)
    local FIELDS = { 'given_steps', 'when_steps', 'then_steps' }
    local FIELD_OF = { given = 'given_steps', when = 'when_steps', ['then'] = 'then_steps' }
    local REGISTRAR_OF = { given_steps = 'Given', when_steps = 'When', then_steps = 'Then' }

    -- The base sets of each registry, in loading order: those loaded with
    -- the registry, and the When sets of that block alone, loaded when the
    -- registry is first walked in full. Most programs use a few When
    -- statements, often a scenario's only.
    local base_sets = { given_steps = {}, when_steps = {}, then_steps = {} }
    local later_sets = { given_steps = {}, when_steps = {}, then_steps = {} }
    for _, set in ipairs(require('kor_base_sets')) do
        for _, block in ipairs(set.blocks) do
            local field = FIELD_OF[block]
            local later = field == 'when_steps' and #set.blocks == 1
            table.insert((later and later_sets or base_sets)[field], set.module)
        end
    end

    local pending = { given_steps = true, when_steps = true, then_steps = true }
    local loaded_sets = {}

    -- What a set that fills several registries registers into one not yet
    -- filled waits there until that registry's own base sets are in, so
    -- every registry holds its statements in the order of the sets.
    local queued = { given_steps = {}, when_steps = {}, then_steps = {} }
    local loading = false

    -- The registration functions, by global name; a sentence is registered once.
    local registrars = {}

    -- The registry a sentence goes into: the engine's, or while the sets a
    -- registry held back load, that registry (a script may have replaced
    -- the engine's since).
    local filling = {}

    -- The registry of each block while it holds sets back, and the
    -- sentences of those sets (kor_later_sentences), read when a sentence is
    -- first registered meanwhile: it conflicts with them as if they were in.
    local holding = {}
    local later_sentences = {}

    local function held_back(registry, field, text)
        if holding[field] ~= registry then return false end
        local sentences = later_sentences[field]
        if not sentences then
            sentences = {}
            local lists = require('kor_later_sentences')
            for _, set in ipairs(later_sets[field]) do
                for _, sentence in ipairs(lists[set]) do sentences[sentence] = true end
            end
            later_sentences[field] = sentences
        end
        return sentences[text] == true
    end

    local function registrar(field, conflict)
        return function(text, fn)
            if loading and pending[field] then
                table.insert(queued[field], { text = text, fn = fn })
                return
            end
            local registry = filling[field] or KOR[field]
            KOR.assert(not rawget(registry, text) and not held_back(registry, field, text),
                conflict .. text)
            registry[text] = fn
        end
    end

    local CONFLICT = 'Conflicting statement loaded by scenario: '
    registrars.Given = registrar('given_steps', CONFLICT)
    registrars.When = registrar('when_steps', CONFLICT)
    registrars.Then = registrar('then_steps', 'Conflicting statement loaded by scenario : ')

    -- Runs load with the collector paused: loading makes objects that stay,
    -- so collecting while it runs would walk them for nothing.
    local function paused(load)
        local running = collectgarbage('isrunning')
        if running then collectgarbage('stop') end
        local ok, err = pcall(load)
        if running then collectgarbage('restart') end
        if not ok then error(err, 0) end
    end

    local function load_sets(sets)
        for _, module in ipairs(sets) do
            if not loaded_sets[module] then
                loaded_sets[module] = true
                require(module)
            end
        end
    end

    -- The base sets register through the engine's functions, whatever a
    -- script has done with the globals that hold them.
    local function with_registrars(load)
        local saved = {}
        for name, fn in next, registrars do
            saved[name] = { rawget(_G, name) }
            rawset(_G, name, fn)
        end
        local outer = loading
        loading = true
        local ok, err = pcall(paused, load)
        loading = outer
        for name, value in next, saved do rawset(_G, name, value[1]) end
        if not ok then error(err, 0) end
    end

    -- Loads the sets a registry held back, into that registry.
    local function load_later(registry, field)
        setmetatable(registry, nil)
        holding[field] = nil
        local outer = filling[field]
        filling[field] = registry
        local ok, err = pcall(with_registrars, function() load_sets(later_sets[field]) end)
        filling[field] = outer
        if not ok then error(err, 0) end
    end

    -- A registry with sets held back completes itself when a script reads a
    -- sentence it lacks or walks it; the engine's own walk goes over what
    -- is loaded first (raw), and over the whole registry on a miss.
    local function hold_back(registry, field)
        if #later_sets[field] == 0 then return end
        holding[field] = registry
        setmetatable(registry, {
            __index = uncounted(function(t, text)
                load_later(t, field)
                return rawget(t, text)
            end),
            __pairs = uncounted(function(t)
                load_later(t, field)
                return next, t, nil
            end),
        })
    end

    local function load_registry(field)
        pending[field] = nil
        local registry = {}
        rawset(KOR, field, registry)
        hold_back(registry, field)
        with_registrars(function() load_sets(base_sets[field]) end)
        local register = registrars[REGISTRAR_OF[field]]
        for _, entry in ipairs(queued[field]) do register(entry.text, entry.fn) end
        queued[field] = {}
        return registry
    end

    -- Other fields of the engine come from modules loaded when one of their
    -- fields is first read; a field a script set before keeps its value.
    local field_groups = {}
    local pending_fields = {}
    local claimed_fields = {}
    local loading_fields = 0

    local function load_fields(group)
        if group.loaded then return end
        group.loaded = true
        local saved = {}
        for _, field in ipairs(group.fields) do
            pending_fields[field] = nil
            if claimed_fields[field] then saved[field] = { rawget(KOR, field) } end
        end
        loading_fields = loading_fields + 1
        local ok, err = pcall(paused, group.load)
        loading_fields = loading_fields - 1
        for field, value in next, saved do rawset(KOR, field, value[1]) end
        if not ok then error(err, 0) end
    end

    setmetatable(KOR, {
        __index = uncounted(function(_, field)
            if pending[field] then return load_registry(field) end
            local group = pending_fields[field]
            if group then
                load_fields(group)
                return rawget(KOR, field)
            end
            return nil
        end),
        -- A registry a script replaces is its own: no base set goes into it.
        __newindex = uncounted(function(t, field, value)
            pending[field] = nil
            if pending_fields[field] and loading_fields == 0 then
                pending_fields[field] = nil
                claimed_fields[field] = true
            end
            rawset(t, field, value)
        end),
        __pairs = uncounted(function(t)
            for _, field in ipairs(FIELDS) do
                if pending[field] then load_registry(field) end
            end
            for _, group in ipairs(field_groups) do load_fields(group) end
            return next, t, nil
        end),
    })

    Given, When, Then = registrars.Given, registrars.When, registrars.Then

    -- Declares fields of the engine that load defines when one is first read.
    return function(fields, load)
        local group = { fields = fields, load = load }
        field_groups[#field_groups + 1] = group
        for _, field in ipairs(fields) do pending_fields[field] = group end
    end
end
