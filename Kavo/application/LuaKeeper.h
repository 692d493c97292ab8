#pragma once

// Where the Lua values that engine code stores live, so that Lua's collector can free a cycle
// that runs through the engine (the rule is in Kavo/application/README.md, "Who keeps a script's
// functions").
//
// A Lua value kept by engine code (a callback's function, a script instance) normally holds a
// registry reference of its own, which the collector treats as a root: a closure stored in a
// dialog's callback that names the dialog would keep the dialog alive for ever. So every such value
// is a KeptLuaValue, listed with the LuaKeeper of the engine object whose parts store it. A keeper
// has a token, a Lua table that every owning Lua handle of its object refers to. During a cycle
// collection the engine lends the values of the keepers whose objects nothing but scripts hold to
// their tokens: for that collection the values are reachable only through the object's handles, so
// a closure that names its own object no longer keeps it.

#include <luabind/object.hpp>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <vector>

struct lua_State;

namespace Kavo
{

class LuaKeeper;

// One Lua value that engine code keeps. Its keeper may change (MoveTo) or go (the value then stays
// by itself); the value stays valid either way.
class KeptLuaValue
{
public:
    KeptLuaValue(luabind::object value, LuaKeeper* keeper);
    KeptLuaValue(const KeptLuaValue&) = delete;
    KeptLuaValue& operator=(const KeptLuaValue&) = delete;
    ~KeptLuaValue();

    // Empty only while a collection has lent the value out.
    const luabind::object& Get() const { return value; }
    LuaKeeper* GetKeeper() const { return keeper; }
    // Lists the value with another keeper (null: with none).
    void MoveTo(LuaKeeper* newKeeper);

private:
    friend class LuaKeeper;

    void Link(LuaKeeper* newKeeper);
    void Unlink();

    luabind::object value;
    LuaKeeper* keeper = nullptr;
    KeptLuaValue* previous = nullptr;
    KeptLuaValue* next = nullptr;
    // Its place in the keeper's loan table while a collection has lent it out, else 0.
    int lentAt = 0;
};

using KeptLuaValuePtr = boost::shared_ptr<KeptLuaValue>;

inline KeptLuaValuePtr KeepLuaValue(const luabind::object& value, LuaKeeper* keeper)
{
    return boost::make_shared<KeptLuaValue>(value, keeper);
}

// The Lua side of one engine object: the values its parts keep, its token and the number of Lua
// handles that own it.
class LuaKeeper
{
public:
    LuaKeeper();
    LuaKeeper(const LuaKeeper&) = delete;
    LuaKeeper& operator=(const LuaKeeper&) = delete;
    // Its values stay, each by itself.
    virtual ~LuaKeeper();

    bool HasValues() const { return first != nullptr; }

    // Lua handles that own the object: each refers to the token (ReferToToken) and counts itself.
    void AddLuaOwner() { ++luaOwners; }
    void RemoveLuaOwner() { --luaOwners; }
    unsigned GetLuaOwners() const { return luaOwners; }
    // The handle on top of the stack refers to the token from now on (a weak-keyed table in the
    // registry: the link goes with the handle).
    void ReferToToken(lua_State* L);

    // One step of a collection that frees cycles through engine objects.
    struct Loan
    {
        LuaKeeper* keeper;
        // The keeper whose token must reach this one's values (the nearest keeper above it in
        // the engine's ownership), or null.
        LuaKeeper* above;
    };
    // Runs collect (a full collection) while each listed keeper's values are reachable only
    // through its token (and the tokens of the keepers above it), then gives every value back. A
    // token found unreachable is kept back from the collector, with the values lent to it: its
    // object is about to go, and its parts may still use them while it goes.
    static void CollectWithLoans(lua_State* L, const std::vector<Loan>& loans, const std::function<void()>& collect);
    static bool IsCollecting() { return collecting; }

protected:
    // A value was listed with this keeper.
    virtual void OnValueKept() {}

private:
    friend class KeptLuaValue;

    void PushToken(lua_State* L);
    void Lend(lua_State* L, int index);
    void LinkBelow(lua_State* L, LuaKeeper& below);
    void ReleaseToken(lua_State* L);
    void TakeBack(lua_State* L, int index);
    static int ReviveToken(lua_State* L);

    std::uint64_t id;
    lua_State* state = nullptr;
    int tokenRef;
    unsigned luaOwners = 0;
    KeptLuaValue* first = nullptr;
    static bool collecting;
};

} // namespace Kavo
