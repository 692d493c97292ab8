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
    end, function() Players.EnsureNamed(onDone) end)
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

-- The list of players in the engine's list box; a click on a row makes that player current.
local function PlaceList(shell, root, onPick)
    local list = Place(root, "GUI/PlayerList", 800, 620)
    list:SetNRows(5)
    local current = CurrentProfile():GetName()
    for index, name in ipairs(SortedNames()) do
        list:Append(name)
        if name == current then
            list:SelectRow(index - 1)
        end
    end
    -- The list selects the clicked row after its own release handler has run.
    list.OnMouseUp:Set(function(mouseButton)
        if mouseButton == MouseButton.Left then
            shell:Later(function()
                local selected = list:GetSelectedRow()
                if selected and selected:GetText() ~= CurrentProfile():GetName() then
                    PlayClick()
                    onPick(selected:GetText())
                end
            end)
        end
    end)
    return list
end

function Screens.Players(shell, root)
    Place(root, "GUI/Background")
    Place(root, "GUI/Panel")
    PlaceText(root, "GUI/Title", "Profiles", 800, 260)
    local function Refresh()
        shell:GoTo("Players")
    end
    PlaceList(shell, root, function(name)
        SwitchTo(name)
        Refresh()
    end)
    PlaceButton(root, "GUI/Button", "New", 400, 1040, function()
        Dialogs.AskText("Name of the new player:", function(name)
            CreatePlayer(name)
            Refresh()
        end)
    end)
    PlaceButton(root, "GUI/Button", "Rename", 800, 1040, function()
        Dialogs.AskText("New name of " .. CurrentProfile():GetName() .. ":", function(name)
            if not Manager():HasProfile(name) then
                Rename(name)
            end
            Refresh()
        end)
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
