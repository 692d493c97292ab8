#include "Kavo/application/DialogActions.h"

#include "Kavo/application/IGame.h"
#include "Kavo/object/Components/Input.h"

#include <boost/weak_ptr.hpp>

namespace Kavo
{
namespace DialogActions
{

namespace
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

} // namespace DialogActions
} // namespace Kavo
