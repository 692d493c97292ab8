/*
 * Builds the actions behind a standard dialog's buttons and keys, and lets only one of them take
 * effect. Each action stores its callback in the shared outcome and remembers just the index. When
 * it runs, it checks the delivered flag, copies its callback out, marks the outcome delivered,
 * closes the dialog and calls the callback last. Closing gives up the dialog's key focus before
 * detaching it.
 */
#include "Kavo/application/DialogActions.h"

#include "Kavo/application/IGame.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/LuaKeeper.h"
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
    // Climbs the parents until the root is met; an object with no such ancestor is outside.
    for (ObjectPtr parent = object.GetParent(); parent; parent = parent->GetParent())
        if (parent.get() == &root)
            return true;
    return false;
}

namespace
{

// How an action holds its dialog's outcome. The outcome's callbacks are kept with the dialog; an
// action copied onto another object (a script's "o.OnMouseDown = button.OnMouseDown") would share
// them with it, so such a copy is refused (KeepCopiesWith), which the script sees as a Lua error.
class HeldOutcome
{
public:
    explicit HeldOutcome(OutcomePtr outcome) : outcome(std::move(outcome)) {}
    HeldOutcome(const HeldOutcome& other) : outcome(other.outcome)
    {
        KeepCopiesWith::RefuseCopy("A standard dialog's action");
    }
    HeldOutcome& operator=(const HeldOutcome&) = delete;

    Outcome* operator->() const { return outcome.get(); }
    const OutcomePtr& Get() const { return outcome; }

private:
    OutcomePtr outcome;
};

// The action's callback is the outcome's entry at that index.
void RunClose(IGame* game, const boost::weak_ptr<Object>& dialog, std::size_t callbackIndex,
              const HeldOutcome& outcome)
{
    if (outcome->delivered)
        return;
    // Copied before Deliver empties the list, after which the index would point at nothing.
    const Action call = outcome->callbacks[callbackIndex];
    // Delivered before the callback runs, so a callback that triggers another of the dialog's
    // actions finds it already spent.
    outcome->Deliver();
    if (const ObjectPtr open = dialog.lock())
        Close(*game, *open);
    if (!call.empty())
        call();
}

// What the accept action carries. The game is a plain pointer and must outlive the action; the
// dialog is weak, so the action does not keep it alive. The held outcome makes copies of the whole
// entry subject to the same refusal.
struct TextEntry
{
    IGame* game;
    boost::weak_ptr<Object> dialog;
    std::size_t callbackIndex;
    bool allowEmpty;
    Scale textBoxScale;
    HeldOutcome outcome;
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
    // Applied before the text is checked, so the box takes this scale even when an empty text is
    // refused.
    if (Components::Transform* transform = box->GetTransform())
        transform->SetGlobalScale(entry.textBoxScale);
    const std::wstring text = box->GetWideText();
    if (text.empty() && !entry.allowEmpty)
        return;
    // Closing may free the dialog and with it the holder of this action: keep what is still used.
    const TextAction callback = entry.outcome->textCallbacks[entry.callbackIndex];
    const OutcomePtr outcome = entry.outcome.Get();
    outcome->Deliver();
    Close(*entry.game, *open);
    if (!callback.empty())
        callback(WideToUtf8(text));
}

} // namespace

void ReleaseKeys(IGame& game, Object& dialog)
{
    for (const InputEventType::Type type : {InputEventType::KeyDown, InputEventType::Character})
    {
        // Each event type is checked separately, since different components may hold the two
        // focuses.
        Components::Input* focused = game.GetFocusedInputComponent(type);
        if (focused && IsInside(focused->GetObject(), dialog))
            game.SetFocusedInputComponent(type, nullptr);
    }
}

void Close(IGame& game, Object& dialog)
{
    ReleaseKeys(game, dialog);
    dialog.Detach();
}

void Outcome::Deliver()
{
    delivered = true;
    callbacks.clear();
    textCallbacks.clear();
}

Action MakeCloseAction(IGame& game, const ObjectPtr& dialog, const Action& callback, const OutcomePtr& outcome)
{
    IGame* owner = &game;
    const boost::weak_ptr<Object> weakDialog = dialog;
    // The index is the list's size before the callback is added: 0 for the first, 1 for the
    // second. Later additions do not shift it.
    const std::size_t index = outcome->callbacks.size();
    outcome->callbacks.push_back(callback);
    const HeldOutcome held(outcome);
    return [owner, weakDialog, index, held]() { RunClose(owner, weakDialog, index, held); };
}

Action MakeTextEntryAction(IGame& game, const ObjectPtr& dialog, const TextAction& callback, bool allowEmpty,
                           const Scale& textBoxScale, const OutcomePtr& outcome)
{
    // The entry must be built before the callback is pushed, because it takes the list's current
    // size as its index.
    const TextEntry entry{&game, dialog, outcome->textCallbacks.size(), allowEmpty, textBoxScale, HeldOutcome(outcome)};
    outcome->textCallbacks.push_back(callback);
    return [entry]() { RunTextEntry(entry); };
}

} // namespace DialogActions
} // namespace Kavo
