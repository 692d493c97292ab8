#include "Kavo/application/LuaKeeper.h"

#include "Kavo/application/LuaMainThread.h"

#include "Kavo/application/LuaExceptionBarrier.h"
#include "Kavo/application/LuaInstanceFields.h"

#include <lua.hpp>

#include <stdexcept>
#include <string>
#include <unordered_map>

namespace Kavo
{

namespace
{

// The key of the token in a handle's own field table (a light userdata no script can make).
const char tokenKey = 0;
// Registry keys (their addresses): during a collection, the weak-valued table index → token and
// the weak-keyed table token → index.
const char tokensByIndexKey = 0;
const char indexesByTokenKey = 0;

// A token's slot for the loan table during a collection.
const int LoanSlot = 1;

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

// Pushes the registry table stored under the key, made on first use (with that __mode, if any).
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

void DropRegistryTable(lua_State* L, const char* key)
{
    lua_pushnil(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

} // namespace

// The keepers of the running collection, by index - 1, as ids (a keeper may go meanwhile).
struct LuaKeeper::Collection
{
    std::vector<std::uint64_t> ids;
    const std::function<void(LuaKeeper&)>* release;
    bool settled = false;
};

bool LuaKeeper::collecting = false;
LuaKeeper::Collection* LuaKeeper::running = nullptr;
const KeepCopiesWith* KeepCopiesWith::current = nullptr;

// --- KeepCopiesWith ---

KeepCopiesWith::KeepCopiesWith(LuaKeeper* keeper) : keeper(keeper), previous(current)
{
    current = this;
}

KeepCopiesWith::~KeepCopiesWith()
{
    current = previous;
}

void KeepCopiesWith::RefuseCopy(const char* what)
{
    if (IsActive())
        throw std::runtime_error(std::string(what) + " cannot be given to another object");
}

// --- KeptLuaValue ---

KeptLuaValue::KeptLuaValue(luabind::object value, LuaKeeper* keeper) : value(KeepOnMainThread(value))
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
    // Values that another holder still shares get their Lua values back first.
    if (loanIndex != 0)
        TakeBack(state);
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
    if (loanIndex != 0 && PushLentToken(L))
        return;
    state = MainThreadOf(L);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    tokenRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

// The token that the running collection lent the values to: in the weak-valued table while
// something reaches it, else (until the collection ends) only in the weak-keyed one.
bool LuaKeeper::PushLentToken(lua_State* L)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, &tokensByIndexKey);
    if (lua_istable(L, -1))
    {
        lua_rawgeti(L, -1, loanIndex);
        lua_remove(L, -2);
        if (lua_istable(L, -1))
            return true;
    }
    lua_pop(L, 1);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &indexesByTokenKey);
    if (lua_istable(L, -1))
    {
        lua_pushnil(L);
        while (lua_next(L, -2))
        {
            const bool found = lua_tointeger(L, -1) == loanIndex;
            lua_pop(L, 1);
            if (found)
            {
                lua_remove(L, -2);
                return true;
            }
        }
    }
    lua_pop(L, 1);
    return false;
}

// The handle's own field table holds the token under a key that scripts cannot name: the collector
// reaches the token exactly when it reaches the handle, in one step, however long a chain of
// handles and tokens is.
void LuaKeeper::ReferToToken(lua_State* L)
{
    const int handle = lua_gettop(L);
    PushOwnFieldTable(L, handle);
    lua_pushlightuserdata(L, const_cast<char*>(&tokenKey));
    PushToken(L);
    lua_rawset(L, -3);
    lua_settop(L, handle);
}

// Moves the values into a loan table held by the token, and lists the token under the index.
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
    loanIndex = index;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &tokensByIndexKey);
    lua_pushvalue(L, token);
    lua_rawseti(L, -2, index);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &indexesByTokenKey);
    lua_pushvalue(L, token);
    lua_pushinteger(L, index);
    lua_rawset(L, -3);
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

// The lent values return from the token's loan table, and no value is marked lent any more (one
// whose loan table is lost stays empty).
void LuaKeeper::TakeBack(lua_State* L)
{
    const int top = lua_gettop(L);
    bool withToken = tokenRef != LUA_NOREF;
    if (withToken)
        lua_rawgeti(L, LUA_REGISTRYINDEX, tokenRef);
    else
        withToken = loanIndex != 0 && PushLentToken(L);
    loanIndex = 0;
    bool withLoan = false;
    if (withToken)
    {
        lua_rawgeti(L, -1, LoanSlot);
        withLoan = lua_istable(L, -1);
    }
    for (KeptLuaValue* kept = first; kept; kept = kept->next)
    {
        if (kept->lentAt != 0 && withLoan)
        {
            lua_rawgeti(L, -1, kept->lentAt);
            kept->value = luabind::object(luabind::from_stack(L, -1));
            lua_pop(L, 1);
        }
        kept->lentAt = 0;
    }
    if (withToken)
    {
        lua_settop(L, top + 1);
        lua_pushnil(L);
        lua_rawseti(L, -2, LoanSlot);
    }
    lua_settop(L, top);
}

// Every token of the running collection is referenced again. Reached ones are still in the
// weak-valued table; the others only in the weak-keyed one, whose keys the collector removes one
// collection later. Returns, by index, whether nothing reached the token.
std::vector<bool> LuaKeeper::ReferenceTokensAgain(lua_State* L, const Collection& collection)
{
    const int top = lua_gettop(L);
    std::vector<bool> unreached(collection.ids.size(), false);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &tokensByIndexKey);
    for (std::size_t index = 0; index < collection.ids.size(); ++index)
    {
        LuaKeeper* keeper = FindKeeper(collection.ids[index]);
        lua_rawgeti(L, -1, int(index) + 1);
        if (keeper && keeper->tokenRef == LUA_NOREF && lua_istable(L, -1))
            keeper->tokenRef = luaL_ref(L, LUA_REGISTRYINDEX);
        else
            lua_pop(L, 1);
    }
    lua_rawgetp(L, LUA_REGISTRYINDEX, &indexesByTokenKey);
    lua_pushnil(L);
    while (lua_next(L, -2))
    {
        const lua_Integer index = lua_tointeger(L, -1);
        lua_pop(L, 1);
        if (index < 1 || std::size_t(index) > collection.ids.size())
            continue;
        LuaKeeper* keeper = FindKeeper(collection.ids[std::size_t(index) - 1]);
        if (!keeper || keeper->tokenRef != LUA_NOREF)
            continue;
        lua_pushvalue(L, -1);
        keeper->tokenRef = luaL_ref(L, LUA_REGISTRYINDEX);
        unreached[std::size_t(index) - 1] = true;
    }
    lua_settop(L, top);
    return unreached;
}

// Every token of the running collection gives its values back; then the keepers whose tokens
// nothing reached are released, in the order of the loans. Runs as the first finalizer of the
// collection (or after it, when that finalizer did not run): the owning handles of what goes are
// not finalized yet, so whatever runs while it goes finds them intact.
void LuaKeeper::Settle(lua_State* L)
{
    Collection& collection = *running;
    collection.settled = true;
    std::vector<bool> unreached;
    // The collector never steps inside engine code (LuaCollector.h): no finalizer runs here.
    unreached = ReferenceTokensAgain(L, collection);
    for (std::uint64_t id : collection.ids)
        if (LuaKeeper* keeper = FindKeeper(id))
            keeper->TakeBack(L);
    for (std::size_t index = 0; index < collection.ids.size(); ++index)
        if (unreached[index])
            if (LuaKeeper* keeper = FindKeeper(collection.ids[index]))
                (*collection.release)(*keeper);
}

int LuaKeeper::SettleLoans(lua_State* L)
{
    if (running && !running->settled)
        Settle(L);
    return 0;
}

// Lends every listed keeper's values to its token, links the tokens as the loans say, lets go of
// the tokens and leaves the collection's first finalizer as garbage.
void LuaKeeper::LendAll(lua_State* L, const std::vector<Loan>& loans, Collection& collection)
{
    const int top = lua_gettop(L);
    DropRegistryTable(L, &tokensByIndexKey);
    DropRegistryTable(L, &indexesByTokenKey);
    PushRegistryTable(L, &tokensByIndexKey, "v");
    PushRegistryTable(L, &indexesByTokenKey, "k");
    lua_settop(L, top);
    for (std::size_t index = 0; index < loans.size(); ++index)
    {
        loans[index].keeper->Lend(L, int(index) + 1);
        collection.ids.push_back(loans[index].keeper->id);
    }
    for (const Loan& loan : loans)
        if (loan.above)
            loan.above->LinkBelow(L, *loan.keeper);
    for (const Loan& loan : loans)
    {
        luaL_unref(L, LUA_REGISTRYINDEX, loan.keeper->tokenRef);
        loan.keeper->tokenRef = LUA_NOREF;
    }
    // Marked for finalization after every handle that exists, so its finalizer runs before theirs.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, &LuaExceptionBarrier::Guarded<&LuaKeeper::SettleLoans>);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_settop(L, top);
}

bool LuaKeeper::CollectWithLoans(lua_State* L, const std::function<std::vector<Loan>()>& findLoans,
                                 const Collect& collect, const std::function<void(LuaKeeper&)>& release)
{
    if (collecting || findLoans().empty())
    {
        collect();
        return true;
    }
    struct Collecting
    {
        Collecting() { collecting = true; }
        ~Collecting()
        {
            collecting = false;
            running = nullptr;
        }
    } scope;
    for (int plain = 1; !collect(); ++plain)
        if (plain == MaxPlainCollections)
            return false;
    const std::vector<Loan> loans = findLoans();
    if (loans.empty())
        return true;
    Collection collection;
    collection.release = &release;
    LendAll(L, loans, collection);
    running = &collection;
    collect();
    if (!collection.settled)
        Settle(L);
    DropRegistryTable(L, &tokensByIndexKey);
    DropRegistryTable(L, &indexesByTokenKey);
    return true;
}

} // namespace Kavo
