class 'ScriptedChip'
function ScriptedChip:__init() end
-- Matches only in a player's swap, and never a chip named Blue.
function ScriptedChip:IsMatching(other, userSwap)
    return userSwap and other:GetName() ~= "Blue"
end
