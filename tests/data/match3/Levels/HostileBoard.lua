-- A level whose hooks run what a test puts into the global table "hostile" (hostile.OnDestroy,
-- hostile.OnCellJobsStart, ...); each gets the level instance and the hook's arguments.
class 'HostileBoard'
function HostileBoard:__init() end
local function run(name, self, ...)
    local hook = hostile and hostile[name]
    if hook then return hook(self, ...) end
end
function HostileBoard:OnDestroy() run('OnDestroy', self) end
function HostileBoard:OnCellJobsStart(c) run('OnCellJobsStart', self, c) end
function HostileBoard:OnCellJobsFinish(c) run('OnCellJobsFinish', self, c) end
function HostileBoard:OnChipMoveFinish(c) run('OnChipMoveFinish', self, c) end
function HostileBoard:OnCellFree(c) run('OnCellFree', self, c) end
function HostileBoard:OnDeselectCell() run('OnDeselectCell', self) end
function HostileBoard:InterchangeCellsRequest(target, selected) return true end
function HostileBoard:ProceedMatchRequest(match) return true end
function HostileBoard:TestChipFallDownPossibility(c) return true end
function HostileBoard:TestChipFallDownTargetPossibility(c) return true end
-- The other hooks a level must have, doing nothing.
function HostileBoard:OnResize(rows, cols) end
function HostileBoard:OnAddCell(c, i, j) end
function HostileBoard:OnSelectCell(c, mousePos) end
function HostileBoard:OnProceedMatch(match, effects) end
function HostileBoard:OnCellMatchBefore(c) end
function HostileBoard:OnCellMatch(c) end
function HostileBoard:OnCellNewChip(c) end
function HostileBoard:OnChipFallDown(c) end
function HostileBoard:OnRebuildBorder() end
function HostileBoard:OnReshuffleFinish() end
function HostileBoard:OnCellItemFallDown(c, velocity, userMove) end
