/*
 * Checks loading where C++ and Lua meet: the hooks a script hears while its object is created,
 * reloaded, pushed and updated, and the creation functions that scripts call themselves. The
 * fixture defines a Lua recorder that model files name as their script class. Each recorder
 * appends rows to the global "hooks" list, and TakeHooks reads and empties it, so an expectation
 * sees just the rows since the previous call. The last test goes the other way: Lua builds objects
 * and components, and C++ checks the results, the log and the saved file.
 */
#include "ObjectLoadingSupport.h"

using namespace KavoTest;
using Kavo::ObjectPtr;

namespace
{

// Behaves exactly like its base. Registered under a type name of its own, it lets the hook test
// compare a derived class with a plain object.
class MarkedObject : public Kavo::Object
{
public:
    explicit MarkedObject(const std::string& modelPath) : Object(modelPath) {}
};

// Scripts that record the hooks they hear, made by "NewRecorder" from a "Test::Script" entry.
class ObjectLoadingLuaTest : public ObjectLoadingFixture
{
protected:
    // The base constructor has already set up the factory, so the extra class can be registered
    // here, before a model names it.
    ObjectLoadingLuaTest()
    {
        Kavo::RegisterObjectClass<MarkedObject, const std::string&>(factory, "Test::Marked");
        // The helper "seen" tests r.o at the moment a hook runs, so a row ending in "true" proves
        // that the script was bound to its object before that hook. OnUpdate records its row first
        // and then reloads the object, which replaces the script whose handler is still running.
        RunObjectLua(
            "hooks = {}\n"
            "function NewRecorder()\n"
            "  local r = {}\n"
            "  local function seen(what) table.insert(hooks, what .. ' ' .. tostring(r.o ~= nil)) end\n"
            "  function r:Init(o) seen('Init') end\n"
            "  function r:OnPullDataFrom(model, flag) seen('Pull ' .. tostring(flag) .. ' ' .. "
            "model:Get('TYPE') .. ' ' .. (self.o and self.o:GetName() or '-')) end\n"
            "  function r:OnPushData(withChildren) seen('Push ' .. tostring(withChildren)) end\n"
            "  function r:OnUpdate(dt) seen('Update') self.o:PullData(true) end\n"
            "  return r\n"
            "end");
        luabind::globals(ObjectLua())["sceneRoot"] = game.GetRootObject();
    }
    // Runs before the fixture's members are destroyed, so script handles to the game's objects are
    // dropped and collected while the game still exists.
    ~ObjectLoadingLuaTest() override
    {
        RunObjectLua("hooks = nil NewRecorder = nil sceneRoot = nil result = nil");
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
    }

    // Copies the rows out as strings before the global gets a new empty table. Call it once just
    // to discard rows that a test does not care about.
    static std::vector<std::string> TakeHooks()
    {
        std::vector<std::string> seen;
        for (luabind::iterator at(LuaGlobal("hooks")), end; at != end; ++at)
            seen.push_back(luabind::object_cast<std::string>(*at));
        RunObjectLua("hooks = {}");
        return seen;
    }

    // "Class" holds the name of a global Lua function, which ScriptFromData calls to get the
    // script instance.
    void WriteScripted(const std::string& path, const std::string& type) const
    {
        WriteModel(path,
                   "<Model TYPE=\"" + type +
                       "\"><Data NAME=\"Components\">"
                       "<Data NAME=\"Script\" Type=\"Test::Script\" Class=\"NewRecorder\"/></Data></Model>");
    }
};

TEST_F(ObjectLoadingLuaTest, LoadHooksSeeACompleteObjectWhateverTheType)
{
    WriteScripted("Hooks/Plain", "Kavo::Object");
    WriteScripted("Hooks/Marked", "Test::Marked");
    for (const std::string type : {"Kavo::Object", "Test::Marked"})
    {
        SCOPED_TRACE(type);
        const std::string path = type == "Kavo::Object" ? "Hooks/Plain" : "Hooks/Marked";
        // Drops the six characters of "Hooks/", so "Hooks/Plain" gives "Plain", the name the
        // object is expected to have.
        const std::string name = path.substr(6);
        ObjectPtr object = Kavo::CreateObject(path);
        ASSERT_NE(nullptr, object);
        // The pull row also shows the flag, the type from the model and the object's name, so the
        // name must be set before the hook runs. Creation passes false, the explicit reload below
        // passes true.
        EXPECT_EQ((std::vector<std::string>{"Init true", "Pull false " + type + " " + name + " true"}),
                  TakeHooks());

        object->PullData(true);
        EXPECT_EQ((std::vector<std::string>{"Init true", "Pull true " + type + " " + name + " true"}),
                  TakeHooks())
            << "the reloaded script is bound before it hears the load";
        // Pushing makes no new script, so no Init row appears. The first word after "Push" is
        // withChildren, the second is the check of r.o.
        object->PushData(false, false);
        EXPECT_EQ((std::vector<std::string>{"Push false true"}), TakeHooks());
    }
    EXPECT_EQ(0u, log.ErrorCount());
}

TEST_F(ObjectLoadingLuaTest, AScriptReloadsItsOwnObjectFromItsHandler)
{
    WriteScripted("Hooks/Self", "Kavo::Object");
    ObjectPtr object = Kavo::CreateObject("Hooks/Self");
    ASSERT_NE(nullptr, object);
    object->AttachTo(game.GetRootObject());
    // Throws away the Init and Pull rows of the creation, so the next list holds the update pass
    // alone.
    TakeHooks();
    // The old script hears Update, and its reload gives Init and Pull on the new one. A second
    // Update row would mean that the replacement was also visited in the same pass.
    game.Update(0.125f);
    EXPECT_EQ((std::vector<std::string>{"Update true", "Init true", "Pull true Kavo::Object Self true"}),
              TakeHooks());
    ASSERT_NE(nullptr, object->GetScript());
    EXPECT_TRUE(object->GetScript()->HasInstance());
    EXPECT_EQ(0u, log.ErrorCount());
}

TEST_F(ObjectLoadingLuaTest, ScriptsCreateObjectsAndComponentsByTypeName)
{
    CopyModel("Levels/Scene/Button");
    CopyModel("Levels/Scene/Button/Ok");
    WriteModel("Bad/Sprite", "<Model TYPE=\"Kavo::Sprite\"/>");
    // With one argument AddComponent uses the type as the component's name, with two the second is
    // the name. Failed creations give nil instead of raising an error, so the chunk runs on to
    // PushData and Save.
    RunObjectLua("local button = CreateObject('Levels/Scene/Button')\n"
                 "button:AttachTo(sceneRoot)\n"
                 "local note = button:AddComponent('Test::Note')\n"
                 "local second = button:AddComponent('Test::Note', 'Second')\n"
                 "result = {\n"
                 "  name = button:GetName(),\n"
                 "  ok = button:GetChild('Ok') ~= nil,\n"
                 "  note = note ~= nil and note:GetObject():GetName(),\n"
                 "  second = second ~= nil,\n"
                 "  badModel = CreateObject('Bad/Sprite') == nil,\n"
                 "  missing = CreateObject('Bad/Missing', true) == nil,\n"
                 "  badComponent = button:AddComponent('Kavo::Object') == nil,\n"
                 "  unknownComponent = button:AddComponent('Kavo::Nothing', 'X') == nil,\n"
                 "}\n"
                 "button:PushData()\n"
                 "button:Save()\n");
    EXPECT_EQ("Button", Eval<std::string>("result.name"));
    EXPECT_TRUE(Eval<bool>("result.ok"));
    EXPECT_EQ("Button", Eval<std::string>("result.note"));
    EXPECT_TRUE(Eval<bool>("result.second"));
    EXPECT_TRUE(Eval<bool>("result.badModel"));
    EXPECT_TRUE(Eval<bool>("result.missing"));
    EXPECT_TRUE(Eval<bool>("result.badComponent"));
    EXPECT_TRUE(Eval<bool>("result.unknownComponent"));
    // Four calls in the chunk are meant to fail: two of CreateObject and two of AddComponent.
    EXPECT_EQ(4u, log.ErrorCount());

    ObjectPtr button = game.GetRootObject()->GetChild("Button");
    ASSERT_NE(nullptr, button);
    EXPECT_TRUE(button->HasComponent("Test::Note"));
    EXPECT_TRUE(button->HasComponent("Second"));
    const std::string saved = ReadModelFile("Levels/Scene/Button");
    // Type is written when it differs from the entry's name and left out when both are
    // "Test::Note". Neither entry has a Text key, because an empty text equals the default that
    // NoteComponent::Save passes.
    EXPECT_NE(std::string::npos, saved.find("<Data NAME=\"Second\" Type=\"Test::Note\" />")) << saved;
    EXPECT_NE(std::string::npos, saved.find("<Data NAME=\"Test::Note\" />")) << saved;
}

} // namespace
