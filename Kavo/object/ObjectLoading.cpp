#include "Kavo/object/Object.h"

#include "Kavo/application/Log.h"
#include "Kavo/object/AfterEffectsComposition.h"
#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/Components/ScriptCall.h"
#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/resources/Model.h"

#include <algorithm>
#include <vector>

namespace Kavo
{

namespace
{

// The models whose children are being created, outermost first: a model that lists itself, or
// one of the models it is loaded from, as a child would load forever.
std::vector<std::string>& ModelsLoadingChildren()
{
    static std::vector<std::string> paths;
    return paths;
}

class LoadingChildrenOf
{
public:
    explicit LoadingChildrenOf(const std::string& path) { ModelsLoadingChildren().push_back(path); }
    ~LoadingChildrenOf() { ModelsLoadingChildren().pop_back(); }
    LoadingChildrenOf(const LoadingChildrenOf&) = delete;
    LoadingChildrenOf& operator=(const LoadingChildrenOf&) = delete;

    static bool Contains(const std::string& path)
    {
        const std::vector<std::string>& paths = ModelsLoadingChildren();
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    }
};

std::string NameFromModelPath(const std::string& path)
{
    const std::string::size_type separator = path.rfind('/');
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

const DataStorage& GetRecord(const Model& model, const char* key)
{
    return model.GetConstValue(key).GetConstData();
}

Kavo::Sprite* FindSpriteOfRender(const Object& object)
{
    auto* component = dynamic_cast<Components::Sprite*>(object.GetRender());
    return component ? component->GetSprite() : nullptr;
}

// A child that a model lists moves with its parent in whole and in part pixels alike.
void AllowFractionalPositions(const Object& child)
{
    if (Kavo::Sprite* sprite = FindSpriteOfRender(child))
        sprite->SetForceIntegralPositioning(false);
}

// An anchor is the point of the object that its position places: the sprite then starts at the
// object's origin, not around its own hot spot as well.
void PlaceSpriteByAnchor(const Object& object)
{
    const Components::Transform* transform = object.GetTransform();
    const Components::Render* render = object.GetRender();
    if (!transform || !render || transform->GetAnchor() == Vector(0, 0) ||
        render->GetType() != "Kavo::Components::Sprite")
        return;
    if (Kavo::Sprite* sprite = FindSpriteOfRender(object))
        sprite->SetHotSpot(Vector(0, 0));
}

} // namespace

bool Object::HasOwnModel() const
{
    return &GetModel() != &Model::GetDefaultModel();
}

// --- Loading

bool Object::PullDataFrom(Model& model, bool flag)
{
    ObjectPtr self = LockSelf();
    flags &= ~LoadedFlag;
    if (flag)
        DataDriven::PullDataFrom(model, flag);
    name = NameFromModelPath(model.GetPath());
    RemoveAllComponents();
    LoadPipes(model);
    LoadChildren(model, self);
    LoadComponents(model);
    RefreshAudioRecursive(*this);
    PlaceSpriteByAnchor(*this);
    AfterEffectsCompositionUglyStructureWorkaround::Load(*this, model);
    RunPullHook(model, flag);
    flags |= LoadedFlag;
    RunDeferredCalls();
    return model.IsNotDefault();
}

void Object::LoadPipes(const Model& model)
{
    pipes.update.Set(model.GetInheritedBool("UpdatePipeEnabled", true));
    pipes.render.Set(model.GetInheritedBool("RenderPipeEnabled", true));
    pipes.input.Set(model.GetInheritedBool("InputPipeEnabled", true));
    if (!model.Has("Pipes"))
        return;
    const DataStorage& stored = GetRecord(model, "Pipes");
    pipes.update.Set(stored.GetBool("Update", true));
    pipes.render.Set(stored.GetBool("Render", true));
    pipes.input.Set(stored.GetBool("Input", true));
    if (stored.Has("Changer"))
        pipes.changer.reset(new PipesChanger(stored.GetData("Changer")));
}

void Object::LoadChildren(const Model& model, const ObjectPtr& self)
{
    if (!model.Has("Children") || !self)
        return;
    // A reload keeps the children already attached from the listed paths, one per listing.
    std::multiset<std::string> attached;
    if (const Children* list = GetChildren())
        for (const ObjectPtr& child : *list)
            if (child->HasOwnModel())
                attached.insert(child->GetModel().GetPath());

    LoadingChildrenOf guard(model.GetPath());
    const std::string prefix = model.GetPath() + "/";
    for (const std::string& path : model.GetPathArray("Children"))
    {
        auto kept = attached.find(path);
        if (kept != attached.end())
        {
            attached.erase(kept);
            continue;
        }
        if (LoadingChildrenOf::Contains(path))
        {
            GetLog()->WriteError("Model \"" + model.GetPath() + "\": child \"" + path +
                                 "\" contains the model it is loaded from; it is not loaded");
            continue;
        }
        ObjectPtr child = CreateObject(path, false);
        if (!child || !child->AttachTo(self))
            continue;
        if (path.compare(0, prefix.size(), prefix) == 0)
            child->SetName(path.substr(prefix.size()));
        AllowFractionalPositions(*child);
    }
}

void Object::LoadComponents(const Model& model)
{
    if (!model.Has("Components"))
        return;
    // By index, the list read afresh each time: a component's construction may change the model.
    for (std::size_t index = 0;; ++index)
    {
        const DataStorage::Entries<DataStorage::ChildPtr>& records = GetRecord(model, "Components").GetDataList();
        if (index >= records.size())
            break;
        // Copies keep the name and record alive while the component is built.
        const std::string name = records[index].first;
        const DataStorage::ChildPtr record = records[index].second;
        AddComponentFromData(name, *record);
    }
}

Components::IComponent* Object::AddComponentFromData(const std::string& componentName,
                                                     const DataStorage& data)
{
    ObjectFactory* factory = GetObjectFactory();
    if (!factory)
    {
        ReportNoObjectFactory(GetModel().GetPath());
        return nullptr;
    }
    ObjectFactory::ComponentPtr component =
        factory->CreateComponent(data.Get("Type", componentName), *this, data);
    return component ? AddComponent(component.release(), componentName) : nullptr;
}

// A new object is not complete until its creator owns it: its script is bound and hears
// "OnPullDataFrom" then (CompleteCreation), whatever its class.
void Object::RunPullHook(Model& model, bool flag)
{
    if (!GetScript())
        return;
    if (flags & ParkedFlag)
    {
        flags |= PullHookPendingFlag;
        flags = flag ? (flags | PullHookArgumentFlag) : (flags & ~PullHookArgumentFlag);
        return;
    }
    InitScript();
    // The script may keep the model: it gets the model's shared holder (nil for a model that no
    // holder owns), never a pointer that could outlive it.
    if (Components::Script* script = GetScript())
        script->CallHandler("OnPullDataFrom", model.weak_from_this().lock(), flag);
}

void Object::CompleteCreation()
{
    InitScript();
    if (flags & PullHookPendingFlag)
    {
        const bool flag = (flags & PullHookArgumentFlag) != 0;
        flags &= ~(PullHookPendingFlag | PullHookArgumentFlag);
        RunPullHook(GetModel(), flag);
    }
    RunDeferredCalls();
}

// --- Saving

bool Object::PushData()
{
    PushData(true, false);
    return GetModel().IsNotDefault();
}

void Object::PushData(bool withChildren, bool ignoreChanges)
{
    const ObjectPtr self = LockSelf(); // the children's "OnPushData" may release this object
    DataDriven::PushData();
    Model& model = GetModel();
    const bool ownModel = HasOwnModel();
    const bool ignoreOwnChanges = AfterEffectsCompositionUglyStructureWorkaround::IgnoreChangesForSelf(*this, ignoreChanges);
    if (ownModel && !ignoreOwnChanges)
    {
        if (pipes.update.Get())
            model.Remove("UpdatePipeEnabled");
        if (pipes.render.Get())
            model.Remove("RenderPipeEnabled");
        if (pipes.input.Get())
            model.Remove("InputPipeEnabled");
        PushPipes(model);
        PushComponents(model);
        AfterEffectsCompositionUglyStructureWorkaround::Save(*this, model);
    }
    PushChildren(model, ownModel, withChildren, ignoreChanges);
    if (Components::Script* script = GetScript())
        script->CallHandler("OnPushData", withChildren);
}

void Object::PushPipes(Model& model) const
{
    DataStorage stored;
    stored.Set("Update", pipes.update.GetDefaultValue(), true);
    stored.Set("Render", pipes.render.GetDefaultValue(), true);
    stored.Set("Input", pipes.input.GetDefaultValue(), true);
    // Kept also when all three pipes are on: a changer is part of the pipes.
    if (pipes.changer)
    {
        DataStorage changer;
        pipes.changer->Save(changer);
        stored.Set("Changer", changer);
    }
    if (stored.IsEmpty())
        model.Remove("Pipes");
    else
        model.GetValue("Pipes").SetData(stored);
}

void Object::PushComponents(Model& model) const
{
    DataStorage records;
    for (const auto& entry : components)
    {
        if (IsIgnoredOnPush(entry.second.get()))
            continue;
        DataStorage record;
        entry.second->Save(record);
        if (record.IsEmpty())
            continue;
        if (record.Get("Type", std::string()) == entry.first)
            record.Remove("Type");
        records.Set(entry.first, record);
    }
    // No record left: the key goes, so that gone components do not come back on reload.
    if (records.IsEmpty())
        model.Remove("Components");
    else
        model.GetValue("Components").SetData(records);
}

void Object::PushChildren(Model& model, bool writeList, bool withChildren, bool ignoreChanges)
{
    DataStorage::StringList paths;
    for (const ObjectPtr& child : WalkChildren())
    {
        if (!child->HasOwnModel() || IsIgnoredOnPush(child.get()))
            continue;
        paths.push_back(MakeRelativeModelPath(child->GetModel().GetPath(), model));
        if (withChildren)
            child->PushData(withChildren, AfterEffectsCompositionUglyStructureWorkaround::IgnoreChangesForChild(
                                              *this, *child, ignoreChanges));
    }
    if (!writeList)
        return;
    // No child with a model left: the key goes, so that gone children do not come back on reload.
    if (paths.empty())
        model.Remove("Children");
    else
        model.GetValue("Children").SetArray(paths);
}

void Object::Save() const
{
    Save(true);
}

void Object::Save(bool withChildren) const
{
    if (withChildren && children)
    {
        for (const ObjectPtr& child : children->list.GetItems())
        {
            if (!child->HasOwnModel())
                continue;
            Model& childModel = child->GetModel();
            if (!childModel.GetPackage())
                childModel.SetPackage(GetModel().GetPackage());
            child->Save(withChildren);
        }
    }
    DataDriven::Save();
}

} // namespace Kavo
