/*
 * Registers Transform with Lua through luabind as the class Kavo.Components.Transform, derived
 * from IComponent. Most entries point straight at the component's own methods. The small free
 * functions stand in where scripts need something different: a const parent, a copied position, or
 * a plain number in place of an angle, scale or alpha. Luabind passes the script's object as their
 * first argument, so scripts call them like methods.
 */
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

using Components::Transform;

// Scripts get the parent to read: its getters and "ToLocal", not its setters.
const Transform* GetParentTransform(const Transform& transform) { return transform.GetParentTransform(); }
// A copy: scripts do not keep references into a component.
Vector GetPosition(const Transform& transform) { return transform.GetPosition(); }

// A number n stands for the angle n, the scale (n, n) and the alpha n.
void SetAngle(Transform& transform, float angle) { transform.SetAngle(angle); }
// The Scale is built from one number here, so a script's SetScale(2) sets (2, 2); the angle and
// alpha versions hand the float on as it is.
void SetScale(Transform& transform, float scale) { transform.SetScale(Scale(scale)); }
void SetAlpha(Transform& transform, float alpha) { transform.SetAlpha(alpha); }
void SetAngleBy(Transform& transform, float angle) { transform.SetAngleBy(angle); }
void SetScaleBy(Transform& transform, float scale) { transform.SetScaleBy(Scale(scale)); }
void SetAlphaBy(Transform& transform, float alpha) { transform.SetAlphaBy(alpha); }
void SetGlobalAngle(Transform& transform, float angle) { transform.SetGlobalAngle(angle); }
void SetGlobalScale(Transform& transform, float scale) { transform.SetGlobalScale(Scale(scale)); }
void SetGlobalAlpha(Transform& transform, float alpha) { transform.SetGlobalAlpha(alpha); }

} // namespace

void BindTransform()
{
    static bool done = false;
    // Luabind needs a base class registered before a class that derives from it, hence the name of
    // IComponent here.
    lua_State* L = BeginBinder(done, {"IComponent"});
    // Without a Lua state nothing is registered, since module needs one to work on.
    if (!L)
        return;
    using namespace luabind;
    // Two entries under one name are overloads, and luabind chooses by the argument's type:
    // SetScale with a Scale object reaches the component's method, SetScale with a number the free
    // function above. A setter registered without its number version would not accept a plain
    // number in place of an object.
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<Transform, Components::IComponent>("Transform")
            .def("GetParentTransform", &GetParentTransform)
            .def("ToLocal", &Transform::ToLocal)
            .def("GetPosition", &GetPosition)
            .def("GetAnchor", &Transform::GetAnchor)
            .def("GetAngle", &Transform::GetAngle)
            .def("GetScale", &Transform::GetScale)
            .def("GetAlpha", &Transform::GetAlpha)
            .def("GetGlobalPosition", &Transform::GetGlobalPosition)
            .def("GetGlobalAnchor", &Transform::GetGlobalAnchor)
            .def("GetGlobalAngle", &Transform::GetGlobalAngle)
            .def("GetGlobalScale", &Transform::GetGlobalScale)
            .def("GetGlobalAlpha", &Transform::GetGlobalAlpha)
            .def("SetPosition", &Transform::SetPosition)
            .def("SetAnchor", &Transform::SetAnchor)
            .def("SetAngle", &Transform::SetAngle)
            .def("SetAngle", &SetAngle)
            .def("SetScale", &Transform::SetScale)
            .def("SetScale", &SetScale)
            .def("SetAlpha", &Transform::SetAlpha)
            .def("SetAlpha", &SetAlpha)
            .def("SetPositionBy", &Transform::SetPositionBy)
            .def("SetAnchorBy", &Transform::SetAnchorBy)
            .def("SetAngleBy", &Transform::SetAngleBy)
            .def("SetAngleBy", &SetAngleBy)
            .def("SetScaleBy", &Transform::SetScaleBy)
            .def("SetScaleBy", &SetScaleBy)
            .def("SetAlphaBy", &Transform::SetAlphaBy)
            .def("SetAlphaBy", &SetAlphaBy)
            .def("SetGlobalPosition", &Transform::SetGlobalPosition)
            .def("SetGlobalAnchor", &Transform::SetGlobalAnchor)
            .def("SetGlobalAngle", &Transform::SetGlobalAngle)
            .def("SetGlobalAngle", &SetGlobalAngle)
            .def("SetGlobalScale", &Transform::SetGlobalScale)
            .def("SetGlobalScale", &SetGlobalScale)
            .def("SetGlobalAlpha", &Transform::SetGlobalAlpha)
            .def("SetGlobalAlpha", &SetGlobalAlpha)
    ]]];
}

} // namespace Kavo
