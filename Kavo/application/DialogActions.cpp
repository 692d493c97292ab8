#include "Kavo/application/DialogActions.h"

#include "Kavo/application/IGame.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/gui/TextBox.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Input.h"

#include <boost/weak_ptr.hpp>

namespace Kavo
{
namespace DialogActions
{

bool IsInside(const Object& object, const Object& root)
{
    if (&object == &root)
        return true;
    for (ObjectPtr parent = object.GetParent(); parent; parent = parent->GetParent())
        if (parent.get() == &root)
            return true;
    return false;
}

namespace
{

void RunClose(IGame* game, const boost::weak_ptr<Object>& dialog, const Action& callback, const OutcomePtr& outcome)
{
    if (outcome->delivered)
        return;
    outcome->delivered = true;
    if (const ObjectPtr open = dialog.lock())
        Close(*game, *open);
    if (!callback.empty())
    {
        const Action call = callback;
        call();
    }
}

struct TextEntry
{
    IGame* game;
    boost::weak_ptr<Object> dialog;
    TextAction callback;
    bool allowEmpty;
    Scale textBoxScale;
    OutcomePtr outcome;
};

void RunTextEntry(const TextEntry& entry)
{
    if (entry.outcome->delivered)
        return;
    const ObjectPtr open = entry.dialog.lock();
    const auto box = open ? boost::dynamic_pointer_cast<GUI::TextBox>(open->GetChild("TextBox"))
                          : boost::shared_ptr<GUI::TextBox>();
    if (!box)
    {
        GetLog()->WriteWarning(open ? "The text dialog has no \"TextBox\"; its text cannot be accepted"
                                    : "The text dialog is gone; its text cannot be accepted");
        return;
    }
    if (Components::Transform* transform = box->GetTransform())
        transform->SetGlobalScale(entry.textBoxScale);
    const std::wstring text = box->GetWideText();
    if (text.empty() && !entry.allowEmpty)
        return;
    entry.outcome->delivered = true;
    // Closing may free the dialog and with it the holder of this action: keep what is still used.
    const TextAction callback = entry.callback;
    Close(*entry.game, *open);
    if (!callback.empty())
        callback(WideToUtf8(text));
}

} // namespace

void Close(IGame& game, Object& dialog)
{
    for (const InputEventType::Type type : {InputEventType::KeyDown, InputEventType::Character})
    {
        Components::Input* focused = game.GetFocusedInputComponent(type);
        if (focused && IsInside(focused->GetObject(), dialog))
            game.SetFocusedInputComponent(type, nullptr);
    }
    dialog.Detach();
}

Action MakeCloseAction(IGame& game, const ObjectPtr& dialog, const Action& callback, const OutcomePtr& outcome)
{
    IGame* owner = &game;
    const boost::weak_ptr<Object> weakDialog = dialog;
    return [owner, weakDialog, callback, outcome]() { RunClose(owner, weakDialog, callback, outcome); };
}

Action MakeTextEntryAction(IGame& game, const ObjectPtr& dialog, const TextAction& callback, bool allowEmpty,
                           const Scale& textBoxScale, const OutcomePtr& outcome)
{
    const TextEntry entry{&game, dialog, callback, allowEmpty, textBoxScale, outcome};
    return [entry]() { RunTextEntry(entry); };
}

} // namespace DialogActions
} // namespace Kavo
