/*
 * Ties an object to a Lua instance, from making it out of a class name to looking up and calling
 * its members. A name from script or model leads to a global class, MakeInstance calls it under
 * protection, and SetHandler installs the result in a ScriptProxy with a fresh id. Member reads
 * and handler checks pass through LookUp, which compares that id because Lua code may replace the
 * instance at any step. For a new instance, InitScript binds the object first and calls "Init"
 * second.
 */
#include "Kavo/object/Components/ScriptCall.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/LuaFunctionName.h"
#include "Kavo/application/LuaStackBudget.h"
#include "Kavo/application/ScriptProxy.h"
#include "Kavo/object/Components/HookGuard.h"
#include "Kavo/object/ObjectLuaKeeper.h"
#include "Kavo/object/ObjectMemory.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/Model.h"

#include <stdexcept>

namespace Kavo
{
namespace Components
{

namespace
{

// Shared by all Script components and incremented before use, so the first instance gets 1 and 0
// is left to mean no instance.
std::uint64_t lastInstanceId = 0;

// Expects the table, key and value at stack slots 1 to 3. lua_settable honours __newindex and may
// raise an error, which the lua_pcall in SetFieldProtected catches.
int SetFieldUnprotected(lua_State* L)
{
    lua_settable(L, 1);
    return 0;
}

// table[name] = value through a protected call: the instance's __newindex may fail.
void SetFieldProtected(const luabind::object& table, const std::string& name, const luabind::object& value)
{
    lua_State* L = table.interpreter();
    if (!L)
        return;
    // The check precedes the pushes below, since lua_push functions do not grow the stack
    // themselves.
    if (!LuaStackBudget::HasRoom())
    {
        LuaStackBudget::Report("field \"" + name + "\" was not set", L);
        return;
    }
    lua_pushcfunction(L, &SetFieldUnprotected);
    table.push(L);
    lua_pushlstring(L, name.data(), name.size());
    // An invalid object is written as nil, which is how ReleaseObject clears "o".
    if (value.is_valid())
        value.push(L);
    else
        lua_pushnil(L);
    if (lua_pcall(L, 3, 0, 0) == LUA_OK)
        return;
    // A failed lua_pcall leaves its error value on the stack, so the report runs before the pop.
    ScriptManager::GetInstance()->OnRunTimeError();
    lua_pop(L, 1);
}

bool IsNil(const luabind::object& value)
{
    // Validity is tested first because a default-constructed object has no interpreter to ask for
    // a type.
    return !value.is_valid() || luabind::type(value) == LUA_TNIL;
}

// The member converted, or std::runtime_error naming what was wanted.
template <typename T> T ConvertMember(const luabind::object& member, const std::string& name, const char* wanted)
{
    boost::optional<T> converted;
    // Nil leaves converted empty, so a missing member and one of the wrong type end in the same
    // exception.
    if (!IsNil(member))
        converted = luabind::object_cast_nothrow<T>(member);
    if (!converted)
        throw std::runtime_error("Script member \"" + name + "\" is not " + wanted);
    return *converted;
}

} // namespace

Script::Script(Object& owner) : IComponent(owner)
{
    AddKind(ComponentKind::Script);
    path = GetDefaultPath();
    className = GetDefaultClassName();
    if (!path.empty() && !className.empty())
        SetHandlerFromModel();
}

Script::Script(Object& owner, const DataStorage& data) : IComponent(owner, data)
{
    AddKind(ComponentKind::Script);
    // Each key falls back on its own, so a record may name just a class and take the model's
    // script file, or the reverse.
    path = data.Has("Path") ? data.GetPath("Path") : GetDefaultPath();
    className = data.Has("ClassName") ? data.Get("ClassName") : GetDefaultClassName();
    // An empty class name (saved from an adopted instance) names no class to make.
    if (!className.empty())
        SetHandlerFromModel();
}

// Defined here because the header only declares ScriptProxy, and unique_ptr needs the complete
// type to delete it.
Script::~Script() = default;

int Script::GetUsedmemory() const
{
    // String capacity is added to the size of the members; the proxy counts only when there is an
    // instance, and the Lua table it refers to is left out.
    return GetBaseUsedMemory() + int(sizeof(instance) + sizeof(instanceId) + sizeof(className) + sizeof(path)) +
           int(className.capacity() + path.capacity()) + (instance ? int(sizeof(ScriptProxy)) : 0);
}

void Script::Save(DataStorage& data) const
{
    IComponent::Save(data);
    data.Set("Path", path, GetDefaultPath());
    // An adopted instance has an empty class name. Where the default is not empty, the empty name
    // is written, so loading does not fall back to the model's class.
    data.Set("ClassName", className, GetDefaultClassName());
}

std::string Script::GetType() const
{
    return "Kavo::Components::Script";
}

std::string Script::GetDefaultPath() const
{
    return GetObject().GetModel().FindResourceFile(".lua");
}

// The path "models/door" gives "door", and a path without a separator is used whole. One that ends
// in a separator gives an empty name, for which the constructors make no instance.
std::string Script::GetDefaultClassName() const
{
    const std::string& modelPath = GetObject().GetModel().GetPath();
    std::string::size_type separator = modelPath.find_last_of("/\\");
    return separator == std::string::npos ? modelPath : modelPath.substr(separator + 1);
}

bool Script::SetHandler(const std::string& newClassName, const std::string& newPath)
{
    // The file runs before the look-up because it may be what defines the class.
    if (!newPath.empty())
        ScriptManager::GetInstance()->IncludeFile(newPath);
    return MakeInstance(GetLuaField(luabind::globals(GetScriptState()), newClassName), newClassName, newPath);
}

void Script::SetHandlerFromModel()
{
    const Model& model = GetObject().GetModel();
    const NameSource source = NameSourceOf(model);
    // Copies are needed: MakeInstance takes the names by reference, and SetHandler clears both
    // members before MakeInstance assigns them, so passing the members would store empty names.
    const std::string modelClassName = className;
    std::string modelPath = path;
    const std::string fileProblem = modelPath.empty() ? std::string() : ScriptFileProblem(source);
    if (!fileProblem.empty())
    {
        ReportModelName("Path", modelPath, fileProblem);
        // A refused file does not end the attempt: the class may already be defined, so the
        // look-up below still takes place.
        modelPath.clear();
    }
    if (!modelPath.empty())
        ScriptManager::GetInstance()->IncludeFile(modelPath);
    const GlobalFunction maker = FindScriptClass(modelClassName, source);
    if (IsLuaAbsent(maker.function))
    {
        ReportModelName("ClassName", modelClassName, maker.problem);
        // The members keep the names they were given, so a later save still writes them.
        return;
    }
    MakeInstance(maker.function, modelClassName, modelPath);
}

void Script::ReportModelName(const char* key, const std::string& value, const std::string& problem) const
{
    GetLog()->WriteError("Script of \"" + GetObject().GetModel().GetPath() + "\": " + key + " " +
                         QuoteScriptName(value) + " " + problem);
}

bool Script::MakeInstance(const luabind::object& maker, const std::string& newClassName, const std::string& newPath)
{
    luabind::object made = ProtectedLuaCall("SetHandler", luabind::object(),
                                            [&]
                                            {
                                                luabind::object result = luabind::call_function<luabind::object>(maker);
                                                // Throwing inside the protected call turns a nil
                                                // result into a reported failure like any other, and
                                                // the invalid fallback then ends the method before
                                                // anything has changed.
                                                if (IsNil(result))
                                                    throw std::runtime_error("class \"" + newClassName +
                                                                             "\" made no instance");
                                                return result;
                                            });
    if (IsNil(made))
        return false;
    // The previous instance's "Deinit" may remove this component.
    HookGuard guard(*this);
    SetHandler(made);
    // The names follow the installation because SetHandler clears both.
    className = newClassName;
    path = newPath;
    return true;
}

void Script::SetHandler(const luabind::object& newInstance)
{
    // The local keeps the old proxy alive until the closing brace, by which time instance and
    // instanceId already describe the new state.
    std::unique_ptr<ScriptProxy> previous = std::move(instance);
    className.clear();
    path.clear();
    instanceId = 0;
    if (!IsNil(newInstance))
    {
        // Kept with the object: a script table that names its own object (through the closures
        // or tables it holds) is then no root for the collector (ObjectLuaKeeper.h).
        instance.reset(new ScriptProxy(newInstance, &GetObject().GetLuaKeeper()));
        instanceId = ++lastInstanceId;
    }
    // The previous instance hears "Deinit" now, with the new one in place.
}

luabind::object Script::GetHandler() const
{
    return instance ? instance->GetTable() : luabind::object();
}

luabind::object Script::LookUp(const std::string& name, luabind::object* table) const
{
    if (!instance || !IsAttached())
        return luabind::object();
    Script& self = const_cast<Script&>(*this);
    HookGuard guard(self);
    // The id is compared instead of the proxy's address, since a new proxy may be allocated where
    // the old one was.
    const std::uint64_t id = instanceId;
    const luabind::object instanceTable = instance->GetTable();
    luabind::object field = GetLuaField(instanceTable, name);
    // If __index installs another instance, the id moves on, say from 4 to 5, and the field found
    // belongs to a table no longer in use.
    if (!IsAttached() || instanceId != id)
        return luabind::object();
    // Written only on success, so an invalid table tells BindObject that the look-up failed.
    if (table)
        *table = instanceTable;
    return field;
}

bool Script::Has(const std::string& name) const
{
    return !IsLuaAbsent(LookUp(name));
}

luabind::object Script::Get(const std::string& name) const
{
    return LookUp(name);
}

float Script::GetNumber(const std::string& name) const
{
    return ConvertMember<float>(Get(name), name, "a number");
}

std::string Script::GetString(const std::string& name) const
{
    return ConvertMember<std::string>(Get(name), name, "a string");
}

bool Script::GetBool(const std::string& name) const
{
    luabind::object member = Get(name);
    // Only a real Lua boolean passes; the numbers 0 and 1 throw as nil does.
    if (IsNil(member) || luabind::type(member) != LUA_TBOOLEAN)
        throw std::runtime_error("Script member \"" + name + "\" is not a boolean");
    return luabind::object_cast<bool>(member);
}

bool Script::HasHandler(const std::string& name) const
{
    return LuaTypeOf(LookUp(name)) == LUA_TFUNCTION;
}

luabind::object Script::FindHandler(const std::string& name) const
{
    luabind::object table;
    // The table is filled in for any member, even an absent one, so the function test decides what
    // is returned.
    return LuaTypeOf(LookUp(name, &table)) == LUA_TFUNCTION ? table : luabind::object();
}

void Script::CallHandler(const std::string& name)
{
    luabind::object self = FindHandler(name);
    if (self.is_valid())
        CallLuaMethod(self, name);
}

bool Script::BindObject()
{
    if (!instance)
        return false;
    HookGuard guard(*this);
    luabind::object table;
    const luabind::object current = LookUp("o", &table);
    // A value already in "o" means the instance is bound or uses the name itself. It is left
    // alone, and the false result keeps InitScript from calling "Init" again.
    if (!table.is_valid() || !IsNil(current))
        return false;
    const std::uint64_t id = instanceId;
    const bool bound = ProtectedLuaCall("o", false,
                                        [&]
                                        {
                                            SetFieldProtected(table, "o",
                                                              luabind::object(table.interpreter(), &GetObject()));
                                            return true;
                                        });
    // The instance's __newindex runs scripts too.
    return bound && IsAttached() && instanceId == id;
}

void Script::ReleaseObject()
{
    // Does nothing without an instance. Once "o" is nil, BindObject can succeed again on the same
    // instance.
    if (instance)
        SetFieldProtected(instance->GetTable(), "o", luabind::object());
}

} // namespace Components

void Object::InitScript()
{
    Components::Script* script = GetScript();
    if (!script)
        return;
    // Held across both calls, because scripts run by the binding or by "Init" may remove the
    // component.
    Components::HookGuard guard(*script);
    if (script->BindObject())
        script->CallHandler("Init", *this);
}

} // namespace Kavo
