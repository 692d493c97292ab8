#include "ObjectTestSupport.h"

#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>

#include <functional>

using namespace KavoTest;
using Kavo::ObjectPtr;

namespace
{

// A level as the demo builds one: a root, a board below it whose script instance keeps the root
// (through the level's record), and callbacks of the board that name the board and the instance.
// The scripts write what they heard into "heard"; the board's end also keeps the root's handle in
// "lastRoot" and runs a collection, as a careless script might.
const char* const LevelScript = R"(
    Level = {}
    Level.__index = Level
    function Level:OnDestroy()
        heard[#heard + 1] = 'destroyed ' .. self.name .. ' of ' .. self.running.root:GetName()
        lastRoot = self.running.root
        collectgarbage()
    end
    function MakeLevel(name)
        local root = CreateObject()
        root:SetName(name)
        local board = CreateObject()
        board:SetName('Board')
        board:AttachTo(root)
        local level = setmetatable({ name = 'level', running = { root = root } }, Level)
        board:AddComponent('Kavo::Components::Script', 'Script'):SetHandler(level)
        board:AddAction(1000, function() level.ticked = board:GetName() end)
        board:SetOnDetach(function() heard[#heard + 1] = 'detached ' .. board:GetName() .. ' of ' .. level.name end)
        root:AttachTo(sceneRoot)
        return root
    end
    heard = {}
    levelRoot = MakeLevel('Level1')
)";

class ScriptCyclesTest : public ::testing::Test
{
public:
    ScriptCyclesTest()
    {
        Kavo::SetObjectFactory(&factory);
        Kavo::RegisterObjectTypes(factory);
    }
    ~ScriptCyclesTest() override { Kavo::SetObjectFactory(nullptr); }

    void SetUp() override
    {
        globals.Set("sceneRoot", game.GetRootObject());
        globals.Run(LevelScript, {"Level", "MakeLevel", "heard", "levelRoot", "lastRoot"});
        TakeLevel();
    }

    void TakeLevel()
    {
        const ObjectPtr level = Global("levelRoot");
        ASSERT_TRUE(level) << reports.Take();
        root = level;
        board = level->GetChild("Board");
    }

    static ObjectPtr Global(const char* name) { return luabind::object_cast<ObjectPtr>(LuaGlobal(name)); }
    static void Collect() { Kavo::ScriptManager::GetInstance()->CollectGarbage(); }

    Kavo::ObjectFactory factory;
    TestGame game;
    ScriptReports reports;
    ScopedLuaGlobals globals;
    boost::weak_ptr<Kavo::Object> root;
    boost::weak_ptr<Kavo::Object> board;
};

TEST_F(ScriptCyclesTest, ATreeThatOnlyItsOwnScriptsNameGoesAtTheNextCollection)
{
    RunObjectLua("levelRoot:Detach() levelRoot = nil");
    Collect();
    EXPECT_TRUE(root.expired());
    EXPECT_TRUE(board.expired());
    // The tree went as a dropped tree goes: the board heard its parent go, then its own end, with
    // every handle its scripts keep still usable.
    EXPECT_EQ((std::vector<std::string>{"detached Board of level", "destroyed level of Level1"}), LuaStrings("heard"));
    EXPECT_EQ("", reports.Take());
    // A handle that a hook stored away while the tree went went with it: using it is a Lua error.
    RunObjectLua("lastRoot:GetName()");
    EXPECT_NE("", reports.Take());
}

TEST_F(ScriptCyclesTest, ATreeSomethingElseHoldsKeepsItsScriptsThroughCollections)
{
    const struct
    {
        const char* holder;
        std::function<void(ScriptCyclesTest&, ObjectPtr&)> hold;
    } cases[] = {
        {"a script variable", [](ScriptCyclesTest& t, ObjectPtr&) { t.globals.Run("kept = levelRoot", {"kept"}); }},
        {"engine code", [](ScriptCyclesTest& t, ObjectPtr& held) { held = t.root.lock(); }},
        {"a closure kept by an object in the scene",
         [](ScriptCyclesTest& t, ObjectPtr&) {
             t.globals.Run("local keeper = CreateObject() keeper:AttachTo(sceneRoot) local kept = levelRoot "
                           "keeper:SetOnDetach(function() return kept end)",
                           {});
         }},
        {"its parent in the scene", [](ScriptCyclesTest&, ObjectPtr&) { RunObjectLua("levelRoot:AttachTo(sceneRoot)"); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.holder);
        RunObjectLua("if levelRoot then levelRoot:Detach() end levelRoot = nil");
        Collect();
        RunObjectLua("heard = {} levelRoot = MakeLevel('Level1')");
        TakeLevel();
        RunObjectLua("levelRoot:Detach()");
        ObjectPtr held;
        c.hold(*this, held);
        RunObjectLua("levelRoot = nil");
        Collect();
        Collect();
        ASSERT_FALSE(root.expired());
        ASSERT_FALSE(board.expired());
        // Its callbacks and its script instance work on, with the handles they keep.
        board.lock()->Detach();
        Collect();
        EXPECT_EQ((std::vector<std::string>{"detached Board of level", "destroyed level of Level1"}),
                  LuaStrings("heard"));
        EXPECT_TRUE(board.expired());
        EXPECT_EQ("", reports.Take());
        RunObjectLua("kept = nil");
    }
}

} // namespace
