#pragma once

#include "Kavo/application/DialogActions.h"
#include "Kavo/object/Object.h"

#include <boost/function.hpp>

#include <string>

namespace Kavo
{

class GameBase;

// The standard dialogs, built from the models "Dialogs/Info", "Dialogs/YesNo" and
// "Dialogs/EnterText". Each returns the new dialog, not attached to anything: the caller attaches
// it where it is to be shown. Shown, and on top of the dialogs shown, the dialog holds the mouse
// and the KeyDown and Character focus (the text box holds it in the text dialog); a dialog made but
// not shown holds nothing. Enter and the first button accept, Escape and the second button cancel.
// Whichever runs first closes the dialog (detaches it and takes its focus entries) and calls back
// once. A model that lacks a named child is reported and the dialog works without it. Null when
// the model cannot be made.
namespace Dialogs
{

using Action = DialogActions::Action;
using TextAction = boost::function<void(const std::string&)>;

ObjectPtr CreateInfoDialog(GameBase& game, const std::wstring& text, const Action& onClose = Action());
ObjectPtr CreateYesNoDialog(GameBase& game, const std::wstring& text, const Action& onYes,
                            const Action& onNo = Action());
// onOk gets the entered text as UTF-8; an empty text is refused (the dialog stays open) unless
// allowEmpty is set.
ObjectPtr CreateEnterTextDialog(GameBase& game, const std::wstring& text, const TextAction& onOk,
                                const Action& onCancel = Action(), bool allowEmpty = false);

} // namespace Dialogs
} // namespace Kavo
