__syntax_before = true
local x = = 1
