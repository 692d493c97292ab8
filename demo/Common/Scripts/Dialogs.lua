-- The questions the shell asks the player, in the engine's standard dialogs. A dialog is shown in
-- the middle of the screen over a shade that keeps the mouse off the screen behind it; whichever
-- way the dialog closes, the shade goes with it.

Dialogs = {}

-- The title goes in the bar at the top of the dialog's frame (the demo's dialog models add it).
-- A dialog that could not be made would leave the player waiting for a question that never comes:
-- the game shows why instead.
local function Show(dialog, title)
    if not dialog then
        GetGame():ShowFailure("The dialog \"" .. title .. "\" could not be shown")
        return nil
    end
    local modal = Place(GetGame():GetRootObject(), "Scenes/Shell/Modal")
    local titleText = dialog:GetChild("Title")
    if titleText then
        titleText:SetText(title)
    end
    dialog:AttachTo(modal)
    return modal
end

-- The callback, run after the shade is gone; nil stands for doing nothing.
local function Closing(holder, callback)
    return function(...)
        holder.modal:Detach()
        if callback then
            callback(...)
        end
    end
end

-- onOk gets the text (never empty unless allowEmpty); Escape or Cancel calls onCancel (nil: the dialog just closes).
-- The title is optional in every dialog; each kind has its own default.
-- With allowEmpty an empty text closes the dialog too, for onOk to answer it.
function Dialogs.AskText(question, onOk, onCancel, title, allowEmpty)
    Say("dialog text: " .. question)
    local holder = {}
    holder.modal = Show(CreateEnterTextDialog(question, Closing(holder, onOk), Closing(holder, onCancel),
        allowEmpty == true), title or "Your answer")
end

-- Yes or Enter calls onYes; No or Escape calls onNo (nil: the dialog just closes).
function Dialogs.AskYesNo(question, onYes, onNo, title)
    Say("dialog yes/no: " .. question)
    local holder = {}
    holder.modal = Show(CreateYesNoDialog(question, Closing(holder, onYes), Closing(holder, onNo)),
        title or "Please confirm")
end

-- A message with an OK button; OK, Enter or Escape close it and call onClose (nil: nothing more).
function Dialogs.Inform(text, onClose, title)
    Say("dialog info: " .. text)
    local holder = {}
    holder.modal = Show(CreateInfoDialog(text, Closing(holder, onClose)), title or "Note")
end

-- Runs the action on the next frame: a dialog opened from another's callback waits for the event
-- that closed the first one to be over.
function Dialogs.Later(action)
    GetGame():GetRootObject():AddAction(0, action)
end
