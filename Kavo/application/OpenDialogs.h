#pragma once

#include "Kavo/application/DialogActions.h"
#include "Kavo/application/InputEventType.h"
#include "Kavo/object/Object.h"

#include <boost/weak_ptr.hpp>

#include <vector>

namespace Kavo
{

class IGame;

// The standard dialogs of a game and which of them is in charge. A dialog is shown while it lies
// under one of the game's roots and is not answered yet; the list looks again at every frame and
// input event (dialogs first seen shown at the same look count in the order they were made). The
// one shown last is on top: it takes the keys when it comes on top, keeps them while it stays
// there, and when it goes (answered, taken away or freed) the one shown before it takes them back.
// A dialog made but not shown, or taken away while a script still holds it, holds nothing; shown
// again, it comes on top again. The list holds dialogs weakly: a dialog lives as long as its tree
// or a script keeps it.
class OpenDialogs
{
public:
    // keyHolder is the part of the dialog that takes the keys when the dialog comes on top (the
    // text dialog's box, which is pressed then); null for the dialog's own input.
    void Add(const ObjectPtr& dialog, const DialogActions::OutcomePtr& outcome, const ObjectPtr& keyHolder);

    // Looks again which dialogs are shown under the roots: a dialog no longer shown gives up the
    // keys it holds, and a new top takes them. Returns the top dialog, null when none is shown.
    ObjectPtr Refresh(IGame& game, const std::vector<ObjectPtr>& roots);

    // After a press took them or another part released them: the keys of that type come back to
    // the top dialog unless a part of it or of the developer's tools (under toolsRoot) holds them.
    static void ReturnKeys(IGame& game, InputEventType::Type type, Object& dialog, const Object* toolsRoot);

private:
    struct Entry
    {
        boost::weak_ptr<Object> dialog;
        boost::weak_ptr<DialogActions::Outcome> outcome;
        boost::weak_ptr<Object> keyHolder;
        bool shown = false;
    };

    static void TakeKeys(IGame& game, const Entry& entry, Object& dialog);

    // The waiting ones first, then the shown ones in the order they were shown.
    std::vector<Entry> entries;
    boost::weak_ptr<Object> top;
};

} // namespace Kavo
