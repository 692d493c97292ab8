-- The demo game's levels as the rest of the game sees them:
--   Levels.Count, Levels.Describe(n), Levels.Start(n, parent, onFinished), Levels.Abort().
-- Each level is a board model (Levels/LevelN.xml) whose script (Levels/LevelN.lua) gives its goals
-- to Levels.Define; the play itself is the shared board script in Levels/LevelBoard.lua.

Levels = Levels or {}
Levels.Count = 6
Levels.Settings = Levels.Settings or {}

-- The screen the levels are laid out for (scene units), the HUD's panel at its left and the area
-- right of it where the board is centred (8 columns and 8 rows with their frame fit).
Levels.ScreenSize = { x = 1600, y = 1200 }
Levels.HudPanel = { x = 16, y = 72, width = 480, height = 1056 }
Levels.BoardArea = { x = 512, width = 1072 }

local function Include(path)
    GetScriptManager():IncludeFile(path)
end

-- Records a level's settings and makes the class its board model names ("LevelN").
function Levels.Define(number, settings)
    settings.Number = number
    setmetatable(settings, { __index = LevelBoard })
    Levels.Settings[number] = settings
    _G["Level" .. number] = function()
        return LevelBoard.New(settings)
    end
    return settings
end

function Levels.Describe(number)
    local settings = Levels.Settings[number]
    if not settings then
        return { Title = "", Goal = "" }
    end
    return { Title = settings.Title, Goal = settings.Goal }
end

-- "swap": pick a chip, then its neighbour; "drag": press on a chip and drag it onto a neighbour.
-- Levels.Mode, when set, wins over the profile (tests and tools set it).
function Levels.GetMode()
    if Levels.Mode then
        return Levels.Mode
    end
    local ok, mode = pcall(function()
        return GetApplication():GetProfileManager():GetCurrentProfile():GetModel():Get("Mode", "swap")
    end)
    if ok and (mode == "swap" or mode == "drag") then
        return mode
    end
    return "swap"
end

-- Builds level n under parent and starts it. onResult(won, score, stars), when given, runs once as
-- the level's closing dialog appears (a win is kept from then on, however the dialog goes);
-- onFinished(won, score, stars) runs once, after the player has closed that dialog and the level's
-- objects are gone.
function Levels.Start(number, parent, onFinished, onResult)
    Levels.Abort()
    local settings = Levels.Settings[number]
    if not settings then
        local reason = Levels.LoadErrors[number] or ("there is no level " .. tostring(number))
        Log("Level: " .. reason)
        return false, reason
    end
    Log("Level: start " .. number)
    local scripts = GetScriptManager()
    local errorsBefore = scripts:GetReportedErrorCount()
    local root = CreateObject("Levels/Level")
    if not root then
        return false, "the model Levels/Level could not be made"
    end
    root:AttachTo(parent)
    Levels.Running = { number = number, root = root, onFinished = onFinished, onResult = onResult }
    local board = CreateObject("Levels/Level" .. number)
    local level = Levels.Running.level
    if not board or not level then
        Levels.Abort()
        if scripts:GetReportedErrorCount() > errorsBefore then
            return false, scripts:GetLastError()
        end
        return false, "the board Levels/Level" .. number .. " could not be made (see the log)"
    end
    board:AttachTo(root)
    level:Place(root)
    return true
end

-- Removes the running level without telling its caller (quit to the menu).
function Levels.Abort()
    local running = Levels.Running
    Levels.Running = nil
    if running then
        if running.level then
            running.level:Stop()
        end
        running.root:Detach()
    end
end

-- The level has been played out: its result is shown from now on.
function Levels.ShowResult(result)
    local running = Levels.Running
    if not running or running.result then
        return
    end
    running.result = result
    if running.onResult then
        running.onResult(result.won, result.score, result.stars)
    end
end

-- Whether the running level shows its result; closes the result dialog when it takes input yet.
-- Whatever closes the dialog (its click, Enter, Escape) comes through here.
function Levels.CloseResult()
    local running = Levels.Running
    if not running or not running.result then
        return false
    end
    if running.resultReady then
        local result = running.result
        Levels.Finish(result.won, result.score, result.stars)
    end
    return true
end

-- The level has been played out and its dialog closed.
function Levels.Finish(won, score, stars)
    local running = Levels.Running
    if not running then
        return
    end
    Levels.Abort()
    if running.onFinished then
        running.onFinished(won, score, stars)
    end
end

-- A level file that fails is left out; the error it gave is shown when the level is chosen.
Levels.LoadErrors = {}
Include("Levels/LevelBoard.lua")
for number = 1, Levels.Count do
    local scripts = GetScriptManager()
    local errorsBefore = scripts:GetReportedErrorCount()
    Include("Levels/Level" .. number .. ".lua")
    if scripts:GetReportedErrorCount() > errorsBefore then
        Levels.LoadErrors[number] = scripts:GetLastError()
    end
end
