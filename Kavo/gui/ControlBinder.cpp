#include "Kavo/application/LuaBinding.h"
#include "Kavo/gui/TextBox.h"
#include "Kavo/object/LuaHandle.h"

#include <luabind/luabind.hpp>

namespace Kavo
{

namespace
{

using GUI::Control;
using GUI::IControl;
using GUI::Trigger;

Switch& GetEnabled(IControl& control) { return control.enabled; }

IControl::StatesPtr GetCurrentStates(const IControl& control) { return control.GetCurrentStates(); }

bool SetStateRequest(IControl::IStates& states, const ObjectPtr& state) { return states.SetStateRequest(state); }
ObjectPtr GetCurrentState(const IControl::IStates& states) { return states.GetCurrentState(); }

void SetText(Control& control, const std::string& text) { control.SetText(text); }
std::string GetText(const Control& control) { return control.GetText(); }
ObjectPtr GetTextObject(const Control& control) { return control.GetCaptionObjectForScripts(); }
Control::BasicStatesPtr GetBasicStates(const Control& control) { return control.GetBasicStates(); }

ObjectPtr GetDisabled(const Control::States& states) { return states.disabled; }
ObjectPtr GetDefault(const Control::States& states) { return states.default_; }
ObjectPtr GetHover(const Control::States& states) { return states.hover; }
ObjectPtr GetPressed(const Control::States& states) { return states.pressed; }
ObjectPtr GetDrag(const Control::States& states) { return states.drag; }

void SetPressed(Trigger& trigger, bool pressed) { trigger.SetPressed(pressed); }
bool IsPressed(const Trigger& trigger) { return trigger.IsPressed(); }
Control::BasicStatesPtr GetPressedStates(const Trigger& trigger) { return trigger.GetPressedStates(); }

void SetAllowedChars(GUI::TextBox& box, const std::string& characters) { box.SetAllowedChars(characters); }

// Reading a callback gives a handle on the control's own member, through the control's lifeline (a
// script's "Set" changes it, and its function is kept with the control); assigning copies.
template <typename Owner, typename Callback, Callback Owner::*Member> LuaHandle<Callback> GetCallback(Owner& owner)
{
    return MakeMemberHandle(owner, owner.*Member);
}
template <typename Owner, typename Callback, Callback Owner::*Member>
void SetCallback(Owner& owner, const Callback& callback)
{
    owner.*Member = callback;
}
#define KAVO_CALLBACK_PROPERTY(Owner, Member)                                                                        \
    property(#Member, &GetCallback<Owner, decltype(Owner::Member), &Owner::Member>,                                  \
             &SetCallback<Owner, decltype(Owner::Member), &Owner::Member>)

} // namespace

// "IControl" and "IStates".
void BindIControl()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Object", "Application"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<IControl, Object, boost::shared_ptr<IControl>>("IControl")
            .KAVO_CALLBACK_PROPERTY(IControl, OnMouseEnter)
            .KAVO_CALLBACK_PROPERTY(IControl, OnMouseLeave)
            .KAVO_CALLBACK_PROPERTY(IControl, OnMouseDown)
            .KAVO_CALLBACK_PROPERTY(IControl, OnMouseUp)
            .KAVO_CALLBACK_PROPERTY(IControl, OnMouseWheel)
            .KAVO_CALLBACK_PROPERTY(IControl, OnKeyDown)
            .KAVO_CALLBACK_PROPERTY(IControl, OnKeyUp)
            .KAVO_CALLBACK_PROPERTY(IControl, OnCharacter)
            .property("enabled", &GetEnabled)
            .def("GetCurrentStates", &GetCurrentStates),
        class_<IControl::IStates, Object, boost::shared_ptr<IControl::IStates>>("IStates")
            .def("SetStateRequest", &SetStateRequest)
            .def("GetCurrentState", &GetCurrentState)
    ];
}

// "Control" and its "States".
void BindControl()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"IControl"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<Control, IControl, boost::shared_ptr<Control>>("Control")
            .def("SetText", &SetText)
            .def("GetText", &GetText)
            .def("GetTextObject", &GetTextObject)
            .def("GetBasicStates", &GetBasicStates),
        class_<Control::States, IControl::IStates, boost::shared_ptr<Control::States>>("States")
            .property("disabled", &GetDisabled)
            .property("default", &GetDefault)
            .property("hover", &GetHover)
            .property("pressed", &GetPressed)
            .property("drag", &GetDrag)
    ];
}

void BindTrigger()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Control"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<Trigger, Control, boost::shared_ptr<Trigger>>("Trigger")
            .def("SetPressed", &SetPressed)
            .def("IsPressed", &IsPressed)
            .def("GetPressedStates", &GetPressedStates)
            .KAVO_CALLBACK_PROPERTY(Trigger, OnPressedStateChange)
    ];
}

#undef KAVO_CALLBACK_PROPERTY

void BindTextBox()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Trigger"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<GUI::TextBox, Trigger, boost::shared_ptr<GUI::TextBox>>("TextBox")
            .def("SetAllowedChars", &SetAllowedChars)
    ];
}

} // namespace Kavo
