/*
 * Exposes game objects to Lua through luabind: small adapter functions give Object's methods
 * signatures that scripts can call, and BindObject registers them under their script names.
 * Creation by type name goes to the object factory, directly for components and through the
 * installed model creator for objects made from a model. Child lists and component iterators are
 * snapshots, while pipes and animation records are reached through handles to the live data. The
 * types that Object's binding builds on must be bound before it.
 */
#include "Kavo/application/LuaCallback.h"
#include "Kavo/application/LuaConstruction.h"
#include "Kavo/object/AfterEffectsComposition.h"
#include "Kavo/object/Components/ChildControl.h"
#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/Components/Update/Action/Action.h"
#include "Kavo/object/DelayedAction.h"
#include "Kavo/object/LuaHandle.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/ObjectList.h"
#include "Kavo/object/ObjectLuaKeeper.h"
#include "Kavo/object/ObjectMemory.h"

namespace Kavo
{

namespace
{

using Components::ComponentKind;
using Components::IComponent;

// Bound to scripts as "AddAction". It forwards to the free function of that name, not to a method
// of Object, and hands the resulting Action back to the script.
Components::Action* ScheduleCall(Object& object, float delay, const luabind::object& function)
{
    return AddAction(object, delay, function);
}

// Goes through LockSelf, whereas ClaimNewObject uses shared_from_this; boost's version throws
// bad_weak_ptr when no shared pointer owns the object yet.
ObjectPtr SharedFromThis(Object& object) { return object.LockSelf(); }

void AttachTo(Object& object, const ObjectPtr& parent) { object.AttachTo(parent); }

// The other object arrives as a plain pointer, so a script may pass nil: luabind turns it into
// null, which is handed to the object as it is.
bool IsAscendant(const Object& object, const Object* other) { return object.IsAscendant(other); }

std::string GetRelativeName(const Object& object, const Object* ancestor) { return object.GetRelativeName(ancestor); }

// A copy: scripts cannot change the live list.
luabind::object GetChildren(const Object& object, lua_State* L) { return MakeObjectList(L, object.GetChildren()); }

bool RemoveComponent(Object& object, const std::string& name) { return object.RemoveComponent(name); }

// The getters built on GetCached return one component for a kind without needing its name. Update,
// Spatial and Audio are offered as iterators instead, since an object can have several components
// of those kinds.
IComponent* GetCachedRender(const Object& object) { return object.GetCached(ComponentKind::Render); }
IComponent* GetCachedScript(const Object& object) { return object.GetCached(ComponentKind::Script); }
IComponent* GetCachedInput(const Object& object) { return object.GetCached(ComponentKind::Input); }
IComponent* GetCachedChildControl(const Object& object) { return object.GetCached(ComponentKind::ChildControl); }
// Unlike its neighbours this is no lookup by kind: the object itself decides which component is
// its parent controller.
IComponent* GetParentController(const Object& object) { return object.GetParentController(); }
IComponent* GetCachedTransform(const Object& object) { return object.GetCached(ComponentKind::Transform); }
IComponent* GetCachedRenderOrder(const Object& object) { return object.GetCached(ComponentKind::RenderOrder); }
IComponent* GetCachedRenderClipping(const Object& object)
{
    return object.GetCached(ComponentKind::RenderClipping);
}

// The closure keeps its state in two upvalues: the table of items and the index returned last. The
// arguments that Lua's generic for passes on each step are therefore not needed.
int NextListedItem(lua_State* L)
{
    // The index starts at 0, so the first call reads item 1. With two items the third call reads
    // item 3, which is nil, and nil ends the for loop.
    const lua_Integer index = lua_tointeger(L, lua_upvalueindex(2)) + 1;
    lua_pushinteger(L, index);
    // Stores the new index in the upvalue for the next call and pops it, so that the item pushed
    // below is the only result.
    lua_replace(L, lua_upvalueindex(2));
    lua_rawgeti(L, lua_upvalueindex(1), int(index));
    return 1;
}

// An iterator over handles to the components of the kind as they are now: "for c in
// o:GetUpdateComponents() do ... end".
luabind::object IterateComponents(lua_State* L, const Object& object, ComponentKind kind)
{
    // Each handle made may let the collector run finalizers that change the live list.
    const auto components = object.GetComponents(kind);
    // Lua holds the items from here on, so the iterator does not depend on the C++ copy, which is
    // gone once this function returns.
    luabind::object items = luabind::newtable(L);
    int position = 1;
    // The position advances only when an item is stored. Skipping null entries this way leaves no
    // gap; a nil in the middle would end the script's loop early. For example, components A, null,
    // B become items 1 and 2.
    for (const Object::ComponentPtr& component : components)
        if (component)
            items[position++] = component.get();
    items.push(L);
    lua_pushinteger(L, 0);
    // Takes the table and the starting index 0 off the stack as upvalues 1 and 2, so the push
    // order above must match the indices used in NextListedItem.
    lua_pushcclosure(L, &NextListedItem, 2);
    // The luabind object keeps its own reference to the closure, which lets the stack be popped
    // back to the height it had on entry.
    luabind::object iterator(luabind::from_stack(L, -1));
    lua_pop(L, 1);
    return iterator;
}
// Each call builds a new table and a new iterator. A for loop calls this once at its start, so
// components added or removed in the loop body do not change what it visits.
luabind::object GetUpdateComponents(const Object& object, lua_State* L)
{
    return IterateComponents(L, object, ComponentKind::Update);
}
luabind::object GetSpatialComponents(const Object& object, lua_State* L)
{
    return IterateComponents(L, object, ComponentKind::Spatial);
}
luabind::object GetAudioComponents(const Object& object, lua_State* L)
{
    return IterateComponents(L, object, ComponentKind::Audio);
}

// Shares the script name "SetIgnoreOnPush" with IgnoreChildOnPush; luabind chooses between them by
// whether the second argument is a component or an object.
void IgnoreComponentOnPush(Object& object, IComponent* component, bool ignore)
{
    object.SetIgnoreOnPush(component, ignore);
}
void IgnoreChildOnPush(Object& object, const ObjectPtr& child, bool ignore) { object.SetIgnoreOnPush(child, ignore); }

LuaHandle<Object::Pipes> GetPipes(Object& object)
{
    // The owner is set on every read of the property, before the handle is made, so a script that
    // reaches a switch through "pipes" finds its owner already set.
    for (Switch* pipe : {&object.pipes.update, &object.pipes.render, &object.pipes.input})
        pipe->SetOwnerObject(&object);
    return MakeMemberHandle(object, object.pipes);
}

void SetOnDetach(Object& object, const luabind::object& function)
{
    // Both an empty luabind object and nil clear the callback. Validity is tested first because an
    // empty luabind object has no Lua state in which its type could be looked up.
    if (!function.is_valid() || luabind::type(function) == LUA_TNIL)
        object.SetOnDetach(Object::Callback());
    else
        object.SetOnDetach(LuaCallback<void()>(function, &object.GetLuaKeeper()));
}

// Scripts set the callback with "SetOnDetach"; reading the property always gives an empty one.
Object::Callback GetEmptyCallback(const Object&) { return Object::Callback(); }

Switch& GetUpdate(Object::Pipes& pipes) { return pipes.update; }
Switch& GetRender(Object::Pipes& pipes) { return pipes.render; }
Switch& GetInput(Object::Pipes& pipes) { return pipes.input; }
// The setters write into the switch the object already holds, through AssignSwitchValue rather
// than Switch's own assignment operator.
void SetUpdate(Object::Pipes& pipes, const Switch& value) { AssignSwitchValue(pipes.update, value); }
void SetRender(Object::Pipes& pipes, const Switch& value) { AssignSwitchValue(pipes.render, value); }
void SetInput(Object::Pipes& pipes, const Switch& value) { AssignSwitchValue(pipes.input, value); }

using Composition = Object::AfterEffectsCompositionUglyStructureWorkaround;

// A handle that raises "... is destroyed" once the record is replaced or its object goes.
luabind::object GetAnimation(const Object& object, lua_State* L)
{
    Composition* record = object.GetAnimation();
    if (!record)
        return luabind::object();
    // The lifeline comes from the record and not from the object, which is why replacing the
    // record alone is enough to end the handle.
    return luabind::object(L, LuaHandle<Composition>(record, record->GetLifeline()));
}

// Compares addresses, not contents: two script values for one object are the same, two objects
// made from one model are not, and nil is the same as nil.
bool IsSame(const Object* first, const Object* second) { return first == second; }

// Loading, saving and creating by type name.
void PushAll(Object& object) { object.PushData(true, false); }
// The form without an argument behaves as if true were given. Both forms pass false as the second
// argument of PushData, so scripts cannot choose it.
void PushWithChildren(Object& object, bool withChildren) { object.PushData(withChildren, false); }
void SaveAll(const Object& object) { object.Save(true); }
void SaveWithChildren(const Object& object, bool withChildren) { object.Save(withChildren); }

// Uses the factory's form that takes the owner alone, so the type must have been registered with
// RegisterComponentFromOwner or RegisterComponent. A type registered only for creation from data
// gives nil and an error row.
IComponent* AddNamedComponent(Object& object, const std::string& type, const std::string& name)
{
    ObjectFactory* factory = GetObjectFactory();
    if (!factory)
    {
        ReportNoObjectFactory(object.GetModel().GetPath());
        return nullptr;
    }
    ObjectFactory::ComponentPtr component = factory->CreateComponent(type, object);
    // The component is released from its unique_ptr in the same call that hands it to the object,
    // which owns it from then on. On a failed creation the factory has already written the error
    // row.
    return component ? object.AddComponent(component.release(), name) : nullptr;
}
IComponent* AddComponent(Object& object, const std::string& type) { return AddNamedComponent(object, type, ""); }

// Calls the creator by model path declared in ObjectCreation.h. The template of the same name is
// not a candidate, because its class T cannot be deduced from the arguments.
ObjectPtr CreateFromModel(const std::string& path) { return CreateObject(path, false); }
ObjectPtr CreateFromModelWithPreload(const std::string& path, bool preload) { return CreateObject(path, preload); }

} // namespace

void BindObject()
{
    // Lasts between calls and is passed to BeginBinder, which decides whether this call has
    // anything to do; a null state means that nothing is registered now.
    static bool done = false;
    // luabind needs a base class registered before the classes derived from it, hence DataDriven.
    // Switch and IComponent are the types that the bound properties and getters hand to scripts.
    lua_State* L = BeginBinder(done, {"DataDriven", "Switch", "IComponent"});
    if (!L)
        return;
    RegisterLuaHandleErrors();
    using namespace luabind;
    // ObjectPtr as the holder makes a script's object value share ownership. Functions registered
    // under one name are overloads told apart by their arguments: CreateObject() makes an empty
    // object, CreateObject(path) loads without preloading, and CreateObject(path, true) preloads
    // textures first.
    module(L)[
        class_<Object, DataDriven, ObjectPtr>("Object")
            .def("AddAction", &ScheduleCall)
            .def("shared_from_this", &SharedFromThis)
            .def("AttachTo", &AttachTo)
            .def("Detach", &Object::Detach)
            .def("GetParent", &Object::GetParent)
            .def("IsAscendant", &IsAscendant)
            .def("SetName", &Object::SetName)
            .def("GetName", &Object::GetName)
            .def("GetRelativeName", &GetRelativeName)
            .def("GetFullName", &Object::GetFullName)
            .def("GetChild", &Object::GetChild)
            .def("GetChildren", &GetChildren)
            .def("GetChildrenImmutableList", &GetChildren)
            .def("HasComponent", &Object::HasComponent)
            .def("GetComponent", &Object::GetComponent)
            .def("RemoveComponent", &RemoveComponent)
            .def("GetRender", &GetCachedRender)
            .def("GetScript", &GetCachedScript)
            .def("GetInput", &GetCachedInput)
            .def("GetChildControl", &GetCachedChildControl)
            .def("GetParentController", &GetParentController)
            .def("GetTransform", &GetCachedTransform)
            .def("GetRenderOrder", &GetCachedRenderOrder)
            .def("GetRenderClipping", &GetCachedRenderClipping)
            .def("GetUpdateComponents", &GetUpdateComponents)
            .def("GetSpatialComponents", &GetSpatialComponents)
            .def("GetAudioComponents", &GetAudioComponents)
            .def("SetIgnoreOnPush", &IgnoreComponentOnPush)
            .def("SetIgnoreOnPush", &IgnoreChildOnPush)
            .def("GetAnimation", &GetAnimation)
            .def("SetOnDetach", &SetOnDetach)
            .property("OnDetach", &GetEmptyCallback)
            .property("pipes", &GetPipes)
            .def("PushData", &PushAll)
            .def("PushData", &PushWithChildren)
            .def("Save", &SaveAll)
            .def("Save", &SaveWithChildren)
            .def("AddComponent", &AddComponent)
            .def("AddComponent", &AddNamedComponent)
            .scope[
                class_<Object::Pipes>("Pipes")
                    .property("update", &GetUpdate, &SetUpdate)
                    .property("render", &GetRender, &SetRender)
                    .property("input", &GetInput, &SetInput),
                class_<Composition>("AfterEffectsCompositionUglyStructureWorkaround")
                    .def("IsActive", &Composition::IsActive)
                    .def("Reset", &Composition::Reset)
                    .def("RewindToEnd", &Composition::RewindToEnd)
                    .property("OnFinish", &GetMemberHandle<&Composition::onFinish>,
                              &SetMemberValue<&Composition::onFinish>)
                    .property("in_point", &Composition::GetInPoint, &Composition::SetInPoint)
                    .property("out_point", &Composition::GetOutPoint, &Composition::SetOutPoint)
            ],
        def("CreateObject", &CreateEmptyObject),
        def("CreateObject", &CreateFromModel),
        def("CreateObject", &CreateFromModelWithPreload),
        def("GetSize", &GetSize),
        def("GetGlobalSize", &GetGlobalSize),
        def("GetSizeWithChildren", &GetSizeWithChildren),
        def("GetGlobalSizeWithChildren", &GetGlobalSizeWithChildren),
        def("IsSame", &IsSame),
        def("LogMemoryUsage", &LogMemoryUsage)
    ];
    // Objects come from the creators (ObjectCreation.h), which claim them and run their scripts.
    RefuseLuaConstruction(L, typeid(Object), "use CreateObject() or CreateObject(modelPath)");
    RegisterObjectList(L);
}

} // namespace Kavo
