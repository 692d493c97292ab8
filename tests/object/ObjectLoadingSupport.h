#pragma once

#include "ObjectTestSupport.h"

#include "Kavo/application/LuaCall.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KavoTest
{

// A component that keeps one text ("Text") and records the order in which notes were made.
class NoteComponent : public Kavo::Components::IComponent
{
public:
    explicit NoteComponent(Kavo::Object& owner) : IComponent(owner) { Made().push_back("(owner)"); }
    NoteComponent(Kavo::Object& owner, const Kavo::DataStorage& data)
        : IComponent(owner, data), text(data.Get("Text", std::string()))
    {
        Made().push_back(text);
    }
    int GetUsedmemory() const override { return GetBaseUsedMemory() + int(text.capacity()); }
    std::string GetType() const override { return "Test::Note"; }
    void Save(Kavo::DataStorage& data) const override
    {
        IComponent::Save(data);
        data.Set("Text", text, std::string());
    }

    static std::vector<std::string>& Made()
    {
        static std::vector<std::string> made;
        return made;
    }

    std::string text;
};

// A Script component whose instance is made by the Lua function that "Class" names.
class ScriptFromData : public Kavo::Components::Script
{
public:
    ScriptFromData(Kavo::Object& owner, const Kavo::DataStorage& data) : Script(owner)
    {
        SetHandler(
            Kavo::CallLuaFunctionOr(luabind::object(), LuaGlobal(data.Get("Class", std::string()).c_str())));
    }
};

// The services of a loading test: models read from and saved to a temporary folder, the object
// factory with the engine's classes and the test components, a test game, and the log rows.
class ObjectLoadingFixture : public ::testing::Test
{
protected:
    ObjectLoadingFixture()
    {
        Kavo::DataServices& services = Kavo::GetDataServices();
        services.modelManager = &models;
        services.storage = &storage;
        storage.Mount(folder.Path(), false);
        Kavo::SetObjectFactory(&factory);
        Kavo::RegisterObjectTypes(factory);
        Kavo::RegisterComponent<NoteComponent>(factory, "Test::Note");
        Kavo::RegisterComponentFromData<ScriptFromData>(factory, "Test::Script");
        NoteComponent::Made().clear();
    }

    ~ObjectLoadingFixture() override
    {
        Kavo::SetObjectFactory(nullptr);
        Kavo::DataServices& services = Kavo::GetDataServices();
        services.modelManager = nullptr;
        services.storage = nullptr;
        services.workers = nullptr;
    }

    void WriteModel(const std::string& path, const std::string& xml) const
    {
        folder.WriteFile(path + ".xml", xml);
    }
    // Copies a model file of tests/data/objects into the folder.
    void CopyModel(const std::string& path) const { WriteModel(path, ReadDataFile(path + ".xml")); }
    std::string ReadModelFile(const std::string& path) const { return folder.ReadFile(path + ".xml"); }

    static std::string ReadDataFile(const std::string& name)
    {
        boost::filesystem::ifstream in(boost::filesystem::path(KAVO_TEST_DATA) / "objects" / name,
                                       std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TempFolder folder = TempFolder::Unique();
    Kavo::ModelManager models;
    Kavo::Storage storage;
    Kavo::ObjectFactory factory;
    TestGame game;
    LogCapture log;
};

} // namespace KavoTest
