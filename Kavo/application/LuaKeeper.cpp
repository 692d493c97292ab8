#include "Kavo/application/LuaKeeper.h"

#include <lua.hpp>

#include <unordered_map>

namespace Kavo
{

namespace
{

// Registry keys (their addresses): the weak-keyed table from owning handles to tokens, the
// metatable that arms a token's revival, and the weak-valued table of the tokens lent out in the
// running collection.
const char tokenLinksKey = 0;
const char reviveMetatableKey = 0;
const char loanedTokensKey = 0;

// A token: [1] the loan table during a collection, [2] the keeper's id.
const int LoanSlot = 1;
const int IdSlot = 2;

std::uint64_t lastKeeperId = 0;

std::unordered_map<std::uint64_t, LuaKeeper*>& LiveKeepers()
{
    static std::unordered_map<std::uint64_t, LuaKeeper*> keepers;
    return keepers;
}

LuaKeeper* FindKeeper(std::uint64_t id)
{
    auto found = LiveKeepers().find(id);
    return found == LiveKeepers().end() ? nullptr : found->second;
}

// Pushes the registry table stored under the key, made on first use with the given mode.
void PushRegistryTable(lua_State* L, const char* key, const char* mode)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, key);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    if (mode)
    {
        lua_newtable(L);
        lua_pushstring(L, mode);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

} // namespace

bool LuaKeeper::collecting = false;

// --- KeptLuaValue ---

KeptLuaValue::KeptLuaValue(luabind::object value, LuaKeeper* keeper) : value(std::move(value))
{
    Link(keeper);
}

KeptLuaValue::~KeptLuaValue()
{
    Unlink();
}

void KeptLuaValue::MoveTo(LuaKeeper* newKeeper)
{
    // A value lent out goes back to its own keeper first.
    if (newKeeper == keeper || lentAt != 0)
        return;
    Unlink();
    Link(newKeeper);
}

void KeptLuaValue::Link(LuaKeeper* newKeeper)
{
    keeper = newKeeper;
    if (!keeper)
        return;
    next = keeper->first;
    if (next)
        next->previous = this;
    keeper->first = this;
    keeper->OnValueKept();
}

void KeptLuaValue::Unlink()
{
    if (!keeper)
        return;
    if (previous)
        previous->next = next;
    else
        keeper->first = next;
    if (next)
        next->previous = previous;
    previous = next = nullptr;
    keeper = nullptr;
}

// --- LuaKeeper ---

LuaKeeper::LuaKeeper() : id(++lastKeeperId), tokenRef(LUA_NOREF)
{
    LiveKeepers()[id] = this;
}

LuaKeeper::~LuaKeeper()
{
    LiveKeepers().erase(id);
    while (first)
        first->Unlink();
    // The state outlives every engine object (it is never closed).
    if (tokenRef != LUA_NOREF)
        luaL_unref(state, LUA_REGISTRYINDEX, tokenRef);
}

void LuaKeeper::PushToken(lua_State* L)
{
    if (tokenRef != LUA_NOREF)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, tokenRef);
        return;
    }
    state = L;
    lua_createtable(L, 2, 0);
    lua_pushnumber(L, static_cast<lua_Number>(id));
    lua_rawseti(L, -2, IdSlot);
    lua_pushvalue(L, -1);
    tokenRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

void LuaKeeper::ReferToToken(lua_State* L)
{
    PushRegistryTable(L, &tokenLinksKey, "k");
    lua_pushvalue(L, -2);
    PushToken(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void LuaKeeper::Lend(lua_State* L, int index)
{
    PushToken(L);
    const int token = lua_gettop(L);
    lua_newtable(L);
    int count = 0;
    for (KeptLuaValue* kept = first; kept; kept = kept->next)
    {
        if (!kept->value.is_valid())
            continue;
        kept->value.push(L);
        lua_rawseti(L, -2, ++count);
        kept->value = luabind::object();
        kept->lentAt = count;
    }
    lua_rawseti(L, token, LoanSlot);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &reviveMetatableKey);
    lua_setmetatable(L, token);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &loanedTokensKey);
    lua_pushvalue(L, token);
    lua_rawseti(L, -2, index);
    lua_settop(L, token - 1);
}

void LuaKeeper::LinkBelow(lua_State* L, LuaKeeper& below)
{
    PushToken(L);
    lua_rawgeti(L, -1, LoanSlot);
    if (lua_istable(L, -1))
    {
        below.PushToken(L);
        lua_rawseti(L, -2, static_cast<int>(lua_rawlen(L, -2)) + 1);
    }
    lua_pop(L, 2);
}

void LuaKeeper::ReleaseToken(lua_State* L)
{
    luaL_unref(L, LUA_REGISTRYINDEX, tokenRef);
    tokenRef = LUA_NOREF;
}

void LuaKeeper::TakeBack(lua_State* L, int index)
{
    const int top = lua_gettop(L);
    if (tokenRef == LUA_NOREF && index > 0)
    {
        // Still reachable: the weak table of the loaned tokens has it.
        lua_rawgetp(L, LUA_REGISTRYINDEX, &loanedTokensKey);
        if (lua_istable(L, -1))
        {
            lua_rawgeti(L, -1, index);
            if (lua_istable(L, -1))
                tokenRef = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        lua_settop(L, top);
    }
    // A token neither reachable nor revived yet waits for its finalizer (ReviveToken).
    if (tokenRef == LUA_NOREF)
        return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, tokenRef);
    lua_rawgeti(L, -1, LoanSlot);
    if (lua_istable(L, -1))
    {
        for (KeptLuaValue* kept = first; kept; kept = kept->next)
        {
            if (kept->lentAt == 0)
                continue;
            lua_rawgeti(L, -1, kept->lentAt);
            kept->value = luabind::object(luabind::from_stack(L, -1));
            kept->lentAt = 0;
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_rawseti(L, -2, LoanSlot);
    lua_settop(L, top);
}

// The finalizer of a lent token that the collector found unreachable: its keeper takes it back, so
// that the values lent to it live on while the object goes.
int LuaKeeper::ReviveToken(lua_State* L)
{
    lua_rawgeti(L, 1, IdSlot);
    const auto id = static_cast<std::uint64_t>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    LuaKeeper* keeper = FindKeeper(id);
    if (!keeper || keeper->tokenRef != LUA_NOREF)
        return 0;
    lua_pushvalue(L, 1);
    keeper->tokenRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // Revived after its collection ended (a finalizer before it failed): the values return now.
    if (!collecting)
        keeper->TakeBack(L, 0);
    return 0;
}

void LuaKeeper::CollectWithLoans(lua_State* L, const std::vector<Loan>& loans, const std::function<void()>& collect)
{
    if (collecting || loans.empty())
    {
        collect();
        return;
    }
    const int top = lua_gettop(L);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &reviveMetatableKey);
    if (!lua_istable(L, -1))
    {
        lua_newtable(L);
        lua_pushcfunction(L, &LuaKeeper::ReviveToken);
        lua_setfield(L, -2, "__gc");
        lua_rawsetp(L, LUA_REGISTRYINDEX, &reviveMetatableKey);
    }
    lua_settop(L, top);
    lua_pushnil(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &loanedTokensKey);
    PushRegistryTable(L, &loanedTokensKey, "v");
    lua_settop(L, top);

    std::vector<std::uint64_t> ids;
    ids.reserve(loans.size());
    for (std::size_t index = 0; index < loans.size(); ++index)
    {
        loans[index].keeper->Lend(L, int(index) + 1);
        ids.push_back(loans[index].keeper->id);
    }
    for (const Loan& loan : loans)
        if (loan.above)
            loan.above->LinkBelow(L, *loan.keeper);
    for (std::size_t index = 0; index < loans.size(); ++index)
        loans[index].keeper->ReleaseToken(L);
    {
        struct CollectingFlag
        {
            CollectingFlag() { collecting = true; }
            ~CollectingFlag() { collecting = false; }
        } flag;
        collect();
    }

    for (std::size_t index = 0; index < ids.size(); ++index)
        if (LuaKeeper* keeper = FindKeeper(ids[index]))
            keeper->TakeBack(L, int(index) + 1);
    lua_pushnil(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &loanedTokensKey);
    lua_settop(L, top);
}

} // namespace Kavo
