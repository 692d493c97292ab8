/*
 * Registers the rectangle and polygon types with Lua, one function per type, each passing its own
 * static flag to BeginBinder. When BeginBinder returns no state, the function leaves without
 * registering. Rect and IntRect become global classes, while Polygon goes into the Kavo namespace.
 * Scripts reach the C++ methods directly, except for two polygon getters that go through local
 * helpers returning values.
 */
#include "Kavo/application/IntRect.h"
#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/Polygon.h"

namespace Kavo
{

namespace
{

using ContainsPoint = bool (IntRect::*)(const IntegerVector&) const;
using ContainsRect = bool (IntRect::*)(const IntRect&) const;

// Copies: a polygon belongs to an engine object that a script may outlive.
std::vector<Vector> GetPoints(const Polygon& polygon) { return polygon.GetPoints(); }
Rect GetAABB(const Polygon& polygon) { return polygon.GetAABB(); }

} // namespace

// The corners are bound as writable fields, so a script can move p1 beyond p2 and nothing swaps
// them back. Lua answers ~= through the same equality, so binding == is enough.
void BindRect()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<Rect>("Rect")
            .def(constructor<>())
            .def(constructor<const Vector&, const Vector&>())
            .def(constructor<float, float, float, float>())
            .def_readwrite("p1", &Rect::p1)
            .def_readwrite("p2", &Rect::p2)
            .def(const_self == other<const Rect&>())
    ];
}

// IntRect::Contains has a point and a rectangle overload, so each registration needs a cast to
// name the one it takes.
void BindIntRect()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<IntRect>("IntRect")
            .def(constructor<>())
            .def(constructor<const IntegerVector&, const IntegerVector&>())
            .def(constructor<std::int32_t, std::int32_t, std::int32_t, std::int32_t>())
            .def("GetRightBottom", &IntRect::GetRightBottom)
            .def("IsEmpty", &IntRect::IsEmpty)
            .def("Contains", static_cast<ContainsPoint>(&IntRect::Contains))
            .def("Contains", static_cast<ContainsRect>(&IntRect::Contains))
            .def("Intersects", &IntRect::Intersects)
            .def("GetIntersectRect", &IntRect::GetIntersectRect)
            .def_readwrite("position", &IntRect::position)
            .def_readwrite("size", &IntRect::size)
            .def(const_self == other<const IntRect&>())
    ];
}

// With no constructor bound, scripts work on polygons the engine gives them. AddPoint and Clear
// change that polygon itself, while edits to a result of GetPoints or GetAABB do not reach it.
void BindPolygon()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[
        class_<Polygon>("Polygon")
            .def("AddPoint", &Polygon::AddPoint)
            .def("GetPoints", &GetPoints)
            .def("Clear", &Polygon::Clear)
            .def("IsPointInside", &Polygon::IsPointInside)
            .def("GetAABB", &GetAABB)
            .def("GetSize", &Polygon::GetSize)
    ]];
}

} // namespace Kavo
