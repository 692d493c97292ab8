-- The first demo level: records every board hook into hook_log.
hook_log = {}
local function log(text)
    hook_log = hook_log or {}
    hook_log[#hook_log + 1] = text
end
local function at(c) return "(" .. c.i .. "," .. c.j .. ")" end

class 'DemoBoard'
function DemoBoard:__init() self.orb_cloning_probability = orb_probability end
function DemoBoard:OnResize(rows, cols) log("OnResize " .. rows .. "x" .. cols) end
function DemoBoard:OnAddCell(cell, i, j) log("OnAddCell (" .. i .. "," .. j .. ")") end
function DemoBoard:OnSelectCell(c, mousePos) log("OnSelectCell " .. at(c)) end
function DemoBoard:OnDeselectCell() log("OnDeselectCell") end
function DemoBoard:InterchangeCellsRequest(target, selected)
    log("InterchangeCellsRequest " .. at(target) .. at(selected))
    return allow_swaps ~= false
end
function DemoBoard:ProceedMatchRequest(match)
    log("ProceedMatchRequest")
    if fail_matches then error("the level refuses by failing") end
    return allow_matches ~= false
end
function DemoBoard:OnProceedMatch(match, effects) log("OnProceedMatch") end
function DemoBoard:OnCellMatchBefore(c) log("OnCellMatchBefore " .. at(c)) end
function DemoBoard:OnCellMatch(c) log("OnCellMatch " .. at(c)) end
function DemoBoard:OnChipMoveFinish(c) end
function DemoBoard:OnCellJobsStart(c) end
function DemoBoard:OnCellJobsFinish(c) end
function DemoBoard:OnCellNewChip(c) end
function DemoBoard:OnChipFallDown(c) end
function DemoBoard:TestChipFallDownPossibility(c) return true end
function DemoBoard:TestChipFallDownTargetPossibility(c) return true end
function DemoBoard:OnCellFree(c) log("OnCellFree " .. at(c)) end
function DemoBoard:OnRebuildBorder() log("OnRebuildBorder") end
function DemoBoard:OnReshuffleFinish() log("OnReshuffleFinish") end
function DemoBoard:OnCellItemFallDown(c, velocity, userMove)
    log("OnCellItemFallDown " .. at(c) .. " " .. velocity .. " " .. tostring(userMove))
end
