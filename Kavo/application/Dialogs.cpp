/*
 * Builds the three standard dialogs from their models and ties them to the game. Each creator
 * keeps one order: make the object, make one outcome record, make the accept and cancel actions
 * that share it, complete the dialog with its input and message, then wire the buttons. Keys and
 * buttons run copies of the same two actions, so it does not matter which way the player answers.
 * A missing child is logged and skipped, while a model that cannot be made gives null at once.
 */
#include "Kavo/application/Dialogs.h"

#include "Kavo/application/DialogLayout.h"
#include "Kavo/application/GameBase.h"
#include "Kavo/application/GameHost.h"
#include "Kavo/application/Log.h"
#include "Kavo/gui/TextBox.h"
#include "Kavo/object/Components/DialogInput.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/render/Text.h"
#include "Kavo/resources/Model.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

namespace Kavo
{
namespace Dialogs
{

namespace
{

// The dialog keeps its size in window pixels whatever the viewport's fit.
Scale PixelScale(const GameBase& game)
{
    const Vector viewport = game.GetHost() ? game.GetHost()->GetViewportScale() : Vector(1, 1);
    // Written as negated comparisons so that NaN is caught along with zero and negative scales,
    // which would spoil the divisions below.
    if (!(viewport.x > 0) || !(viewport.y > 0))
        return Scale(1, 1);
    // The inverse cancels the viewport's scale: at 0.5 the dialog is scaled by 2, and 2 * 0.5 is
    // 1.
    return Scale(1 / viewport.x, 1 / viewport.y);
}

// The screen's height in the dialog's units.
float GetScreenHeight(const GameBase& game)
{
    const GameHost* host = game.GetHost();
    // Without a host, the design screen every host starts from.
    const float design = host ? host->GetScreenDesignSize().y : 1200.0f;
    // With a design height of 1200 and a viewport scale of 0.5, the pixel scale is 2 and the
    // screen is 600 dialog units high.
    return design / PixelScale(game).y;
}

void ReportMissingChild(const Object& dialog, const std::string& name)
{
    GetLog()->WriteWarning("Dialog \"" + dialog.GetModel().GetPath() + "\" has no \"" + name + "\"");
}

// Runs a copy: the action may close and free the dialog that holds it.
void RunAction(const Action& action)
{
    // Calling an empty boost::function throws, and the callers may leave an action unset.
    if (action.empty())
        return;
    const Action copy = action;
    copy();
}

ObjectPtr MakeDialog(const GameBase& game, const std::string& modelPath)
{
    ObjectPtr dialog = CreateObject(modelPath, false);
    if (!dialog)
    {
        GetLog()->WriteError("Cannot make the dialog \"" + modelPath + "\"");
        return dialog;
    }
    // The same scale is used by GetScreenHeight, so the height limit given to the layout is in
    // this dialog's own units.
    if (Components::Transform* transform = dialog->GetTransform())
        transform->SetGlobalScale(PixelScale(game));
    return dialog;
}

// Steps shared by every dialog once its actions exist: the dialog input, and the message. The
// game lists the dialog; it takes the keys once it is shown (GameBase::AddOpenDialog).
void CompleteDialog(GameBase& game, Object& dialog, const std::wstring& text, const Action& accept,
                    const Action& cancel, const DialogActions::OutcomePtr& outcome,
                    const ObjectPtr& keyHolder = ObjectPtr())
{
    dialog.AddComponent<Components::DialogInput>("DialogInput", accept, cancel);
    // Done before the message is looked up, so that a dialog whose model lacks one is still listed
    // by the game.
    game.AddOpenDialog(dialog.LockSelf(), outcome, keyHolder);
    // The cast gives null for an absent child and for one of another type alike; both are reported
    // as missing.
    const auto message = boost::dynamic_pointer_cast<Text>(dialog.GetChild("Message"));
    if (!message)
    {
        ReportMissingChild(dialog, "Message");
        return;
    }
    // The text must be set before the fitting, which measures the size of the message's text.
    message->SetWideText(text);
    FitMessageIntoFrame(dialog, *message, GetScreenHeight(game));
}

void WireButton(Object& dialog, const std::string& name, const Action& action)
{
    const auto button = boost::dynamic_pointer_cast<GUI::IControl>(dialog.GetChild(name));
    if (!button)
    {
        ReportMissingChild(dialog, name);
        return;
    }
    // The handler holds its own copy of the action, since the reference passed in need not outlive
    // this call.
    button->OnMouseDown = [action](MouseButton::Type, Vector) { RunAction(action); };
}

// Takes accept and cancel first so that they can be bound, leaving the key as the one open
// argument of the text box's callback.
bool HandleKeyWith(const Action& accept, const Action& cancel, KeyCode::Type key)
{
    return HandleDialogKey(key, accept, cancel);
}

DialogActions::OutcomePtr NewOutcome()
{
    return boost::make_shared<DialogActions::Outcome>();
}

} // namespace

ObjectPtr CreateInfoDialog(GameBase& game, const std::wstring& text, const Action& onClose)
{
    ObjectPtr dialog = MakeDialog(game, "Dialogs/Info");
    if (!dialog)
        return dialog;
    const auto outcome = NewOutcome();
    // Both actions get onClose, so accepting and cancelling look the same to the caller.
    const Action accept = DialogActions::MakeCloseAction(game, dialog, onClose, outcome);
    const Action cancel = DialogActions::MakeCloseAction(game, dialog, onClose, outcome);
    CompleteDialog(game, *dialog, text, accept, cancel, outcome);
    WireButton(*dialog, "OKButton", accept);
    return dialog;
}

ObjectPtr CreateYesNoDialog(GameBase& game, const std::wstring& text, const Action& onYes, const Action& onNo)
{
    ObjectPtr dialog = MakeDialog(game, "Dialogs/YesNo");
    if (!dialog)
        return dialog;
    // One record for both actions: with separate ones, neither could tell that the other had
    // already run.
    const auto outcome = NewOutcome();
    const Action accept = DialogActions::MakeCloseAction(game, dialog, onYes, outcome);
    const Action cancel = DialogActions::MakeCloseAction(game, dialog, onNo, outcome);
    CompleteDialog(game, *dialog, text, accept, cancel, outcome);
    WireButton(*dialog, "YesButton", accept);
    WireButton(*dialog, "NoButton", cancel);
    return dialog;
}

ObjectPtr CreateEnterTextDialog(GameBase& game, const std::wstring& text, const TextAction& onOk,
                                const Action& onCancel, bool allowEmpty)
{
    ObjectPtr dialog = MakeDialog(game, "Dialogs/EnterText");
    if (!dialog)
        return dialog;
    const auto outcome = NewOutcome();
    // Only accepting reads the text and may refuse it; cancelling below is a plain close, whatever
    // has been typed.
    const Action accept =
        DialogActions::MakeTextEntryAction(game, dialog, onOk, allowEmpty, PixelScale(game), outcome);
    const Action cancel = DialogActions::MakeCloseAction(game, dialog, onCancel, outcome);
    // Looked up before CompleteDialog, which needs it as the key holder. Null is passed on when
    // there is no box, and is reported only after the buttons are wired.
    const auto box = boost::dynamic_pointer_cast<GUI::TextBox>(dialog->GetChild("TextBox"));
    // Shown, the dialog presses its box, which takes the keys for its own input; Enter and Escape
    // still act.
    CompleteDialog(game, *dialog, text, accept, cancel, outcome, box);
    WireButton(*dialog, "OKButton", accept);
    WireButton(*dialog, "CancelButton", cancel);
    if (!box)
    {
        ReportMissingChild(*dialog, "TextBox");
        return dialog;
    }
    // The bound callback keeps copies of both actions. A box whose input is of another type is
    // left without it.
    if (auto* boxInput = dynamic_cast<GUI::Components::TextBoxInput*>(box->GetInput()))
        boxInput->keyDownCallback = boost::bind(&HandleKeyWith, accept, cancel, boost::placeholders::_1);
    return dialog;
}

} // namespace Dialogs
} // namespace Kavo
