-- A level that agrees to everything (used by the board benchmark).
class 'BenchBoard'
function BenchBoard:__init() end
function BenchBoard:InterchangeCellsRequest(target, selected) return true end
function BenchBoard:ProceedMatchRequest(match) return true end
function BenchBoard:TestChipFallDownPossibility(c) return true end
function BenchBoard:TestChipFallDownTargetPossibility(c) return true end
-- The hooks it need not hear: a level must define every required hook.
for _, hook in ipairs({ "OnResize", "OnAddCell", "OnSelectCell", "OnDeselectCell", "OnProceedMatch",
    "OnCellMatchBefore", "OnCellMatch", "OnChipMoveFinish", "OnCellJobsStart", "OnCellJobsFinish", "OnCellNewChip",
    "OnChipFallDown", "OnCellFree", "OnRebuildBorder", "OnReshuffleFinish" }) do
    BenchBoard[hook] = function() end
end
