-- The questions the shell asks the player, in the engine's standard dialogs. A dialog is shown in
-- the middle of the screen over a shade that keeps the mouse off the screen behind it; whichever
-- way the dialog closes, the shade goes with it.

Dialogs = {}

local function Show(dialog)
    local modal = Place(GetGame():GetRootObject(), "Scenes/Shell/Modal", 800, 600)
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

-- onOk gets the text (never empty); Escape or Cancel calls onCancel (nil: the dialog just closes).
function Dialogs.AskText(question, onOk, onCancel)
    Say("dialog text: " .. question)
    local holder = {}
    holder.modal = Show(CreateEnterTextDialog(question, Closing(holder, onOk), Closing(holder, onCancel)))
end

-- Yes or Enter calls onYes; No or Escape calls onNo (nil: the dialog just closes).
function Dialogs.AskYesNo(question, onYes, onNo)
    Say("dialog yes/no: " .. question)
    local holder = {}
    holder.modal = Show(CreateYesNoDialog(question, Closing(holder, onYes), Closing(holder, onNo)))
end

-- A message with an OK button; OK, Enter or Escape close it and call onClose (nil: nothing more).
function Dialogs.Inform(text, onClose)
    Say("dialog info: " .. text)
    local holder = {}
    holder.modal = Show(CreateInfoDialog(text, Closing(holder, onClose)))
end
