/*
 * Registers the vector, segment, integer vector and anchor classes with Lua through luabind. Each
 * Bind function hands its own static flag to BeginBinder and registers nothing when it gets no Lua
 * state back. VectorClass and SegmentClass only describe their classes; the registration happens
 * when BindVector puts them into a module.
 */
#include "Kavo/application/Anchor.h"
#include "Kavo/application/IntegerVector.h"
#include "Kavo/application/LuaConstruction.h"
#include "Kavo/application/Scale.h"
#include "Kavo/application/VectorBinding.h"

namespace Kavo
{

namespace
{

using RotateByAngle = Vector& (Vector::*)(float);
using RotateBySineCosine = Vector& (Vector::*)(float, float);

// Rotate is overloaded, so each of its registrations casts to one of the member pointer types
// above, and luabind picks between them by the arguments. The constructor from a Vector gives
// scripts a real copy, since assignment in Lua only shares the object. The factor is registered on
// the right only: v * 2 is covered here, 2 * v is not.
luabind::scope VectorClass()
{
    using namespace luabind;
    return class_<Vector>("Vector")
        .def(constructor<>())
        .def(constructor<float, float>())
        .def(constructor<const Vector&>())
        .def("IsZero", &Vector::IsZero)
        // These return the vector itself: the result keeps it alive.
        .def("Normalize", &Vector::Normalize, dependency(result, _1))
        .def("Rotate", static_cast<RotateByAngle>(&Vector::Rotate), dependency(result, _1))
        .def("Rotate", static_cast<RotateBySineCosine>(&Vector::Rotate), dependency(result, _1))
        .def("Scale", &Vector::Scale, dependency(result, _1))
        .def("Round", &Vector::Round)
        .def("Truncate", &Vector::Truncate)
        .def("GetLength", &Vector::GetLength)
        .def("GetLengthSquared", &Vector::GetLengthSquared)
        .def("GetAngle", &Vector::GetAngle)
        .def("GetProjectionOnto", &Vector::GetProjectionOnto)
        .def("Clamp", &Vector::Clamp)
        .def("GetBiggerParts", &Vector::GetBiggerParts)
        .def("GetSmallerParts", &Vector::GetSmallerParts)
        .def_readwrite("x", &Vector::x)
        .def_readwrite("y", &Vector::y)
        .def(const_self + other<const Vector&>())
        .def(const_self - other<const Vector&>())
        .def(const_self * float())
        .def(const_self / float())
        .def(const_self == other<const Vector&>());
}

// No constructor is registered, so scripts read and change the ends of segments they are given.
luabind::scope SegmentClass()
{
    return luabind::class_<Segment>("Segment")
        .def_readwrite("first", &Segment::first)
        .def_readwrite("second", &Segment::second);
}

} // namespace

void BindVector()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    // Both element types are classes without get_pointer, so get_ref on these two vector classes
    // hands out element handles, while get and at return copies.
    luabind::module(L)[
        VectorClass(),
        SegmentClass(),
        RegisterVector<Vector>("vector_Vector"),
        RegisterVector<Segment>("vector_Segment")
    ];
}

void BindIntegerVector()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    // Scripts get construction, IsZero and the two components; unlike Vector, no arithmetic or
    // comparison is registered here.
    module(L)[
        class_<IntegerVector>("IntegerVector")
            .def(constructor<>())
            .def(constructor<std::int32_t, std::int32_t>())
            .def(constructor<const IntegerVector&>())
            .def("IsZero", &IntegerVector::IsZero)
            .def_readwrite("x", &IntegerVector::x)
            .def_readwrite("y", &IntegerVector::y)
    ];
}

void BindAnchor()
{
    static bool done = false;
    // Anchor is registered with Vector as its base and takes its members from there, so luabind
    // must know Vector first.
    lua_State* L = BeginBinder(done, {"Vector"});
    if (!L)
        return;
    luabind::module(L)[luabind::class_<Anchor, Vector>("Anchor")];
    // Vector's constructors would make a Vector that only looks like an anchor.
    RefuseLuaConstruction(L, typeid(Anchor), "take one from a transform (GetAnchor)");
}

} // namespace Kavo
