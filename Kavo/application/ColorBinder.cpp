/*
 * Exposes Color to Lua with its constructors, channels and operators, together with the function
 * that draws a random colour between two others. BindColor registers everything in one module
 * call, and the free functions above it forward to the members, taking the colour as their first
 * argument, which luabind treats as self.
 */
#include "Kavo/application/Color.h"
#include "Kavo/application/LuaBinding.h"

namespace Kavo
{

namespace
{

// Takes the colour by non-const reference, so a script's call changes its own object and not a
// copy.
void SetHardwareColor(Color& color, std::uint32_t packed) { color.SetHardwareColor(packed); }
std::uint32_t GetHardwareColor(const Color& color) { return color.GetHardwareColor(); }
bool IsHardwareColorNotNull(const Color& color) { return color.IsHardwareColorNotNull(); }
bool IsClampNeeded(const Color& color) { return color.IsClampNeeded(); }
void Clamp(Color& color) { color.Clamp(); }

} // namespace

// Scripts see "Color" without its DataDriven base; the Color form of "random" joins the
// number form of the math helpers under the same global name.
void BindColor()
{
    static bool done = false;
    // The flag lives as long as the program and is handed to BeginBinder, which returns the Lua
    // state to register in; a null state means there is nothing to do.
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    // The module has no name, so both entries become Lua globals. The cast at the end picks one
    // overload of random, whose bare name would be ambiguous. Equality alone is enough for
    // scripts, as Lua derives ~= from it.
    module(L)[
        class_<Color>("Color")
            .def(constructor<>())
            .def(constructor<const std::string&>())
            .def(constructor<std::uint32_t>())
            .def(constructor<float, float, float, float>())
            .def(constructor<const Color&>())
            .def("SetHardwareColor", &SetHardwareColor)
            .def("GetHardwareColor", &GetHardwareColor)
            .def("IsHardwareColorNotNull", &IsHardwareColorNotNull)
            .def("IsClampNeeded", &IsClampNeeded)
            .def("Clamp", &Clamp)
            .def_readwrite("alpha", &Color::alpha)
            .def_readwrite("red", &Color::red)
            .def_readwrite("green", &Color::green)
            .def_readwrite("blue", &Color::blue)
            .def(const_self == const_self)
            .def(const_self + const_self)
            .def(const_self - const_self)
            .def(const_self * float())
            .def(const_self / float()),
        def("random", static_cast<Color (*)(const Color&, const Color&)>(&random))
    ];
}

} // namespace Kavo
