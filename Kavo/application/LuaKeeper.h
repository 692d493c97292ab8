#pragma once

// Where the Lua values that engine code stores live, so that Lua's collector can free a cycle
// that runs through the engine (the rule is in Kavo/application/README.md, "Who keeps a script's
// functions").
//
// A Lua value kept by engine code (a callback's function, a script instance) holds a registry
// reference of its own, which the collector treats as a root: a closure stored in a dialog's
// callback that names the dialog would keep the dialog alive for ever. So every such value is a
// KeptLuaValue, listed with the LuaKeeper of the engine object whose parts store it. A keeper has a
// token, a Lua table that every owning Lua handle of its object refers to. For one collection the
// engine can lend the values of chosen keepers to their tokens (CollectWithLoans): the values are
// then reachable only through the objects' handles, so a closure that names its own object no
// longer keeps it, and the collector tells which tokens nothing reaches.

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

    // Empty only while a collection has lent the value out (no Lua code runs then).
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

// While one lives, the kept values that callbacks copy (KeptLuaValueRef) are kept anew with its
// keeper (null: by themselves): a script's "a.OnMouseDown = b.OnMouseDown" gives a's object a
// copy of the function that a's keeper lists. A holder of values that cannot be kept anew (a
// standard dialog's shared outcome) throws from its copy constructor instead (RefuseCopy).
class KeepCopiesWith
{
public:
    explicit KeepCopiesWith(LuaKeeper* keeper);
    KeepCopiesWith(const KeepCopiesWith&) = delete;
    KeepCopiesWith& operator=(const KeepCopiesWith&) = delete;
    ~KeepCopiesWith();

    static bool IsActive() { return current != nullptr; }
    static LuaKeeper* GetKeeper() { return current ? current->keeper : nullptr; }
    // Throws std::runtime_error("<what> cannot be given to another object") inside a scope.
    static void RefuseCopy(const char* what);

private:
    LuaKeeper* keeper;
    const KeepCopiesWith* previous;
    static const KeepCopiesWith* current;
};

// What a callback holds of its Lua value: copies share the kept value, except inside a
// KeepCopiesWith scope, where a copy keeps the same Lua value with the scope's keeper.
class KeptLuaValueRef
{
public:
    KeptLuaValueRef(const luabind::object& value, LuaKeeper* keeper) : kept(KeepLuaValue(value, keeper)) {}
    KeptLuaValueRef(const KeptLuaValueRef& other) : kept(CopyOf(other.kept)) {}
    KeptLuaValueRef& operator=(const KeptLuaValueRef& other)
    {
        kept = CopyOf(other.kept);
        return *this;
    }

    const luabind::object& Get() const { return kept->Get(); }
    const KeptLuaValuePtr& GetKept() const { return kept; }

private:
    static KeptLuaValuePtr CopyOf(const KeptLuaValuePtr& kept)
    {
        return KeepCopiesWith::IsActive() ? KeepLuaValue(kept->Get(), KeepCopiesWith::GetKeeper()) : kept;
    }

    KeptLuaValuePtr kept;
};

// The Lua side of one engine object: the values its parts keep and its token.
class LuaKeeper
{
public:
    LuaKeeper();
    LuaKeeper(const LuaKeeper&) = delete;
    LuaKeeper& operator=(const LuaKeeper&) = delete;
    // Its values stay, each by itself.
    virtual ~LuaKeeper();

    bool HasValues() const { return first != nullptr; }

    // The owning handle (a new luabind instance) on top of the stack refers to the token from now on
    // (through its own field table: the link goes with the handle).
    void ReferToToken(lua_State* L);

    // One keeper whose values a collection lends out.
    struct Loan
    {
        LuaKeeper* keeper;
        // The keeper whose token must reach this one's values (the nearest keeper above it in
        // the engine's ownership), or null.
        LuaKeeper* above;
    };
    // A full collection of the state, protected; false when a finalizer raised an error.
    using Collect = std::function<bool()>;
    // Runs collect (a full collection) while each keeper that findLoans lists has its values
    // reachable only through its token and the tokens of the keepers above it. Before any other
    // finalizer of that collection runs, every value goes back to its keeper and release is
    // called, in the order of the loans, for each keeper whose token nothing reached (its object
    // may go then: its handles, its values and whatever they name are all still intact).
    //
    // No Lua code runs while the values are lent. Lua runs the finalizers that an earlier cycle
    // left pending (after an error, or between the incremental collector's steps) at the start of
    // a full collection, so when there is anything to lend a plain collection runs first, again
    // while one ends in a finalizer's error (each finalizer runs once), at most
    // MaxPlainCollections times; findLoans is asked after it. Returns false when finalizers kept
    // failing and nothing was lent (the caller asks for another collection).
    static bool CollectWithLoans(lua_State* L, const std::function<std::vector<Loan>()>& findLoans,
                                 const Collect& collect, const std::function<void(LuaKeeper&)>& release);
    static constexpr int MaxPlainCollections = 4;
    // True while such a collection runs.
    static bool IsCollecting() { return collecting; }

protected:
    // A value was listed with this keeper.
    virtual void OnValueKept() {}

private:
    friend class KeptLuaValue;
    struct Collection;

    void PushToken(lua_State* L);
    bool PushLentToken(lua_State* L);
    void Lend(lua_State* L, int index);
    void LinkBelow(lua_State* L, LuaKeeper& below);
    void TakeBack(lua_State* L);
    static void LendAll(lua_State* L, const std::vector<Loan>& loans, Collection& collection);
    static std::vector<bool> ReferenceTokensAgain(lua_State* L, const Collection& collection);
    static int SettleLoans(lua_State* L);
    static void Settle(lua_State* L);

    std::uint64_t id;
    lua_State* state = nullptr;
    int tokenRef;
    // Its index in the running collection while its values are lent out, else 0: its handles made
    // meanwhile refer to the lent token, and its values go back whenever the loan ends.
    int loanIndex = 0;
    KeptLuaValue* first = nullptr;
    static bool collecting;
    static Collection* running;
};

} // namespace Kavo
