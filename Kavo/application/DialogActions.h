#pragma once

#include "Kavo/object/Object.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

namespace Kavo
{

class IGame;

// What a standard dialog's buttons and keys run.
namespace DialogActions
{

using Action = boost::function<void()>;

// Takes every KeyDown and Character focus that an input component inside the dialog holds, then
// detaches the dialog.
void Close(IGame& game, Object& dialog);

// The outcome of one dialog: shared by all its actions, so that only the first one to run acts.
struct Outcome
{
    bool delivered = false;
};
using OutcomePtr = boost::shared_ptr<Outcome>;

// An action that closes the dialog (when it still exists) and then runs the callback (when set),
// unless another action of the same outcome ran before. It holds the dialog weakly.
Action MakeCloseAction(IGame& game, const ObjectPtr& dialog, const Action& callback, const OutcomePtr& outcome);

} // namespace DialogActions
} // namespace Kavo
