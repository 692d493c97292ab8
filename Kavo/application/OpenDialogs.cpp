/*
 * Decides which open dialog is on top and gives it the keyboard. Add records a dialog as not
 * shown; Refresh then drops the finished entries, sorts the rest by whether they are shown,
 * releases the keys of dialogs that went and focuses a new top through TakeKeys. ReturnKeys
 * restores a lost focus between changes of top and uses no state of the list.
 */
#include "Kavo/application/OpenDialogs.h"

#include "Kavo/application/IGame.h"
#include "Kavo/gui/Trigger.h"
#include "Kavo/object/Components/DialogInput.h"

namespace Kavo
{

namespace
{

bool IsUnderAnyRoot(const Object& dialog, const std::vector<ObjectPtr>& roots)
{
    for (const ObjectPtr& root : roots)
        if (root && DialogActions::IsInside(dialog, *root))
            return true;
    return false;
}

Components::Input* DialogInputOf(Object& dialog)
{
    return dynamic_cast<Components::DialogInput*>(dialog.GetInput());
}

} // namespace

void OpenDialogs::Add(const ObjectPtr& dialog, const DialogActions::OutcomePtr& outcome, const ObjectPtr& keyHolder)
{
    if (dialog && outcome)
        entries.push_back(Entry{dialog, outcome, keyHolder, false});
}

ObjectPtr OpenDialogs::Refresh(IGame& game, const std::vector<ObjectPtr>& roots)
{
    std::vector<Entry> waiting;
    std::vector<Entry> shown;
    std::vector<Entry> newlyShown;
    for (Entry& entry : entries)
    {
        const ObjectPtr dialog = entry.dialog.lock();
        if (!dialog)
            continue;
        const DialogActions::OutcomePtr outcome = entry.outcome.lock();
        // An outcome that no longer exists counts as answered, so its entry is dropped below.
        const bool answered = !outcome || outcome->delivered;
        const bool nowShown = !answered && IsUnderAnyRoot(*dialog, roots);
        // entry.shown still holds the result of the last look, so the keys are released once, when
        // the dialog goes, and before a new top takes them.
        if (entry.shown && !nowShown)
            DialogActions::ReleaseKeys(game, *dialog);
        if (answered)
            continue;
        const bool cameUp = nowShown && !entry.shown;
        entry.shown = nowShown;
        (cameUp ? newlyShown : nowShown ? shown : waiting).push_back(entry);
    }
    // The order decides the top: with A shown, C waiting and B newly shown the list becomes C, A,
    // B. When B is taken away it becomes C, B, A, and A is on top again.
    entries = std::move(waiting);
    entries.insert(entries.end(), shown.begin(), shown.end());
    entries.insert(entries.end(), newlyShown.begin(), newlyShown.end());

    if (entries.empty() || !entries.back().shown)
    {
        // Forgetting the top lets the same dialog take the keys again when it is next shown.
        top.reset();
        return nullptr;
    }
    // A copy: taking the keys presses a box, whose hooks may make another dialog.
    const Entry topEntry = entries.back();
    const ObjectPtr newTop = topEntry.dialog.lock();
    if (newTop != top.lock())
    {
        // Set before TakeKeys, so that a Refresh run from its hooks would find this dialog already
        // on top.
        top = newTop;
        TakeKeys(game, topEntry, *newTop);
    }
    return newTop;
}

void OpenDialogs::TakeKeys(IGame& game, const Entry& entry, Object& dialog)
{
    Components::Input* input = nullptr;
    const ObjectPtr holder = entry.keyHolder.lock();
    // The holder counts only while it exists and still lies inside the dialog; otherwise, or when
    // it has no input, the dialog's own input is used.
    if (holder && holder.get() != &dialog && DialogActions::IsInside(*holder, dialog))
    {
        if (auto* trigger = dynamic_cast<GUI::Trigger*>(holder.get()))
            trigger->SetPressed(true);
        input = holder->GetInput();
    }
    if (!input)
        input = DialogInputOf(dialog);
    for (const InputEventType::Type type : {InputEventType::KeyDown, InputEventType::Character})
        game.SetFocusedInputComponent(type, input);
}

void OpenDialogs::ReturnKeys(IGame& game, InputEventType::Type type, Object& dialog, const Object* toolsRoot)
{
    if (type != InputEventType::KeyDown && type != InputEventType::Character)
        return;
    if (const Components::Input* focused = game.GetFocusedInputComponent(type))
    {
        const Object& holder = focused->GetObject();
        if (DialogActions::IsInside(holder, dialog) || (toolsRoot && DialogActions::IsInside(holder, *toolsRoot)))
            return;
    }
    if (Components::Input* input = DialogInputOf(dialog))
        game.SetFocusedInputComponent(type, input);
}

} // namespace Kavo
