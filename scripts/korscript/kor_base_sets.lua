-- The base statement sets in loading order, with the blocks whose registries
-- each fills: the start-up script loads them all, and the command's
-- documentation mode lists them by block.
return {
    { module = 'korscript_given', blocks = { 'given' } },
    { module = 'korscript_when', blocks = { 'when' } },
    { module = 'korscript_hash', blocks = { 'when' } },
    { module = 'korscript_array', blocks = { 'when' } },
    { module = 'korscript_random', blocks = { 'when' } },
    { module = 'korscript_dictionary', blocks = { 'when' } },
    { module = 'korscript_verify', blocks = { 'when' } },
    { module = 'korscript_then', blocks = { 'then' } },
    { module = 'korscript_debug', blocks = { 'given', 'when', 'then' } },
}
