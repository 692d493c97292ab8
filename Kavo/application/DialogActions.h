#pragma once

#include "Kavo/application/Scale.h"
#include "Kavo/object/Object.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <vector>

namespace Kavo
{

class IGame;

// What a standard dialog's buttons and keys run.
namespace DialogActions
{

using Action = boost::function<void()>;
using TextAction = boost::function<void(const std::string&)>;

// Takes every KeyDown and Character focus that an input component inside the dialog holds, and
// only those: what another part of the game holds stays with it.
void ReleaseKeys(IGame& game, Object& dialog);

// Releases the dialog's keys, then detaches the dialog.
void Close(IGame& game, Object& dialog);

// True when the object is the root or lies below it.
bool IsInside(const Object& object, const Object& root);

// The outcome of one dialog: shared by all its actions, so that only the first one to run acts. It
// holds the actions' callbacks and drops them all when one runs: a closed dialog keeps nothing of
// its callbacks (a script's closure that names the dialog no longer holds it).
struct Outcome
{
    bool delivered = false;
    std::vector<Action> callbacks;
    std::vector<TextAction> textCallbacks;

    // Marks the outcome delivered and drops every callback.
    void Deliver();
};
using OutcomePtr = boost::shared_ptr<Outcome>;

// An action that closes the dialog (when it still exists) and then runs the callback (when set),
// unless another action of the same outcome ran before. It holds the dialog weakly.
Action MakeCloseAction(IGame& game, const ObjectPtr& dialog, const Action& callback, const OutcomePtr& outcome);

// The accept action of the text dialog: reads the dialog's child "TextBox" (after giving it the
// scale), and when the text is not empty or allowEmpty is set, closes the dialog and passes the
// text as UTF-8 to the callback. An empty text refused leaves the dialog open and the outcome
// undelivered. When the dialog or its text box is gone there is no text to pass: the action is
// reported and does nothing.
Action MakeTextEntryAction(IGame& game, const ObjectPtr& dialog, const TextAction& callback, bool allowEmpty,
                           const Scale& textBoxScale, const OutcomePtr& outcome);

} // namespace DialogActions
} // namespace Kavo
