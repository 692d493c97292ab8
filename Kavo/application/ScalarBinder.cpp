/*
 * Registers three small numeric types, Scale, Angle and Alpha, as global Lua classes whose
 * operators run the C++ ones. Each function passes its own static flag to BeginBinder and returns
 * without registering when it gets no state. Operand order matters: a number may stand on either
 * side of a multiplication because both orders are bound separately.
 */
#include "Kavo/application/Alpha.h"
#include "Kavo/application/Angle.h"
#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/Scale.h"

namespace Kavo
{

// A script can write Scale(), Scale(2) or Scale(2, 3), or pass a Vector or another Scale. Division
// by a number is bound with the number on the right: Scale(2, 3) / 2 gives x 1 and y 1.5.
void BindScale()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<Scale>("Scale")
            .def(constructor<>())
            .def(constructor<float>())
            .def(constructor<float, float>())
            .def(constructor<const Vector&>())
            .def(constructor<const Scale&>())
            .def("SetScale", &Scale::SetScale)
            .def("GetVector", &Scale::GetVector)
            .def_readwrite("x", &Scale::x)
            .def_readwrite("y", &Scale::y)
            .def(const_self - other<const Scale&>())
            .def(const_self + other<const Scale&>())
            .def(const_self * other<const Scale&>())
            .def(const_self * float())
            .def(float() * const_self)
            .def(const_self / other<const Scale&>())
            .def(const_self / float())
            .def(const_self == other<const Scale&>())
    ];
}

// There is no default constructor, so a script must give a number or another Angle. The method
// names "Clamp" and "Angle" both run Angle::Clamp.
void BindAngle()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<Angle>("Angle")
            .def(constructor<float>())
            .def(constructor<const Angle&>())
            .def("Clamp", &Angle::Clamp)
            .def("Angle", &Angle::Clamp)
            .def_readwrite("angle", &Angle::angle)
            .def(const_self - other<const Angle&>())
            .def(const_self + other<const Angle&>())
            .def(const_self * other<const Angle&>())
            .def(const_self * float())
            .def(float() * const_self)
            .def(const_self / other<const Angle&>())
            .def(const_self == other<const Angle&>())
    ];
}

// Only < and <= are bound because Lua evaluates a > b as b < a and a >= b as b <= a, so two Alpha
// values can be compared in all four ways.
void BindAlpha()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<Alpha>("Alpha")
            .def(constructor<float>())
            .def(constructor<const Alpha&>())
            .def_readwrite("value", &Alpha::value)
            .def(const_self - other<const Alpha&>())
            .def(const_self + other<const Alpha&>())
            .def(const_self * other<const Alpha&>())
            .def(const_self * float())
            .def(float() * const_self)
            .def(const_self / other<const Alpha&>())
            .def(const_self / float())
            .def(const_self == other<const Alpha&>())
            .def(const_self == float())
            .def(const_self < other<const Alpha&>())
            .def(const_self < float())
            .def(const_self <= other<const Alpha&>())
            .def(const_self <= float())
    ];
}

} // namespace Kavo
