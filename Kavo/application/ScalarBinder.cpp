#include "Kavo/application/Alpha.h"
#include "Kavo/application/Angle.h"
#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/Scale.h"

namespace Kavo
{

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
            .def(self - other<const Scale&>())
            .def(self + other<const Scale&>())
            .def(self * other<const Scale&>())
            .def(self * float())
            .def(float() * self)
            .def(self / other<const Scale&>())
            .def(self / float())
            .def(self == other<const Scale&>())
    ];
}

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
            .def(self - other<const Angle&>())
            .def(self + other<const Angle&>())
            .def(self * other<const Angle&>())
            .def(self * float())
            .def(float() * self)
            .def(self / other<const Angle&>())
            .def(self == other<const Angle&>())
    ];
}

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
            .def(self - other<const Alpha&>())
            .def(self + other<const Alpha&>())
            .def(self * other<const Alpha&>())
            .def(self * float())
            .def(float() * self)
            .def(self / other<const Alpha&>())
            .def(self / float())
            .def(self == other<const Alpha&>())
            .def(self == float())
            .def(self < other<const Alpha&>())
            .def(self < float())
            .def(self <= other<const Alpha&>())
            .def(self <= float())
    ];
}

} // namespace Kavo
