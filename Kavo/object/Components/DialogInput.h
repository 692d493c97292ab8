#pragma once

#include "Kavo/application/KeyCode.h"
#include "Kavo/object/Components/Input.h"

#include <boost/function.hpp>

namespace Kavo
{

// Enter runs the accept action, Escape the cancel action; both answer true. Any other key answers
// false. An empty action is skipped. The action runs from a copy, so it may release whatever
// holds it.
bool HandleDialogKey(KeyCode::Type key, const boost::function<void()>& accept, const boost::function<void()>& cancel);

namespace Components
{

// The input component of the game's built-in dialogs: a KeyDown of Enter runs the first callback,
// one of Escape the second, and either is handled. Made only by engine code
// (AddComponent<DialogInput>("DialogInput", onEnter, onEscape)); scripts and models cannot make
// one. A callback that closes and frees the dialog is safe: the delivery holds the dialog object
// and this component to its end, and the game forgets a focus held by a destroyed Input.
class DialogInput : public Input
{
public:
    using Callback = boost::function<void()>;

    DialogInput(Object& owner, const Callback& onEnter, const Callback& onEscape);

    std::string GetType() const override;

protected:
    void OnInputEvent(const InputEvent& event, bool& handled) override;

private:
    Callback onEnter;
    Callback onEscape;
};

} // namespace Components
} // namespace Kavo
