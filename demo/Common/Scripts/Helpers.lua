-- Helper functions of the demo scripts: placing GUI models, sounds, the player's saved data.

-- One log row of the game shell; the end-to-end tests wait for these.
function Say(text)
    Log("Shell: " .. text)
end

-- Creates an object from a model, attaches it under the parent and moves it to (x, y).
function Place(parent, modelPath, x, y)
    local object = CreateObject(modelPath)
    if not object then
        return nil
    end
    object:AttachTo(parent)
    if x and object:GetTransform() then
        object:GetTransform():SetPosition(Vector(x, y))
    end
    return object
end

-- A group for what one screen shows, laid out on the 1600 x 1200 design. In full screen the Fill
-- layout widens the screen area to the screen's shape (rightwards or downwards); the group's
-- ViewportAnchor keeps it in the middle of that area.
function NewGroup(parent, name)
    local group = CreateObject("Scenes/Shell/Screen")
    group:SetName(name)
    group:AttachTo(parent)
    return group
end

function PlaySound(modelPath)
    local root = GetGame():GetUtilityObjectsRoot()
    if root then
        Place(root, modelPath)
    end
end

function PlayClick()
    PlaySound("Scenes/Shell/Click")
end

-- A text in one of the demo's fonts ("GUI/Label", "GUI/Title").
function PlaceText(parent, modelPath, text, x, y)
    local label = Place(parent, modelPath, x, y)
    if label then
        label:SetText(text)
    end
    return label
end

-- A text cut to fit a line: it never ends inside a mark-up tag ("[" without its "]") or with
-- spaces, and "..." shows that it goes on.
local Ellipsis = "..."
-- A line holds far fewer bytes than this; a longer text is cut without being laid out whole.
local LongestMeasured = 1024

local function CutBefore(text, stop)
    local kept = string.sub(text, 1, stop)
    local open = string.match(kept, ".*()%[")
    if open and not string.find(kept, "]", open, true) then
        kept = string.sub(kept, 1, open - 1)
    end
    return (string.gsub(kept, "%s+$", "")) .. Ellipsis
end

-- Shows the text in the label on one line no wider than room (in the label's own units): whole
-- when it fits, else the longest start that fits with "..." after it, cut between characters.
-- Returns what is shown.
function SetTextCut(label, text, room)
    if #text <= LongestMeasured then
        label:SetText(text)
        if label:GetTextSize().x <= room then
            return text
        end
    end
    -- The byte where each character ends (UTF-8 continuation bytes never end one).
    local ends = {}
    local measured = string.sub(text, 1, LongestMeasured)
    for position in string.gmatch(measured, "()[^\128-\191][\128-\191]*") do
        if position > 1 then
            ends[#ends + 1] = position - 1
        end
    end
    if #measured == #text then
        ends[#ends + 1] = #text
    end
    local low, high = 0, #ends
    while low < high do
        local middle = math.floor((low + high + 1) / 2)
        label:SetText(CutBefore(text, ends[middle]))
        if label:GetTextSize().x <= room then
            low = middle
        else
            high = middle - 1
        end
    end
    local shown = low > 0 and CutBefore(text, ends[low]) or Ellipsis
    label:SetText(shown)
    return shown
end

-- Where a control the player can click was put, in design units: tools that drive the game find
-- their controls by these rows ("Shell: control <name> at <x> <y>").
function SayPlace(name, x, y)
    Say(string.format("control %s at %d %d", name, math.floor(x + 0.5), math.floor(y + 0.5)))
end

-- A button whose left-button release calls onClick (after the click sound); its place is logged
-- under the name (the caption when nil).
function PlaceButton(parent, modelPath, caption, x, y, onClick, name)
    local button = Place(parent, modelPath, x, y)
    if not button then
        return nil
    end
    SayPlace(name or caption, x, y)
    button:SetText(caption)
    button.OnMouseUp:Set(function(mouseButton, position)
        if mouseButton == MouseButton.Left then
            PlayClick()
            onClick()
        end
    end)
    return button
end

-- The player's data: the current profile, its options and the keys the demo keeps in its model
-- ("Mode", "Unlocked", "Stars<n>").
function CurrentProfile()
    return GetApplication():GetProfileManager():GetCurrentProfile()
end

function CurrentOptions()
    return CurrentProfile():GetOptions()
end

function PlayerValue(key, default)
    local model = CurrentProfile():GetModel()
    if not model:Has(key) then
        return default
    end
    if type(default) == "number" then
        return model:GetInt(key, default)
    end
    return model:Get(key, default)
end

function SetPlayerValue(key, value)
    CurrentProfile():GetModel():Set(key, value)
end

function RemovePlayerValue(key)
    CurrentProfile():GetModel():Remove(key)
end

-- Writes the options into the profile's model, stores the model in the player's package and
-- writes that package's file now (in the background), so a crash later loses none of it. False
-- when the package refused the save (the log says why). onSaved(saved), when given, is told
-- whether the file is on the disk once the write has ended.
function SavePlayer(onSaved)
    local profile = CurrentProfile()
    profile:PushData()
    profile:Save()
    local package = profile:GetModel():GetPackage()
    if package == nil then
        if onSaved then
            onSaved(false)
        end
        return false
    end
    return Kavo.MemoryPackage.SaveToFileInParallel(package, onSaved)
end
