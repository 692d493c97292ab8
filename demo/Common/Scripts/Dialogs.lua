-- The questions the shell asks the player. The engine's standard dialogs are used when the
-- engine has them; otherwise a small panel of the demo's own asks the same question.

Dialogs = {}

local function DialogRoot()
    return GetGame():GetRootObject()
end

-- A modal panel of the demo: a shade over the screen that swallows the mouse, the frame, the
-- question and the buttons.
local function OpenPanel(question)
    local panel = Place(DialogRoot(), "Scenes/Shell/Modal", 800, 600)
    PlaceText(panel, "GUI/Label", question, 0, -110)
    return panel
end

-- The cancel action of the demo's own dialog that is open (Escape reaches the shell, not it).
local openCancel = nil

local function Close(panel)
    openCancel = nil
    panel:Detach()
end

function Dialogs.CancelOpen()
    if not openCancel then
        return false
    end
    openCancel()
    return true
end

local function OwnTextDialog(question, onOk, onCancel)
    local panel = OpenPanel(question)
    local field = Place(panel, "GUI/Field", 0, 0)
    local function Accept()
        local text = field:GetText()
        if text ~= "" then
            Close(panel)
            onOk(text)
        end
    end
    -- Without onCancel the question must be answered.
    local function Cancel()
        if onCancel then
            Close(panel)
            onCancel()
        end
    end
    field.OnKeyDown:Set(function(key)
        if key == KeyCode.Enter or key == KeyCode.NumpadEnter then
            Accept()
        elseif key == KeyCode.Escape then
            Cancel()
        end
    end)
    openCancel = Cancel
    PlaceButton(panel, "GUI/Button", "OK", onCancel and -210 or 0, 130, Accept)
    if onCancel then
        PlaceButton(panel, "GUI/Button", "Cancel", 210, 130, Cancel)
    end
    field:SetPressed(true)
    return panel
end

local function OwnYesNoDialog(question, onYes, onNo)
    local panel = OpenPanel(question)
    local function No()
        Close(panel)
        onNo()
    end
    openCancel = No
    PlaceButton(panel, "GUI/Button", "Yes", -210, 130, function()
        Close(panel)
        onYes()
    end)
    PlaceButton(panel, "GUI/Button", "No", 210, 130, No)
    return panel
end

-- onOk gets the text (never empty); Escape or Cancel calls onCancel (may be nil: no Cancel).
function Dialogs.AskText(question, onOk, onCancel)
    Say("dialog text: " .. question)
    if CreateEnterTextDialog then
        if onCancel then
            return CreateEnterTextDialog(question, onOk, onCancel)
        end
        return CreateEnterTextDialog(question, onOk)
    end
    return OwnTextDialog(question, onOk, onCancel)
end

function Dialogs.AskYesNo(question, onYes, onNo)
    Say("dialog yes/no: " .. question)
    local no = onNo or function() end
    if CreateYesNoDialog then
        return CreateYesNoDialog(question, onYes, no)
    end
    return OwnYesNoDialog(question, onYes, no)
end
