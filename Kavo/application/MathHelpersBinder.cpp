/*
 * Registers the math helpers and the classes Math, Log2Table and VideoMode with Lua. Each binder
 * keeps a static flag of its own, hands it to BeginBinder and registers through luabind only when
 * a Lua state comes back. Scripts can use what get_math returns once BindMath has registered Math.
 */
#include "Kavo/application/Log2Table.h"
#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/MathHelpers.h"
#include "Kavo/application/VideoMode.h"

namespace Kavo
{

namespace
{

using RandomFloat = float (*)(float, float);
using RandomBool = bool (*)();
using RandomBoolWithChance = bool (*)(float);

} // namespace

void BindMathHelpers()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    // random_bool has two overloads, so its address is ambiguous without a cast. Luabind picks
    // between them by the arguments: random_bool(0.3) draws with that chance, random_bool() calls
    // the version without one.
    module(L)[
        def("CreateSpline", &CreateSpline),
        def("get_log_2", &get_log_2),
        def("is_power_of_2", &is_power_of_2),
        def("get_closest_power_of_two", &get_closest_power_of_two),
        def("get_closest", &get_closest),
        def("round", &round),
        def("random", static_cast<RandomFloat>(&random)),
        def("random_int", &random_int),
        def("random_bool", static_cast<RandomBoolWithChance>(&random_bool)),
        def("random_bool", static_cast<RandomBool>(&random_bool)),
        def("degree_to_radians", &degree_to_radians),
        def("radians_to_degree", &radians_to_degree),
        def("get_math", &get_math),
        namespace_("boost")[namespace_("algorithm")[def("clamp", &clamp)]]
    ];
}

void BindMath()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    // With no constructor bound, scripts cannot create a Math; get_math hands them one.
    luabind::module(L)[luabind::class_<Math>("Math")];
}

void BindLog2Table()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    luabind::module(L)[luabind::class_<Log2Table>("Log2Table").def("Get", &Log2Table::Get)];
}

void BindVideoMode()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    luabind::module(L)[luabind::namespace_("Kavo")[luabind::class_<VideoMode>("VideoMode")]];
}

} // namespace Kavo
