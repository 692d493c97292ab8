-- A level that agrees to everything (used by the board benchmark).
class 'BenchBoard'
function BenchBoard:__init() end
function BenchBoard:InterchangeCellsRequest(target, selected) return true end
function BenchBoard:ProceedMatchRequest(match) return true end
function BenchBoard:TestChipFallDownPossibility(c) return true end
function BenchBoard:TestChipFallDownTargetPossibility(c) return true end
