-- The game shell: the intro, the first-start question, the menu screens, the level map and the
-- levels. One screen is shown at a time under the shell object; Escape goes back one step.

local ShellClass = {}
ShellClass.__index = ShellClass

function Shell()
    return setmetatable({ screenName = nil, screen = nil, level = nil }, ShellClass)
end

function ShellClass:Init()
    ShellInstance = self
    Say("ready")
    self:Show("Intro")
end

function ShellClass:OnDestroy()
    if ShellInstance == self then
        ShellInstance = nil
    end
end

-- Screen changes asked for by a button run after the button's own handler has returned.
function ShellClass:Later(action)
    self.o:AddAction(0, action)
end

function ShellClass:ClearScreen()
    if self.screen then
        self.screen:Detach()
        self.screen = nil
    end
end

function ShellClass:Show(name, ...)
    self:ClearScreen()
    self.screenName = name
    self.screen = NewGroup(self.o, name)
    Screens[name](self, self.screen, ...)
    Say("screen " .. name)
end

function ShellClass:GoTo(name, ...)
    local arguments = { ... }
    self:Later(function() self:Show(name, unpack(arguments)) end)
end

-- The intro ends by itself, by a click or by Escape; then the player is asked for a name on the
-- first start, and the menu follows.
function ShellClass:EndIntro()
    if self.screenName ~= "Intro" then
        return
    end
    self.screenName = "IntroDone"
    self:Later(function()
        Say("intro done")
        self:Show("Welcome")
        Players.EnsureNamed(function() self:Show("Menu") end)
    end)
end

function ShellClass:StartLevel(number)
    self:ClearScreen()
    self.screenName = "Level"
    self.level = NewGroup(self.o, "Level")
    Say("level " .. number)
    local started, reason = Levels.Start(number, self.level, function(won, score, stars)
        self:Later(function() self:FinishLevel(number, won, score, stars) end)
    end, function(won, score, stars)
        if won then
            Progress.RecordWin(number, stars or 0)
        end
    end)
    if not started then
        -- A level that failed to build would leave an empty screen: the map comes back with the
        -- error (it is in the log as well).
        self:RemoveLevel()
        self:Show("Map")
        Dialogs.Inform("Level " .. number .. " could not start:\n" .. reason, nil, "Level " .. number)
    end
end

function ShellClass:RemoveLevel()
    if self.level then
        self.level:Detach()
        self.level = nil
    end
end

function ShellClass:FinishLevel(number, won, score, stars)
    self:RemoveLevel()
    Say("level " .. number .. (won and " won" or " lost") .. " score " .. tostring(score))
    self:Show("Map")
end

function ShellClass:LeaveLevel()
    Dialogs.AskYesNo("Leave this level?", function()
        self:Later(function()
            Levels.Abort()
            self:RemoveLevel()
            self:Show("Map")
        end)
    end, nil, "Leave the level")
end

function ShellClass:Back()
    local name = self.screenName
    if name == "Intro" then
        self:EndIntro()
    elseif name == "Level" then
        -- On the result dialog Escape closes it as its button does.
        if not Levels.CloseResult() then
            self:LeaveLevel()
        end
    elseif name == "Menu" then
        Dialogs.AskYesNo("Quit the game?", Quit, nil, "Quit")
    elseif name == "Options" then
        SaveOptions()
        self:GoTo("Menu")
    elseif name == "Players" or name == "Map" then
        self:GoTo("Menu")
    end
end

function ShellClass:OnInputEvent(event)
    local kind = event:GetType()
    if kind == InputEventType.KeyDown and event:GetKeyCode() == KeyCode.Escape then
        self:Back()
        return true
    end
    if kind == InputEventType.MouseDown and self.screenName == "Intro" then
        self:EndIntro()
        return true
    end
    return false
end

function Quit()
    Say("quit")
    SavePlayer()
    GetApplication():Stop()
end
