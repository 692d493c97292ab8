-- The shell's screens. Each builds its objects under the group it is given; leaving a screen
-- detaches the group.

Screens = {}

local ScreenWidth = 1600
local Centre = ScreenWidth / 2
-- The options screen's columns: captions, then the controls, all inside the panel's frame (its
-- inner edge is at x = 116 and 1484).
local CaptionX = 340
local ControlX = 680
local ChoiceStep = 290

-- The intro clip; a clip that cannot play ends the intro after a moment.
function Screens.Intro(shell, root)
    Place(root, "Scenes/Shell/Black")
    local intro = Place(root, "Scenes/Shell/Intro")
    local video = intro and intro:GetComponent("Video")
    if video then
        video.OnFinish:Set(function() shell:EndIntro() end)
    end
    root:AddAction(video and 6 or 0.5, function() shell:EndIntro() end)
end

local function Backdrop(root)
    Place(root, "GUI/Background")
end

-- Behind the first-start question.
function Screens.Welcome(shell, root)
    Backdrop(root)
    Place(root, "GUI/Logo")
end

function Screens.Menu(shell, root)
    Backdrop(root)
    Place(root, "GUI/Logo")
    PlaceText(root, "GUI/Label", "Player: " .. CurrentProfile():GetName(), Centre, 470)
    local entries = {
        { "Play", function() shell:GoTo("Map") end },
        { "Profiles", function() shell:GoTo("Players") end },
        { "Options", function() shell:GoTo("Options") end },
        { "Quit", Quit },
    }
    for index, entry in ipairs(entries) do
        PlaceButton(root, "GUI/Button", entry[1], Centre, 560 + 130 * (index - 1), entry[2])
    end
end

-- A check box bound to a flag: get() reads it, set(value) changes it.
local function PlaceCheck(root, caption, y, get, set)
    PlaceText(root, "GUI/Label", caption, CaptionX, y)
    local check = Place(root, "GUI/Check", ControlX, y)
    SayPlace(caption, ControlX, y)
    check:SetPressed(get())
    check.OnPressedStateChange:Set(function()
        PlayClick()
        set(check:IsPressed())
    end)
    return check
end

-- One row of choices, the current one shown as pressed.
local function PlaceChoice(root, caption, y, choices, get, set)
    PlaceText(root, "GUI/Label", caption, CaptionX, y)
    local buttons = {}
    local function Refresh()
        for index, button in ipairs(buttons) do
            button:SetText((choices[index][2] == get() and "> " or "") .. choices[index][1])
        end
    end
    for index, choice in ipairs(choices) do
        buttons[index] = PlaceButton(root, "GUI/Button", choice[1], ControlX + ChoiceStep * (index - 1), y, function()
            set(choice[2])
            Refresh()
        end, caption .. " " .. choice[1])
        buttons[index]:GetTransform():SetScale(0.75)
    end
    Refresh()
end

local function Percent(factorName)
    return math.floor(CurrentOptions():GetAudioVolume(factorName) * 100 + 0.5)
end

-- A volume factor in steps of a tenth, with - and + buttons.
local function PlaceVolume(root, caption, y, factorName)
    PlaceText(root, "GUI/Label", caption, CaptionX, y)
    local options = CurrentOptions()
    local value = PlaceText(root, "GUI/Label", "", ControlX + ChoiceStep * 0.75, y)
    local function Refresh()
        value:SetText(Percent(factorName) .. " %")
    end
    local function Change(step)
        local volume = math.floor(options:GetAudioVolume(factorName) * 10 + 0.5) + step
        volume = math.max(0, math.min(10, volume))
        options:SetAudioVolume(factorName, volume / 10)
        Say("volume " .. factorName .. " " .. volume * 10)
        SaveOptions()
        Refresh()
    end
    PlaceButton(root, "GUI/ButtonSmall", "-", ControlX, y, function() Change(-1) end, caption .. " -")
    PlaceButton(root, "GUI/ButtonSmall", "+", ControlX + ChoiceStep * 1.5, y, function() Change(1) end,
        caption .. " +")
    Refresh()
end

local function ApplyLayout(layout)
    local options = CurrentOptions()
    options:SetViewportLayout(layout)
    local renderSystem = GetApplication():GetRenderSystem()
    renderSystem:SetVideoMode(renderSystem:GetDesiredVideoMode(), renderSystem:IsFullscreen(), layout,
        renderSystem:IsVSync())
end

-- Every change is written at once, so that the options are kept however the screen is left (Back,
-- Escape, closing the window). "options saved" only once the file is on the disk.
function SaveOptions()
    SavePlayer(function(saved)
        if saved then
            Say("options saved")
        else
            Say("options not saved")
        end
    end)
end

function Screens.Options(shell, root)
    Say(string.format("options layout %d music %d sound %d mode %s", CurrentOptions():GetViewportLayout(),
        Percent("Music"), Percent("Sound"), PlayerValue("Mode", "swap")))
    Backdrop(root)
    Place(root, "GUI/Panel")
    PlaceText(root, "GUI/Title", "Options", Centre, 260)
    local application = GetApplication()
    PlaceCheck(root, "Full screen", 380, function() return application:IsFullScreen() end, function(on)
        application:SetFullScreen(on)
        Say("full screen " .. tostring(on))
        SaveOptions()
    end)
    PlaceChoice(root, "Screen", 500,
        { { "Fit", Kavo.ViewportLayout.Fit }, { "Fill", Kavo.ViewportLayout.Fill },
            { "Stretch", Kavo.ViewportLayout.Stretch } },
        function() return CurrentOptions():GetViewportLayout() end,
        function(layout)
            ApplyLayout(layout)
            Say("layout " .. layout)
            SaveOptions()
        end)
    PlaceVolume(root, "Music", 620, "Music")
    PlaceVolume(root, "Sounds", 740, "Sound")
    PlaceChoice(root, "Chips", 860, { { "Swap", "swap" }, { "Drag", "drag" } },
        function() return PlayerValue("Mode", "swap") end,
        function(mode)
            SetPlayerValue("Mode", mode)
            Say("mode " .. mode)
            SaveOptions()
        end)
    PlaceButton(root, "GUI/Button", "Back", Centre, 1040, function()
        SaveOptions()
        shell:GoTo("Menu")
    end)
end

-- The level map: a marker per level, in rows read left to right, locked ones with a padlock. Any
-- number of levels fits between the title and the level's description: more levels make more
-- markers to a row (up to MaxMarkersPerRow), then more rows, and the markers smaller.
local MaxMarkersPerRow = 6
local MarkerStep = 350
local RowStep = 340
local MarkersTop = 380
local MarkersBottom = 720
-- The line below the markers that describes the level under the mouse stays this wide.
local MapInfoWidth = 1400

-- Where marker n of count goes and the scale of the markers (1 for up to six levels).
function Screens.MarkerPlace(number, count)
    local perRow = math.min(MaxMarkersPerRow, math.max(3, math.ceil(count / 2)))
    local rows = math.ceil(count / perRow)
    local rowStep = rows > 1 and math.min(RowStep, (MarkersBottom - MarkersTop) / (rows - 1)) or RowStep
    local scale = math.min(1, rowStep / RowStep, (ScreenWidth - 200) / (perRow * MarkerStep))
    local column = (number - 1) % perRow
    local row = math.floor((number - 1) / perRow)
    local inRow = math.min(perRow, count - row * perRow)
    local x = Centre + (column - (inRow - 1) / 2) * MarkerStep * scale
    return x, MarkersTop + row * rowStep, scale
end

-- The best result of a finished level: three stars, the ones earned filled.
local function PlaceStars(root, stars, x, y, scale)
    for star = 1, 3 do
        local icon = Place(root, star <= stars and "GUI/Star" or "GUI/StarEmpty", x + 70 * scale * (star - 2), y)
        icon:GetTransform():SetScale(scale)
    end
end

function Screens.Map(shell, root)
    Backdrop(root)
    PlaceText(root, "GUI/Title", "Choose a level", Centre, 140)
    local info = PlaceText(root, "GUI/Label", "", Centre, 1000)
    local unlocked = Progress.Unlocked()
    for number = 1, Levels.Count do
        local x, y, scale = Screens.MarkerPlace(number, Levels.Count)
        local description = Levels.Describe(number) or {}
        local model = "GUI/MarkerLocked"
        if number < unlocked or Progress.Stars(number) > 0 then
            model = "GUI/MarkerDone"
        elseif number == unlocked then
            model = "GUI/MarkerOpen"
        end
        local marker = Place(root, model, x, y)
        SayPlace("Level " .. number, x, y)
        marker:GetTransform():SetScale(scale)
        marker:SetText(tostring(number))
        if model == "GUI/MarkerDone" then
            PlaceStars(root, Progress.Stars(number), x, y + 170 * scale, scale)
        end
        marker.OnMouseEnter:Set(function()
            SetTextCut(info, (description.Title or ("Level " .. number)) .. ": " .. (description.Goal or ""),
                MapInfoWidth)
        end)
        marker.OnMouseUp:Set(function(mouseButton)
            if mouseButton ~= MouseButton.Left then
                return
            end
            PlayClick()
            if number <= unlocked then
                shell:Later(function() shell:StartLevel(number) end)
            else
                -- A locked level says so in the line below the markers.
                info:SetText("Level " .. number .. " is locked: win level " .. (number - 1) .. " to open it.")
                Say("map locked " .. number)
            end
        end)
    end
    Say("map unlocked " .. unlocked)
    PlaceButton(root, "GUI/Button", "Menu", Centre, 1110, function() shell:GoTo("Menu") end)
end

-- Progress: the highest playable level and the best stars per level, in the player's profile.
Progress = {}

function Progress.Unlocked()
    return math.max(1, math.min(PlayerValue("Unlocked", 1), Levels.Count))
end

function Progress.Stars(number)
    return PlayerValue("Stars" .. number, 0)
end

function Progress.RecordWin(number, stars)
    if number + 1 > PlayerValue("Unlocked", 1) then
        SetPlayerValue("Unlocked", number + 1)
    end
    if stars > Progress.Stars(number) then
        SetPlayerValue("Stars" .. number, stars)
    end
    SavePlayer()
    Say("progress unlocked " .. Progress.Unlocked())
end

-- A new player starts without the progress of the player it was copied from.
function Progress.Clear()
    RemovePlayerValue("Unlocked")
    for number = 1, Levels.Count do
        RemovePlayerValue("Stars" .. number)
    end
end
