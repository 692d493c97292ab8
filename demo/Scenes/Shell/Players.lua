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

-- Asks for a player's name until it gets one that is neither empty nor another player's (the
-- current player's own name is taken unless keepsOwn); a refused name is explained before the
-- question comes again. onName(name) gets the name without its outer spaces; Escape or Cancel calls
-- onCancel.
local function AskName(question, title, keepsOwn, onName, onCancel)
    -- The next dialog opens on the next frame, after the key that closed this one has gone its way.
    local function Refuse(reason)
        Dialogs.Later(function()
            Dialogs.Inform(reason, function()
                Dialogs.Later(function() AskName(question, title, keepsOwn, onName, onCancel) end)
            end, title)
        end)
    end
    Dialogs.AskText(question, function(text)
        local name = string.match(text, "^%s*(.-)%s*$")
        if name == "" then
            Refuse("A player needs a name.")
        elseif Manager():HasProfile(name) and not (keepsOwn and name == CurrentProfile():GetName()) then
            Refuse("There is already a player called " .. name .. ".")
        else
            onName(name)
        end
    end, onCancel, title, true)
end

-- On the first start the only player is the unnamed default one: ask for a name.
function Players.EnsureNamed(onDone)
    if not Manager():IsCurrentProfileDefault() then
        onDone()
        return
    end
    AskName("What is your name?", "Welcome", true, function(name)
        Rename(name)
        onDone()
    end, function() Players.EnsureNamed(onDone) end)
end

local function CreatePlayer(name)
    local manager = Manager()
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
        AskName("Name of the new player:", "New player", false, function(name)
            CreatePlayer(name)
            Refresh()
        end)
    end)
    PlaceButton(root, "GUI/Button", "Rename", 800, 1040, function()
        AskName("New name of " .. CurrentProfile():GetName() .. ":", "Rename", true, function(name)
            Rename(name)
            Refresh()
        end)
    end)
    PlaceButton(root, "GUI/Button", "Delete", 1200, 1040, function()
        local name = CurrentProfile():GetName()
        Dialogs.AskYesNo("Delete the player " .. name .. "?", function()
            DeletePlayer(name)
            Refresh()
        end, nil, "Delete")
    end)
    -- Inside the panel's top-left corner.
    PlaceButton(root, "GUI/ButtonSmall", "<", 196, 196, function() shell:GoTo("Menu") end, "Players back")
end
