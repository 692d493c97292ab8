/*
 * Registers KeyChanger and its alpha key pair with Lua through luabind, in the script namespace
 * Kavo.Components. Scripts reach the overloaded SetKey and SetKeys through free function
 * templates, one instantiation per value type, and read the alpha keys through an iterator.
 * IChanger has to be bound first, since luabind needs a base class registered before a class that
 * names it.
 */
#include "Kavo/application/ScriptManager.h"
#include "Kavo/application/VectorBinding.h"
#include "Kavo/object/Components/Update/KeyChanger.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

using Components::KeyChanger;
using AlphaKey = KeyChanger::AlphaKey;

// An iterator over a copy of the alpha keys: what the loop body does to the changer cannot
// invalidate it.
luabind::object GetAlphaKeys(const KeyChanger& changer)
{
    lua_State* L = ScriptManager::GetInstance()->GetLuaState();
    // The luabind object holds the copied vector, so it outlives this call. A script that writes
    // to a key's time or alpha in its loop changes only the copy; SetKey is the way to change the
    // changer.
    const luabind::object keys(L, std::vector<AlphaKey>(changer.GetAlphaKeys().begin(), changer.GetAlphaKeys().end()));
    return MakeVectorIterator(keys);
}

// SetKey<Vector> names exactly one function, where the address of KeyChanger::SetKey alone would
// be ambiguous between five overloads.
template <typename T> void SetKey(KeyChanger& changer, const T& value, float time) { changer.SetKey(value, time); }
template <typename T> void SetKeys(KeyChanger& changer, const std::vector<T>& values, float start, float end)
{
    // Four values with start 0 and end 2 get the times 0, 0.5, 1 and 1.5: no key lands on end
    // itself.
    changer.SetKeys(values, start, end);
}

void Reset(KeyChanger& changer) { changer.Reset(); }

} // namespace

void BindKeyChanger()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"IChanger"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<AlphaKey>("AlphaKey")
            .def_readwrite("time", &AlphaKey::first)
            .def_readwrite("alpha", &AlphaKey::second),
        RegisterVector<AlphaKey>("vector_AlphaKey"),
        class_<KeyChanger, Components::IChanger>("KeyChanger")
            .def("SetKey", &SetKey<Vector>)
            .def("SetKey", &SetKey<Anchor>)
            .def("SetKey", &SetKey<Angle>)
            .def("SetKey", &SetKey<Scale>)
            .def("SetKey", &SetKey<Alpha>)
            .def("SetKeys", &SetKeys<Vector>)
            .def("SetKeys", &SetKeys<Anchor>)
            .def("SetKeys", &SetKeys<Angle>)
            .def("SetKeys", &SetKeys<Scale>)
            .def("SetKeys", &SetKeys<Alpha>)
            .def("SetProgress", &KeyChanger::SetProgress)
            .def("SetTime", &KeyChanger::SetTime)
            .def("Reset", &Reset)
            .def("SetPingPongMode", &KeyChanger::SetPingPongMode)
            .def("SetForwardMode", &KeyChanger::SetForwardMode)
            .def("SetCyclicMode", &KeyChanger::SetCyclicMode)
            .def("RewindToEnd", &KeyChanger::RewindToEnd)
            .def("GetPingPongMode", &KeyChanger::GetPingPongMode)
            .def("GetForwardMode", &KeyChanger::GetForwardMode)
            .def("GetCyclicMode", &KeyChanger::GetCyclicMode)
            .def("GetAlphaKeys", &GetAlphaKeys)
            .def("GetDuration", &KeyChanger::GetDuration)
            .property("OnFinish", &GetMemberHandle<&KeyChanger::OnFinish>, &SetMemberValue<&KeyChanger::OnFinish>)
    ]]];
}

} // namespace Kavo
