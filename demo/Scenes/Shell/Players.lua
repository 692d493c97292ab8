-- Players: the name asked on the first start and the players screen (create, switch, rename,
-- delete).

Players = {}

local function Manager()
    return GetApplication():GetProfileManager()
end

-- The names of the players in their list order.
local function SortedNames()
    local names = {}
    for name in pairs(Manager():GetProfiles()) do
        names[#names + 1] = name
    end
    table.sort(names)
    return names
end

local function Rename(name)
    CurrentProfile():SetName(name)
    SavePlayer()
    Say("player " .. name)
end

-- On the first start the only player is the unnamed default one: ask for a name.
function Players.EnsureNamed(onDone)
    if not Manager():IsCurrentProfileDefault() then
        onDone()
        return
    end
    Dialogs.AskText("What is your name?", function(name)
        Rename(name)
        onDone()
    end)
end

local function CreatePlayer(name)
    local manager = Manager()
    if manager:HasProfile(name) then
        return
    end
    manager:CreateProfile(name)
    manager:SetCurrentProfile(name)
    Progress.Clear()
    SavePlayer()
    Say("player created " .. name)
end

local function SwitchTo(name)
    if CurrentProfile():GetName() == name then
        return
    end
    SavePlayer()
    Manager():SetCurrentProfile(name)
    Say("player " .. name)
end

local function DeletePlayer(name)
    Manager():DeleteProfile(name)
    Say("player deleted " .. name)
end

-- The list of players, one row per name, the current player's row pressed. Until the engine's
-- list box is there, the rows are triggers of the demo's own.
local function PlaceList(root, names, onPick)
    local rows = {}
    for index, name in ipairs(names) do
        local row = Place(root, "GUI/Row", 800, 340 + 70 * (index - 1))
        row:SetText(name)
        row:SetPressed(name == CurrentProfile():GetName())
        row.OnMouseUp:Set(function(mouseButton)
            if mouseButton == MouseButton.Left then
                PlayClick()
                onPick(name)
            end
        end)
        rows[#rows + 1] = row
    end
    return rows
end

function Screens.Players(shell, root)
    Place(root, "GUI/Background")
    Place(root, "GUI/Panel")
    PlaceText(root, "GUI/Title", "Players", 800, 260)
    local function Refresh()
        shell:GoTo("Players")
    end
    PlaceList(root, SortedNames(), function(name)
        SwitchTo(name)
        Refresh()
    end)
    PlaceButton(root, "GUI/Button", "New", 400, 1040, function()
        Dialogs.AskText("Name of the new player:", function(name)
            CreatePlayer(name)
            Refresh()
        end, function() end)
    end)
    PlaceButton(root, "GUI/Button", "Rename", 800, 1040, function()
        Dialogs.AskText("New name of " .. CurrentProfile():GetName() .. ":", function(name)
            if not Manager():HasProfile(name) then
                Rename(name)
            end
            Refresh()
        end, function() end)
    end)
    PlaceButton(root, "GUI/Button", "Delete", 1200, 1040, function()
        local name = CurrentProfile():GetName()
        Dialogs.AskYesNo("Delete the player " .. name .. "?", function()
            DeletePlayer(name)
            Refresh()
        end)
    end)
    PlaceButton(root, "GUI/ButtonSmall", "<", 160, 140, function() shell:GoTo("Menu") end)
end
