// What KeptLuaValuesTest's reading of the sources must find (never compiled): a comment that says
// luabind::object stored; is no declaration.
#pragma once

namespace Sample
{

// A variable at namespace scope, while the next line differs only by a parameter list that makes
// it a function.
luabind::object lastTable;
luabind::object MakeTable(lua_State* L);

// Here the type is a template argument of the base, not a member.
class Holder : public Base<luabind::object>
{
public:
    void Set(const luabind::object& value);
    luabind::object Get() const { return table; }
    boost::function<void(const luabind::object&)> listener;
    MainThreadLuaValue kept;

private:
    luabind::object table;
    std::vector<luabind::object> list;
    lua_State* thread = nullptr;
    // The type's name and a semicolon stand inside a string literal.
    const char* text = "luabind::object inside;";
};

inline void Queue(const luabind::object& function, lua_State* L)
{
    // Static, so it outlives the call, unlike the local below.
    static luabind::object cached;
    luabind::object local = function;
    // Capturing by copy puts the object inside the closure; the next line captures a reference.
    Later([function] { Call(function); });
    Later([&function] { Call(function); });
    Later([kept = KeepOnMainThread(function)] { Call(kept); });
    Later([kept = MainThreadLuaValue(function)] { Call(kept.Get()); });
    table[1] = function;
}

template <typename... Args> void Defer(const Args&... args)
{
    // The captured types depend on the template arguments.
    Later([args...] { Call(args...); });
    Later([copies = std::make_tuple(args...)] { std::apply(Call, copies); });
    Later([kept = std::make_tuple(KeepArgument(args)...)] { Use(kept); });
}

} // namespace Sample
