/*
 * Registers the control classes with Lua through luabind, from IControl down to TextBox, so that
 * scripts can call their methods, read their states and replace their callbacks. Each binder
 * passes BeginBinder the names it builds on, which gives the chain IControl, Control, Trigger,
 * TextBox. The order matters because luabind needs a base class registered before a class derived
 * from it. The small functions ahead of the binders take the object as their first parameter,
 * which lets luabind offer them as methods.
 */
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

Switch& GetEnabled(IControl& control)
{
    // The owner is set on each read, before a script gets hold of the switch. The property has no
    // setter, so scripts work on this switch and cannot assign another in its place.
    control.enabled.SetOwnerObject(&control);
    return control.enabled;
}

IControl::StatesPtr GetCurrentStates(const IControl& control) { return control.GetCurrentStates(); }

bool SetStateRequest(IControl::IStates& states, const ObjectPtr& state) { return states.SetStateRequest(state); }
ObjectPtr GetCurrentState(const IControl::IStates& states) { return states.GetCurrentState(); }

void SetText(Control& control, const std::string& text) { control.SetText(text); }
std::string GetText(const Control& control) { return control.GetText(); }
ObjectPtr GetTextObject(const Control& control) { return control.GetCaptionObjectForScripts(); }
Control::BasicStatesPtr GetBasicStates(const Control& control) { return control.GetBasicStates(); }

// These five getters return a shared pointer by value, so a script holding a state keeps that
// object alive. They are bound without setters: SetStateRequest chooses among the states, but the
// properties cannot replace one.
ObjectPtr GetDisabled(const Control::States& states) { return states.disabled; }
ObjectPtr GetDefault(const Control::States& states) { return states.default_; }
ObjectPtr GetHover(const Control::States& states) { return states.hover; }
ObjectPtr GetPressed(const Control::States& states) { return states.pressed; }
ObjectPtr GetDrag(const Control::States& states) { return states.drag; }

void SetPressed(Trigger& trigger, bool pressed) { trigger.SetPressed(pressed); }
bool IsPressed(const Trigger& trigger) { return trigger.IsPressed(); }
Control::BasicStatesPtr GetPressedStates(const Trigger& trigger) { return trigger.GetPressedStates(); }

void SetAllowedChars(GUI::TextBox& box, const std::string& characters) { box.SetAllowedChars(characters); }

} // namespace

// "IControl" and "IStates". Reading a callback gives a handle on the control's own (a script's
// "Set" changes it) that raises an error once the control is destroyed; assigning copies.
void BindIControl()
{
    // The flag is static and so keeps its value between calls. A null state from BeginBinder means
    // that this call registers nothing.
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Object", "Application"});
    if (!L)
        return;
    using namespace luabind;
    // IStates is registered together with IControl because GetCurrentStates returns it. The
    // shared_ptr argument of class_ is the holder type, through which a script shares ownership of
    // the object.
    module(L)[
        class_<IControl, Object, boost::shared_ptr<IControl>>("IControl")
            .property("OnMouseEnter", &GetMemberHandle<&IControl::OnMouseEnter>,
                      &SetMemberValue<&IControl::OnMouseEnter>)
            .property("OnMouseLeave", &GetMemberHandle<&IControl::OnMouseLeave>,
                      &SetMemberValue<&IControl::OnMouseLeave>)
            .property("OnMouseDown", &GetMemberHandle<&IControl::OnMouseDown>,
                      &SetMemberValue<&IControl::OnMouseDown>)
            .property("OnMouseUp", &GetMemberHandle<&IControl::OnMouseUp>,
                      &SetMemberValue<&IControl::OnMouseUp>)
            .property("OnMouseWheel", &GetMemberHandle<&IControl::OnMouseWheel>,
                      &SetMemberValue<&IControl::OnMouseWheel>)
            .property("OnKeyDown", &GetMemberHandle<&IControl::OnKeyDown>,
                      &SetMemberValue<&IControl::OnKeyDown>)
            .property("OnKeyUp", &GetMemberHandle<&IControl::OnKeyUp>, &SetMemberValue<&IControl::OnKeyUp>)
            .property("OnCharacter", &GetMemberHandle<&IControl::OnCharacter>,
                      &SetMemberValue<&IControl::OnCharacter>)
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
    // "States" derives from IStates, which BindIControl registers, so requiring "IControl" covers
    // the bases of both classes here.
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
    // OnPressedStateChange uses the same handle and copy accessors as the callbacks of IControl.
    module(L)[
        class_<Trigger, Control, boost::shared_ptr<Trigger>>("Trigger")
            .def("SetPressed", &SetPressed)
            .def("IsPressed", &IsPressed)
            .def("GetPressedStates", &GetPressedStates)
            .property("OnPressedStateChange", &GetMemberHandle<&Trigger::OnPressedStateChange>,
                      &SetMemberValue<&Trigger::OnPressedStateChange>)
    ];
}


void BindTextBox()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Trigger"});
    if (!L)
        return;
    using namespace luabind;
    // Only SetAllowedChars is added here; text, states and callbacks reach scripts through the
    // base classes.
    module(L)[
        class_<GUI::TextBox, Trigger, boost::shared_ptr<GUI::TextBox>>("TextBox")
            .def("SetAllowedChars", &SetAllowedChars)
    ];
}

} // namespace Kavo
