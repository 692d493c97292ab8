-- The board script every level shares: moves, score and goals, bonus chips, the two input modes,
-- the HUD texts, the sounds, the closing dialog and the "Level: ..." log rows. A level's own script
-- (Levels/LevelN.lua) gives its settings to Levels.Define and may override any method here.
--
-- Settings: Title, Goal (texts), Moves, Stars = { one, two, three } (scores), and the goals:
-- Score (points), ClearGold, BreakStones, FreeChains (true when the goal applies).

LevelBoard = {}

local CellCoord = Kavo.Match3.Board.CellCoord

local ChipLetters = { Red = "R", Green = "G", Blue = "B", Yellow = "Y", Purple = "P", Orange = "O" }
local PointsPerChip = 20
local PointsForGold = 30
local PointsForStone = 50
local PointsForChain = 50
local MatchBonus = { [4] = 40, [5] = 100 }
-- How long the board must stay without jobs before it counts as settled: long enough for the
-- fall tests the board schedules for the next frame.
local SettleDelay = 0.125
local BlowStep = 0.05
local CrackedStone = "Levels/Board/StoneCracked"

local function Key(c)
    return c.i * 1000 + c.j
end

local function Round(value)
    return math.floor(value + 0.5)
end

-- The bonus kind of a chip ("StripedH", "StripedV", "Bomb"), nil for a plain chip.
local function BonusKind(chip)
    return string.match(chip:GetModel():GetPath(), "^Levels/Chips/(%a+)/")
end

function LevelBoard.New(settings)
    local level = setmetatable({}, { __index = settings })
    level.score = 0
    level.moves = settings.Moves
    level.rows, level.cols = 0, 0
    level.chains = 0
    level.activity = 0
    level.pendingBonus = {}
    level.crackingStones = {}
    level.hudTexts = {}
    level.soundsThisFrame = {}
    return level
end

-- --- Building ---

function LevelBoard:Init()
    local running = Levels.Running
    if running and running.number == self.Number and not running.level then
        running.level = self
        self.running = running
    end
    self.mode = Levels.GetMode()
end

-- Heard for each cell with the size that cell asks for; the grid only grows.
function LevelBoard:OnResize(rows, cols)
    self.rows, self.cols = math.max(self.rows, rows), math.max(self.cols, cols)
end

function LevelBoard:OnAddCell(cell, i, j)
    -- A checker of two shades.
    if (i + j) % 2 == 1 then
        cell:GetBackground():GetTransform():SetAlpha(0.75)
    end
    if cell:HasChain() then
        self.chains = self.chains + 1
        -- The chain is drawn over its chip: attach it again, after the chip.
        local chain = cell:GetChain()
        chain:Detach()
        chain:AttachTo(cell:shared_from_this())
    end
end

-- Centres the board right of the HUD column, writes where its cells are and builds the HUD.
function LevelBoard:Place(root)
    local transform = self.o:GetTransform()
    local size = self.o:GetPosByCoord(CellCoord(0, 1)).x - self.o:GetPosByCoord(CellCoord(0, 0)).x
    local width, height = self.cols * size, self.rows * size
    local area = Levels.BoardArea
    transform:SetPosition(Vector(area.x + (area.width - width) / 2, (Levels.ScreenSize.y - height) / 2))
    local first = self.o:GetPosByCoord(CellCoord(0, 0))
    local next = self.o:GetPosByCoord(CellCoord(1, 1))
    Log(string.format("Level: cells %d %d %d %d %d %d", Round(first.x), Round(first.y), Round(next.x - first.x),
        Round(next.y - first.y), self.cols, self.rows))
    self:BuildHud(root)
end

-- The HUD's texts, top to bottom, with their models. Each has a slot as tall as the longest text it
-- will show (LongestHudTexts), so that nothing moves or overlaps while the level is played.
-- A row marked oneLine never wraps: its text is made smaller until its longest value fits, but not
-- below MinOneLineScale; what is still too wide there is cut with "..." (SetTextCut).
local HudRows = {
    { key = "title", model = "Levels/HUD/Title", oneLine = true },
    { key = "goal", model = "Levels/HUD/Label" },
    { key = "score", model = "Levels/HUD/BigLabel", oneLine = true },
    { key = "moves", model = "Levels/HUD/Label", oneLine = true },
    { key = "left", model = "Levels/HUD/Label" },
}
local MinOneLineScale = 0.6
local HudPadding = 40
local HudGap = 36

-- A score with one digit more than the level's best is the widest the HUD makes room for.
function LevelBoard:LargestScore()
    local best = math.max(self.Score or 0, self.Stars and self.Stars[3] or 0, 1)
    return 10 ^ (#tostring(best) + 1) - 1
end

function LevelBoard:ScoreText(score)
    return self.Score and (score .. " / " .. self.Score) or tostring(score)
end

-- Counts only go down while a level is played: the ones of the board as built are the largest.
function LevelBoard:LongestHudTexts()
    return {
        title = "Level " .. self.Number .. ": " .. self.Title,
        goal = self.Goal,
        score = self:ScoreText(self:LargestScore()),
        moves = "Moves left: " .. self.Moves,
        left = self:GoalProgressText(),
    }
end

function LevelBoard:BuildHud(root)
    local panel = Levels.HudPanel
    local frame = root:GetChild("Panel")
    if frame then
        frame:GetTransform():SetPosition(Vector(panel.x + panel.width / 2, panel.y + panel.height / 2))
    end
    local longest = self:LongestHudTexts()
    local top = panel.y + HudPadding
    self.hud = {}
    local width = panel.width - 2 * HudPadding
    -- The width each one-line text may take, in its own units.
    self.hudRoom = {}
    for _, row in ipairs(HudRows) do
        -- Each text hangs from the top of its slot and wraps within the panel, or shrinks to one line.
        local label = CreateText(row.model)
        label:AttachTo(root)
        label:GetTransform():SetPosition(Vector(panel.x + panel.width / 2, top))
        label:SetVerticalAlignment(Text.ALIGN_TOP)
        label:SetBoxParams(Vector(row.oneLine and 0 or width, 0))
        if row.oneLine then
            SetTextCut(label, longest[row.key], width / MinOneLineScale)
        else
            label:SetText(longest[row.key])
        end
        local size = label:GetTextSize()
        local scale = 1
        if row.oneLine then
            if size.x > width then
                scale = math.max(width / size.x, MinOneLineScale)
                label:GetTransform():SetScale(scale)
            end
            self.hudRoom[row.key] = width / scale
        end
        top = top + size.y * scale + HudGap
        label:SetText("")
        self.hud[row.key] = label
    end
    self.hudTexts = {}
    self:SetHudText("title", longest.title)
    self:SetHudText("goal", longest.goal)
    self:RefreshScore()
    self:ShowGoalProgress()
end

-- Texts change only when what they show changes.
function LevelBoard:SetHudText(key, text)
    if not self.hud or self.hudTexts[key] == text then
        return
    end
    self.hudTexts[key] = text
    local room = self.hudRoom[key]
    if room then
        SetTextCut(self.hud[key], text, room)
    else
        self.hud[key]:SetText(text)
    end
end

-- Score and moves change many times in a frame of a big cascade: the row and the texts follow
-- once, on the next update.
function LevelBoard:ShowScore()
    if self.scorePending then
        return
    end
    self.scorePending = true
    self.o:AddAction(0, function()
        self.scorePending = false
        self:RefreshScore()
    end)
end

function LevelBoard:RefreshScore()
    local row = "Level: score " .. self.score .. " moves " .. self.moves
    if row ~= self.lastScoreRow then
        self.lastScoreRow = row
        Log(row)
    end
    self:SetHudText("score", self:ScoreText(self.score))
    self:SetHudText("moves", "Moves left: " .. self.moves)
end

function LevelBoard:GoalProgressText()
    local parts = {}
    if self.ClearGold then
        parts[#parts + 1] = "Gold tiles: " .. self.o:GetNBacks()
    end
    if self.BreakStones then
        parts[#parts + 1] = "Stones: " .. self.o:GetNStones()
    end
    if self.FreeChains then
        parts[#parts + 1] = "Chained chips: " .. self.chains
    end
    return table.concat(parts, "\n")
end

function LevelBoard:ShowGoalProgress()
    self:SetHudText("left", self:GoalProgressText())
end

-- One sound of a kind a frame, however many cells asked for it.
function LevelBoard:PlaySound(name)
    local root = self.running and self.running.root
    if not root or self.soundsThisFrame[name] then
        return
    end
    if next(self.soundsThisFrame) == nil then
        self.o:AddAction(0, function()
            self.soundsThisFrame = {}
        end)
    end
    self.soundsThisFrame[name] = true
    local sound = CreateObject("Levels/Sounds/" .. name)
    if sound then
        sound:AttachTo(root)
    end
end

function LevelBoard:AddScore(points)
    if points > 0 then
        self.score = self.score + points
        self:ShowScore()
    end
end

-- --- Input: "swap" picks two chips, "drag" drags one onto its neighbour ---

-- Heard after the board has handled the event.
function LevelBoard:OnInputEvent(event)
    local kind = event:GetType()
    if kind == InputEventType.MouseMove or kind == InputEventType.MouseDown then
        self.lastMouse = event:GetMousePosition()
    elseif kind == InputEventType.MouseUp and self.mode == "drag" then
        self.o:DeselectCells()
    end
    if self.refusedFrom then
        local from = self.refusedFrom
        self.refusedFrom = nil
        self:ShowRefusedSwap(from)
    end
    return false
end

-- The picked chip; whether a swap was asked for since it was picked.
function LevelBoard:OnSelectCell(c, mousePosition)
    self.picked = c
    self.swapAsked = false
end

-- A selection that ends with its chip sliding and no swap asked for ends in a refused swap: the
-- board slides the picked chip out and back.
function LevelBoard:OnDeselectCell()
    local picked = self.picked
    self.picked = nil
    if picked and not self.swapAsked and not self.finished then
        local cell = self.o:GetCellSafe(picked)
        if cell and cell:IsBusy() then
            self.refusedFrom = picked
        end
    end
end

-- The chip the picked one was pushed towards (the neighbour on the mouse's side) slides out to
-- meet it and back, and the refusal is heard.
local RefusedSlide = 128 / 3
local RefusedVelocity = 1024 / 3

function LevelBoard:ShowRefusedSwap(from)
    Log("Level: refused swap")
    self:PlaySound("Refused")
    if not self.lastMouse then
        return
    end
    local centre = self.o:GetPosByCoord(from)
    local dx, dy = self.lastMouse.x - centre.x, self.lastMouse.y - centre.y
    local di, dj = 0, 0
    if math.abs(dx) >= math.abs(dy) then
        dj = dx >= 0 and 1 or -1
    else
        di = dy >= 0 and 1 or -1
    end
    local other = self.o:GetCellSafe(CellCoord(from.i + di, from.j + dj))
    if other and other:HasMovableChip() and not other:IsBusy() then
        other:MoveChip(Vector(-dj * RefusedSlide, -di * RefusedSlide), RefusedVelocity, true, true)
    end
end

-- In swap mode a swap comes from a press on the neighbour; one asked for while the mouse is
-- still over the picked chip comes from a drag.
function LevelBoard:IsDragSwap(target)
    return self.lastMouse ~= nil and self.o:GetCoordByPos(self.lastMouse) ~= target
end

function LevelBoard:InterchangeCellsRequest(target, selected)
    self.swapAsked = true
    if self.finished or self.moves <= 0 then
        return false
    end
    if self.mode == "swap" and self:IsDragSwap(target) then
        return false
    end
    self.moves = self.moves - 1
    self.lastSwap = { target, selected }
    -- The board itself plays "Match3/ChipSwap.ogg" for the swap.
    self:ShowScore()
    if self.moves == 0 then
        self.o:SetEnabled(false)
    end
    return true
end

-- --- Matches, bonus chips and goals ---

function LevelBoard:ProceedMatchRequest(match)
    return not self.stopped
end

-- Four in a line leave a striped chip, five a bomb, at the swapped cell when it is in the line.
function LevelBoard:PlanBonus(coords, count)
    local candidates = {}
    if self.lastSwap then
        candidates = { self.lastSwap[1], self.lastSwap[2] }
    end
    local inLine = {}
    for index = 0, count - 1 do
        inLine[Key(coords:get(index))] = true
    end
    candidates[#candidates + 1] = coords:get(math.floor(count / 2))
    for index = 0, count - 1 do
        candidates[#candidates + 1] = coords:get(index)
    end
    local horizontal = coords:get(0).i == coords:get(count - 1).i
    local kind = count >= 5 and "Bomb" or (horizontal and "StripedH" or "StripedV")
    for _, c in ipairs(candidates) do
        local cell = inLine[Key(c)] and self.o:GetCellSafe(c)
        if cell and cell:HasChip() and not cell:HasSpawn() and not cell:HasChain() then
            self.pendingBonus[Key(c)] = "Levels/Chips/" .. kind .. "/" .. cell:GetChip():GetName()
            return
        end
    end
end

function LevelBoard:OnProceedMatch(match, effects)
    local coords = match.coords
    local count = coords:size()
    Log("Level: match " .. count)
    self:PlaySound("Match")
    if count >= 4 then
        self:PlanBonus(coords, count)
        self:AddScore(MatchBonus[math.min(count, 5)])
    end
end

-- A bonus chip about to go clears its row, its column or the cells around it.
function LevelBoard:FireBonus(c, kind)
    local targets = {}
    if kind == "StripedH" then
        for j = 0, self.cols - 1 do
            targets[#targets + 1] = CellCoord(c.i, j)
        end
    elseif kind == "StripedV" then
        for i = 0, self.rows - 1 do
            targets[#targets + 1] = CellCoord(i, c.j)
        end
    else
        for i = c.i - 1, c.i + 1 do
            for j = c.j - 1, c.j + 1 do
                targets[#targets + 1] = CellCoord(i, j)
            end
        end
    end
    for _, t in ipairs(targets) do
        if t ~= c and self.o:IsCellExists(t) then
            self.o:BlowCell(t, BlowStep * (math.abs(t.i - c.i) + math.abs(t.j - c.j)))
        end
    end
    self:PlaySound("Bonus")
end

function LevelBoard:OnCellMatchBefore(c)
    local cell = self.o:GetCell(c)
    if cell:HasChip() and not cell:HasChain() then
        local kind = BonusKind(cell:GetChip())
        if kind then
            self:FireBonus(c, kind)
        end
    end
end

function LevelBoard:OnCellMatch(c)
    local cell = self.o:GetCell(c)
    if cell:HasStone() then
        -- A whole stone cracks; the cracked one goes.
        if cell:GetStone():GetName() == "StoneCracked" then
            self:AddScore(PointsForStone)
        else
            self.crackingStones[Key(c)] = true
        end
        self:PlaySound("StoneBreak")
        return
    end
    if cell:HasChain() then
        self.chains = self.chains - 1
        self:AddScore(PointsForChain)
        self:PlaySound("StoneBreak")
        return
    end
    if cell:HasBack() then
        self:AddScore(PointsForGold)
    end
    if cell:HasChip() then
        self:AddScore(PointsPerChip)
    end
end

-- A freed cell takes the bonus chip its match earned, or its stone back, cracked.
function LevelBoard:OnCellFree(c)
    local key = Key(c)
    local cell = self.o:GetCell(c)
    if self.crackingStones[key] then
        self.crackingStones[key] = nil
        cell:SetStone(CrackedStone)
        return
    end
    local bonus = self.pendingBonus[key]
    if bonus then
        self.pendingBonus[key] = nil
        cell:SetChip(bonus)
    end
end

-- --- Settling: after the last job ends and nothing starts for a moment ---

function LevelBoard:OnCellJobsStart(c)
    self.activity = self.activity + 1
end

function LevelBoard:OnCellJobsFinish(c)
    self:RequestSettleCheck()
end

function LevelBoard:OnRebuildBorder()
    -- The board has been shown: it may already be still.
    self:RequestSettleCheck()
end

function LevelBoard:RequestSettleCheck()
    self.activity = self.activity + 1
    if self.settleCheckPending or self.stopped then
        return
    end
    self.settleCheckPending = true
    local mark = self.activity
    self.o:AddAction(SettleDelay, function()
        self.settleCheckPending = false
        if self.stopped then
            return
        end
        if mark ~= self.activity then
            self:RequestSettleCheck()
        elseif not self:AnyCellBusy() then
            self:OnSettled()
        end
    end)
end

function LevelBoard:AnyCellBusy()
    for i = 0, self.rows - 1 do
        for j = 0, self.cols - 1 do
            local cell = self.o:GetCellSafe(i, j)
            if cell and cell:IsBusy() then
                return true
            end
        end
    end
    return false
end

function LevelBoard:CellLetter(cell)
    if not cell then
        return "."
    end
    if cell:HasStone() then
        return "#"
    end
    if not cell:HasChip() then
        return "."
    end
    if cell:HasChain() then
        return "@"
    end
    local chip = cell:GetChip()
    local letter = ChipLetters[chip:GetName()] or "?"
    return BonusKind(chip) and string.lower(letter) or letter
end

function LevelBoard:GridText()
    local rows = {}
    for i = 0, self.rows - 1 do
        local row = {}
        for j = 0, self.cols - 1 do
            row[#row + 1] = self:CellLetter(self.o:GetCellSafe(i, j))
        end
        rows[#rows + 1] = table.concat(row)
    end
    return table.concat(rows, "/")
end

function LevelBoard:IsComplete()
    return (not self.Score or self.score >= self.Score) and (not self.ClearGold or self.o:GetNBacks() == 0) and
        (not self.BreakStones or self.o:GetNStones() == 0) and (not self.FreeChains or self.chains == 0)
end

function LevelBoard:StarsFor(score)
    local stars = 1
    for count = 2, 3 do
        if self.Stars and self.Stars[count] and score >= self.Stars[count] then
            stars = count
        end
    end
    return stars
end

-- Whether any swap of two neighbouring chips would make a run.
function LevelBoard:HasPossibleSwap()
    for i = 0, self.rows - 1 do
        for j = 0, self.cols - 1 do
            local here = CellCoord(i, j)
            for _, there in ipairs({ CellCoord(i, j + 1), CellCoord(i + 1, j) }) do
                local a, b = self.o:GetCellSafe(here), self.o:GetCellSafe(there)
                if a and b and a:HasMovableChip() and b:HasMovableChip() and
                    self.o:TestPossibleInterchange(here, there, true) then
                    return true
                end
            end
        end
    end
    return false
end

-- A board without a possible swap gets new chips in its movable cells (never a ready run).
function LevelBoard:Reshuffle()
    for attempt = 1, 5 do
        for i = 0, self.rows - 1 do
            for j = 0, self.cols - 1 do
                local cell = self.o:GetCellSafe(i, j)
                if cell and cell:HasMovableChip() then
                    self.o:SetRandomChip(CellCoord(i, j))
                end
            end
        end
        if self:HasPossibleSwap() then
            return
        end
    end
end

function LevelBoard:OnSettled()
    if not self.finished and self.moves > 0 and not self:IsComplete() and not self:HasPossibleSwap() then
        self:Reshuffle()
    end
    Log("Level: grid " .. self:GridText())
    self:ShowGoalProgress()
    if self.finished then
        return
    end
    if self:IsComplete() then
        self:Finish(true)
    elseif self.moves <= 0 then
        self:Finish(false)
    end
end

function LevelBoard:Finish(won)
    self:RefreshScore()
    self.finished = true
    self.o:SetEnabled(false)
    self.won = won
    self.stars = won and self:StarsFor(self.score) or 0
    Log(string.format("Level: %s %d %d", won and "complete" or "failed", self.Number, self.score))
    self:PlaySound(won and "LevelComplete" or "LevelFailed")
    local root = self.running and self.running.root
    if root then
        Levels.ShowResult({ won = won, score = self.score, stars = self.stars })
        local dialog = CreateObject("Levels/HUD/Dialog")
        if dialog then
            dialog:AttachTo(root)
        end
    end
end

-- The level is going away: no more delayed work.
function LevelBoard:Stop()
    self.stopped = true
end

-- The hooks the board asks for an answer, and those the levels need not hear.
function LevelBoard:TestChipFallDownPossibility(c)
    return true
end

function LevelBoard:TestChipFallDownTargetPossibility(c)
    return true
end

function LevelBoard:OnChipMoveFinish(c) end
function LevelBoard:OnCellNewChip(c) end
function LevelBoard:OnChipFallDown(c)
    self:PlaySound("Land")
end
function LevelBoard:OnReshuffleFinish() end

-- --- The dialog that closes a level: the result and its stars; a click or a key closes it ---

local DialogClass = {}
DialogClass.__index = DialogClass

function LevelDialog()
    return setmetatable({}, DialogClass)
end

function DialogClass:Init()
    local running = Levels.Running
    self.result = running and running.result or { won = false, score = 0, stars = 0 }
    local result = self.result
    local dialog = self.o:shared_from_this()
    local function Label(model, y, text)
        local label = CreateText(model)
        label:AttachTo(dialog)
        label:GetTransform():SetPosition(Vector(0, y))
        label:SetText(text)
    end
    Label("Levels/HUD/Title", -176, result.won and "Level complete!" or "Out of moves")
    Label("Levels/HUD/Label", -40, "Score: " .. result.score)
    Label("Levels/HUD/Label", 160, "Click to continue")
    if result.won then
        for star = 1, 3 do
            local icon = CreateObject(star <= result.stars and "Levels/HUD/Star" or "Levels/HUD/StarEmpty")
            icon:AttachTo(dialog)
            icon:GetTransform():SetPosition(Vector((star - 2) * 96, 60))
        end
    end
    -- A click that was meant for the board does not close the dialog at once.
    self.o:AddAction(0.25, function()
        if running then
            running.resultReady = true
        end
    end)
end

function DialogClass:OnInputEvent(event)
    local kind = event:GetType()
    local closes = (kind == InputEventType.MouseDown and event:GetMouseButton() == MouseButton.Left) or
        (kind == InputEventType.KeyDown and (event:GetKeyCode() == KeyCode.Enter or
            event:GetKeyCode() == KeyCode.Escape or event:GetKeyCode() == KeyCode.Space))
    if closes then
        Levels.CloseResult()
    end
    return closes
end
