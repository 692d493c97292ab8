/*
 * Checks objects as Lua scripts see them: building trees, handles whose targets are gone, switches
 * and locks, hooks, and destruction. Most tests run a chunk that leaves its results in globals,
 * which C++ then reads through Global or Eval. The fixture collects script errors, and after each
 * test it clears the named globals and runs the collector, so that nothing from one test is still
 * held in the next. Several tests depend on who owns an object, so the places where a pointer is
 * reset or garbage is collected are part of what they check.
 */
#include "ObjectTestSupport.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

using namespace KavoTest;
using Kavo::ObjectPtr;

namespace
{

// The global must hold a value that fits T, so a chunk that stopped before setting it makes the
// cast fail.
template <typename T> T Global(const char* name)
{
    return luabind::object_cast<T>(LuaGlobal(name));
}

// Collects the script host's error reports while it lives.
class ScriptErrors
{
public:
    // The sink captures this object's address, so it must be taken out again before the object
    // dies, and the object must not be copied or moved meanwhile. Of each report just the first
    // line is kept.
    ScriptErrors()
    {
        Kavo::ScriptManager::GetInstance()->SetErrorSink([this](const std::vector<std::string>& lines)
                                                         { reports.push_back(lines.front()); });
    }
    ~ScriptErrors() { Kavo::ScriptManager::GetInstance()->SetErrorSink(nullptr); }
    std::vector<std::string> reports;
};

class ObjectLuaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ObjectLua();
        // Gives scripts a handle to the root. TearDown has to clear it before the game is
        // destroyed.
        luabind::globals(ObjectLua())["sceneRoot"] = game.GetRootObject();
    }
    void TearDown() override
    {
        // Sets each global named in a Run call to nil. The "or {}" covers a test that never called
        // Run. The collection that follows releases objects and locks while the game is still
        // there.
        RunObjectLua("for _, name in ipairs(testGlobals or {}) do _G[name] = nil end testGlobals = nil");
        luabind::globals(ObjectLua())["sceneRoot"] = luabind::nil;
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
    }

    // Runs a chunk whose globals are cleared after the test.
    void Run(const std::string& text, std::initializer_list<const char*> globals)
    {
        // The names are registered ahead of the chunk, so they are cleared even if it fails
        // halfway, and several Run calls add to one list. For {"x"} the chunk is preceded by
        // "testGlobals = testGlobals or {} table.insert(testGlobals, 'x') ". The prefix has no
        // line break, so line numbers in script errors still match the text.
        std::string names = "testGlobals = testGlobals or {} ";
        for (const char* name : globals)
            names += "table.insert(testGlobals, '" + std::string(name) + "') ";
        RunObjectLua(names + text);
    }

    // Members are destroyed in reverse order: the error sink is removed first, then the game goes.
    TestGame game;
    ScriptErrors errors;
};

TEST_F(ObjectLuaTest, ScriptsBuildAndMoveTreesAndFindObjectsByPath)
{
    // Names are read before and after B moves from A to C, so a path kept from the old place would
    // show. The full name starts below the root: "A->B", not the root's name first.
    Run("a = CreateObject() a:SetName('A') a:AttachTo(sceneRoot)\n"
        "b = CreateObject() b:SetName('B') b:AttachTo(a)\n"
        "c = CreateObject() c:SetName('C') c:AttachTo(sceneRoot)\n"
        "foundByPath = sceneRoot:GetChild('A->B'):GetName()\n"
        "relativeName = b:GetRelativeName(sceneRoot)\n"
        "fullName = b:GetFullName()\n"
        "b:AttachTo(c)\n"
        "movedAway = sceneRoot:GetChild('A->B') == nil\n"
        "movedName = sceneRoot:GetChild('C->B'):GetFullName()\n"
        "parentName = b:GetParent():GetName()\n"
        "missing = sceneRoot:GetChild('A->Nothing') == nil\n"
        "ascendant = b:IsAscendant(sceneRoot) and not a:IsAscendant(b)\n"
        "same = IsSame(sceneRoot:GetChild('C'), c)\n"
        "c:Detach()\n"
        "detachedParent = c:GetParent() == nil",
        {"a", "b", "c", "foundByPath", "relativeName", "fullName", "movedAway", "movedName", "parentName",
         "missing", "ascendant", "same", "detachedParent"});
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.reports.empty()) << errors.reports.front();
    EXPECT_EQ("B", Global<std::string>("foundByPath"));
    EXPECT_EQ("A->B", Global<std::string>("relativeName"));
    EXPECT_EQ("A->B", Global<std::string>("fullName"));
    EXPECT_TRUE(Global<bool>("movedAway"));
    EXPECT_EQ("C->B", Global<std::string>("movedName"));
    EXPECT_EQ("C", Global<std::string>("parentName"));
    EXPECT_TRUE(Global<bool>("missing"));
    EXPECT_TRUE(Global<bool>("ascendant"));
    EXPECT_TRUE(Global<bool>("same"));
    EXPECT_TRUE(Global<bool>("detachedParent"));
    // B moved into C and C was detached, which leaves A alone under the root.
    ASSERT_EQ(1u, game.GetRootObject()->GetChildren()->size());
}

TEST_F(ObjectLuaTest, ClassesTablesAndCallbacksThatScriptsSee)
{
    ObjectPtr object = MakeObject("Owner", game.GetRootObject());
    object->AddComponent<TickProbe>("Probe");
    luabind::globals(ObjectLua())["owner"] = object;
    // The callback is set for the first Detach and cleared before the second, so the count must
    // stop at 1. The attempt to assign OnDetach runs inside pcall, which keeps the expected error
    // away from the error sink.
    Run("tables = Object.Pipes ~= nil and Switch.LockHolder ~= nil and Kavo.Components.IComponent ~= nil\n"
        "local probe = owner:GetComponent('Probe')\n"
        "probeOwner = probe:GetObject():GetName()\n"
        "probeMemory = probe:GetUsedmemory()\n"
        "emptyOnDetach = owner.OnDetach:IsEmpty()\n"
        "detached = 0\n"
        "owner:SetOnDetach(function() detached = detached + 1 end)\n"
        "owner:Detach()\n"
        "owner:SetOnDetach(nil)\n"
        "owner:AttachTo(sceneRoot) owner:Detach()\n"
        "readOnly = not pcall(function() owner.OnDetach = owner.OnDetach end)",
        {"owner", "tables", "probeOwner", "probeMemory", "emptyOnDetach", "detached", "readOnly"});
    EXPECT_TRUE(errors.reports.empty()) << errors.reports.front();
    EXPECT_TRUE(Global<bool>("tables"));
    EXPECT_EQ("Owner", Global<std::string>("probeOwner"));
    EXPECT_EQ(object->GetComponent("Probe")->GetUsedmemory(), Global<int>("probeMemory"));
    EXPECT_TRUE(Global<bool>("emptyOnDetach"));
    EXPECT_EQ(1, Global<int>("detached"));
    EXPECT_TRUE(Global<bool>("readOnly"));
}

TEST_F(ObjectLuaTest, ChildrenListsThatScriptsGetAreCopies)
{
    // An object that never had a child gives nil, not an empty list. The chunk then appends to one
    // copy, replaces that copy's first entry and appends to another; the object's own list must
    // keep its single child through all three.
    Run("p = CreateObject() p:AttachTo(sceneRoot)\n"
        "noChildren = p:GetChildren() == nil\n"
        "CreateObject():AttachTo(p)\n"
        "list = p:GetChildren()\n"
        "list:push_back(CreateObject())\n"
        "list:set(0, CreateObject())\n"
        "p:GetChildrenImmutableList():push_back(CreateObject())\n"
        "live = p:GetChildren():size()",
        {"p", "noChildren", "list", "live"});
    EXPECT_TRUE(Global<bool>("noChildren"));
    EXPECT_EQ(1u, Global<unsigned>("live"));
    ObjectPtr p = Global<ObjectPtr>("p");
    ASSERT_EQ(1u, p->GetChildren()->size());
    // The child that stayed still points back to its parent, so the replacement made in the copied
    // list did not detach it.
    EXPECT_EQ(p.get(), p->GetChildren()->front()->GetParentPointer());
}

TEST_F(ObjectLuaTest, AttachingToNothingToItselfOrToADescendantIsRefusedWithAnErrorRow)
{
    // Refusals go to the log and not to Lua as errors, so the chunk runs to its end and the error
    // sink stays empty. Nil, the object itself and its own child make three rows. Attaching Top to
    // Low would make the two own each other, cut off from the root.
    LogCapture log;
    Run("top = CreateObject() top:SetName('Top') top:AttachTo(sceneRoot)\n"
        "low = CreateObject() low:SetName('Low') low:AttachTo(top)\n"
        "top:AttachTo(nil)\n"
        "top:AttachTo(top)\n"
        "top:AttachTo(low)\n"
        "stillThere = top:GetParent() ~= nil and IsSame(top:GetParent(), sceneRoot)\n"
        "lowParent = low:GetParent():GetName()",
        {"top", "low", "stillThere", "lowParent"});
    EXPECT_EQ(3u, log.ErrorCount());
    EXPECT_TRUE(log.Contains("object \"Top\""));
    EXPECT_TRUE(Global<bool>("stillThere"));
    EXPECT_EQ("Top", Global<std::string>("lowParent"));
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(ObjectLuaTest, HandlesKeptAfterTheirTargetsAreGoneRaiseLuaErrors)
{
    ObjectPtr holder = MakeObject("Holder", game.GetRootObject());
    MakeObject("Child", holder);
    holder->AddComponent<TickProbe>("Probe");
    // The table must exist before AttachScript looks for it. The next Run call names it for
    // clearing.
    RunObjectLua("Keeper = {}");
    AttachScript(holder, "Keeper");

    // Gathers one handle of each kind: object, component, the component's switch, the pipes, one
    // pipe's switch, a lock and a child. Try turns a raised error into its message, so each
    // expectation can compare plain text.
    Run("local o = Keeper.o\n"
        "kept = { o = o, comp = o:GetComponent('Probe'), enabled = o:GetComponent('Probe').enabled,\n"
        "         pipes = o.pipes, update = o.pipes.update, lock = o.pipes.render:Lock(false),\n"
        "         child = o:GetChild('Child') }\n"
        "function Try(f) local ok, message = pcall(f) return ok and 'ok' or message end",
        {"Keeper", "kept", "Try"});
    // The lock kept in the Lua table holds the render pipe off for as long as the table refers to
    // it.
    EXPECT_FALSE(holder->pipes.render.Get());

    // The object is still alive here; just the component and its switch are gone. Using their
    // handles raises errors, while removing a name that is no longer there is quietly accepted.
    holder->RemoveComponent("Probe");
    Run("afterRemoval = { Try(function() return kept.comp:GetUsedmemory() end),\n"
        "                 Try(function() kept.comp:Remove() end),\n"
        "                 Try(function() return kept.enabled:Get() end),\n"
        "                 Try(function() kept.o:RemoveComponent('Probe') end) }",
        {"afterRemoval"});
    // The message gives the component's type, not the name "Probe" it was attached under.
    EXPECT_EQ("Test::TickProbe is not attached", Eval<std::string>("afterRemoval[1]"));
    EXPECT_EQ("Test::TickProbe is not attached", Eval<std::string>("afterRemoval[2]"));
    EXPECT_EQ("Switch is destroyed", Eval<std::string>("afterRemoval[3]"));
    EXPECT_EQ("ok", Eval<std::string>("afterRemoval[4]"));

    // Detach gives up the root's reference and reset() the local one. The object then dies
    // although Lua still has Keeper.o and its copy, which shows that the handle given to a script
    // does not own its object.
    holder->Detach();
    Kavo::ObjectWeakPtr watch = holder;
    holder.reset();
    ASSERT_TRUE(watch.expired());
    // The last two calls pass the dead object as an argument, where it must raise the same error
    // as when it is the target. The child was fetched with GetChild, and that handle does keep its
    // object alive.
    Run("afterDestruction = { Try(function() return kept.o:GetName() end),\n"
        "                     Try(function() return kept.pipes.update end),\n"
        "                     Try(function() kept.update:Set(true) end),\n"
        "                     Try(function() return kept.child:GetName() end),\n"
        "                     Try(function() return IsSame(kept.o, kept.child) end),\n"
        "                     Try(function() kept.child:AttachTo(kept.o) end) }\n"
        "oAfterDestroy = Keeper.o == nil",
        {"afterDestruction", "oAfterDestroy"});
    EXPECT_EQ("Object \"Holder\" is destroyed", Eval<std::string>("afterDestruction[1]"));
    EXPECT_EQ("Object \"Holder\" is destroyed", Eval<std::string>("afterDestruction[2]"));
    EXPECT_EQ("Switch is destroyed", Eval<std::string>("afterDestruction[3]"));
    EXPECT_EQ("ok", Eval<std::string>("afterDestruction[4]")) << "a child held by a script lives on";
    EXPECT_EQ("Object \"Holder\" is destroyed", Eval<std::string>("afterDestruction[5]"));
    EXPECT_EQ("Object \"Holder\" is destroyed", Eval<std::string>("afterDestruction[6]"));
    EXPECT_TRUE(Global<bool>("oAfterDestroy"));

    // The lock's holder and every handle go with a full collection.
    RunObjectLua("kept = nil afterRemoval = nil afterDestruction = nil");
    // The lock in "kept" outlived the pipe it was holding. Releasing it now must not touch the
    // destroyed switch or report an error.
    Kavo::ScriptManager::GetInstance()->CollectGarbage();
    EXPECT_TRUE(errors.reports.empty()) << errors.reports.front();
}

TEST_F(ObjectLuaTest, ScriptSwitchesAndTheirLocks)
{
    ObjectPtr object = MakeObject("Switched", game.GetRootObject());
    auto* probe = object->AddComponent<TickProbe>("Probe");
    luabind::globals(ObjectLua())["switched"] = object;
    // A lock ends when its Lua value is collected, so setting the variable to nil is not enough
    // without collectgarbage(). The "orphan" lock is released after its switch has already been
    // collected. Assigning a Switch to "enabled" carries over its default value too, and a lock
    // changes what Get returns but not the default.
    Run("s = Switch(true) h = s:Lock(false) lockedOff = not s:Get() h = nil collectgarbage()\n"
        "releasedOn = s:Get()\n"
        "local lonely = Switch(true) orphan = lonely:Lock(false) lonely = nil collectgarbage() orphan = nil "
        "collectgarbage()\n"
        "local probe = switched:GetComponent('Probe')\n"
        "probe.enabled = Switch(false)\n"
        "copiedOff = not probe.enabled:Get() and probe.enabled:GetDefaultValue() == false\n"
        "renderLock = switched.pipes.render:Lock(false)\n"
        "defaultStays = switched.pipes.render:GetDefaultValue()",
        {"s", "h", "lockedOff", "releasedOn", "orphan", "copiedOff", "renderLock", "defaultStays",
         "switched"});
    EXPECT_TRUE(errors.reports.empty()) << errors.reports.front();
    EXPECT_TRUE(Global<bool>("lockedOff"));
    EXPECT_TRUE(Global<bool>("releasedOn"));
    EXPECT_TRUE(Global<bool>("copiedOff"));
    EXPECT_FALSE(probe->enabled.Get());
    EXPECT_FALSE(object->pipes.render.Get());
    EXPECT_TRUE(Global<bool>("defaultStays"));
    // The release changes the render state from off to on, which must ask for a redraw exactly
    // once.
    int invalidations = game.renderInvalidations;
    RunObjectLua("renderLock = nil collectgarbage()");
    EXPECT_TRUE(object->pipes.render.Get());
    EXPECT_EQ(invalidations + 1, game.renderInvalidations);
}

TEST_F(ObjectLuaTest, HooksRunInOrderAndOIsNilAfterOnDestroy)
{
    // Init compares its argument with self.o, so "Init P P" shows that the object is bound before
    // the hook runs. The child's OnDetach looks at the parent's script to find out whether that
    // one has already lost its object.
    Run("calls = {}\n"
        "Parent = {}\n"
        "function Parent:Init(o) table.insert(calls, 'Init ' .. o:GetName() .. ' ' .. "
        "tostring(self.o:GetName())) end\n"
        "function Parent:OnAttach() table.insert(calls, 'OnAttach parent') end\n"
        "function Parent:OnDestroy() table.insert(calls, 'OnDestroy ' .. self.o:GetName()) end\n"
        "function Parent:Deinit() table.insert(calls, 'Deinit o=' .. tostring(self.o)) end\n"
        "Child = {}\n"
        "function Child:OnAttach() table.insert(calls, 'OnAttach child') end\n"
        "function Child:OnDetach() table.insert(calls, 'OnDetach child, parent script ' ..\n"
        "    tostring(Parent.o ~= nil)) end",
        {"calls", "Parent", "Child"});
    ObjectPtr parent = MakeObject("P");
    AttachScript(parent, "Parent");
    ObjectPtr child = MakeObject("C");
    AttachScript(child, "Child");
    parent->AttachTo(game.GetRootObject());
    // Attaching again to the same parent must not call the hook a second time, so the expected
    // list has a single "OnAttach parent".
    parent->AttachTo(game.GetRootObject());
    child->AttachTo(parent);
    // From here on only the parent's list holds the child, so both are destroyed together when the
    // parent's last reference goes.
    child.reset();
    parent->Detach();
    parent.reset();
    std::vector<std::string> calls;
    for (luabind::iterator at(LuaGlobal("calls")), end; at != end; ++at)
        calls.push_back(luabind::object_cast<std::string>(*at));
    // OnDestroy can still use self.o. After it o becomes nil, then the child is detached, and
    // Deinit comes last without an object. Parent:Detach() itself adds no row for the child, which
    // hears OnDetach only when the parent is destroyed.
    const std::vector<std::string> expected = {"Init P P",
                                               "OnAttach parent",
                                               "OnAttach child",
                                               "OnDestroy P",
                                               "OnDetach child, parent script false",
                                               "Deinit o=nil"};
    EXPECT_EQ(expected, calls);
    EXPECT_TRUE(errors.reports.empty()) << errors.reports.front();
}

TEST_F(ObjectLuaTest, FailingOnDestroyAndDeinitAreReportedAndDestructionGoesOn)
{
    Run("Broken = {}\n"
        "function Broken:OnDestroy() error('no destroy') end\n"
        "function Broken:Deinit() error('no deinit') end\n"
        "function Broken:OnDetach() error('no detach') end",
        {"Broken"});
    ObjectPtr object = MakeObject("Broken", game.GetRootObject());
    // The result goes straight into a weak pointer, so the parent is the child's only owner. The
    // child expiring later proves that destruction went on past the failing hooks.
    Kavo::ObjectWeakPtr child = MakeObject("Kid", object);
    AttachScript(object, "Broken");
    object->Detach();
    object.reset();
    EXPECT_TRUE(child.expired());
    ASSERT_EQ(3u, errors.reports.size());
    // Detach gives the first report, and the destruction gives the other two in the order the
    // hooks run. Lua puts the position before the message of error(), so the text is searched for
    // and not compared as a whole.
    EXPECT_NE(std::string::npos, errors.reports[0].find("no detach"));
    EXPECT_NE(std::string::npos, errors.reports[1].find("no destroy"));
    EXPECT_NE(std::string::npos, errors.reports[2].find("no deinit"));
}

TEST_F(ObjectLuaTest, ObjectsThatOnlyScriptsHoldAreDestroyedByTheCollector)
{
    // OnDestroy counts before it raises its error, so the totals show that each object was
    // destroyed once and that Deinit still ran after the failure.
    Run("destroyed = 0\n"
        "Counted = {}\n"
        "function Counted:OnDestroy() destroyed = destroyed + 1 error('late failure') end\n"
        "function Counted:Deinit() deinits = (deinits or 0) + 1 end\n"
        "pool = {}\n"
        "for i = 1, 200 do local o = CreateObject() o:SetName('n' .. i) pool[i] = o end",
        {"destroyed", "Counted", "pool", "deinits"});
    for (luabind::iterator at(LuaGlobal("pool")), end; at != end; ++at)
    {
        ObjectPtr object = luabind::object_cast<ObjectPtr>(*at);
        AttachScript(object, "Counted");
    }
    // The table was the last owner of the objects, so their destructors and hooks run inside the
    // collector. It is called twice because Lua frees a userdata only in a cycle after its
    // finalizer has run.
    RunObjectLua("pool = nil");
    Kavo::ScriptManager::GetInstance()->CollectGarbage();
    Kavo::ScriptManager::GetInstance()->CollectGarbage();
    EXPECT_EQ(200, Global<int>("destroyed"));
    EXPECT_EQ(200, Global<int>("deinits"));
    EXPECT_EQ(200u, errors.reports.size());
}

TEST_F(ObjectLuaTest, ScriptsRemoveComponentsAndChildrenWhileThePassRuns)
{
    // During the pass the script removes a sibling that comes after it, a component of its parent,
    // and finally the component it is running in.
    Run("Remover = {}\n"
        "function Remover:OnUpdate(dt)\n"
        "  local parent = self.o:GetParent()\n"
        "  parent:GetChild('Later'):Detach()\n"
        "  parent:RemoveComponent('Probe')\n"
        "  self.o:RemoveComponent('Script')\n"
        "end",
        {"Remover"});
    ObjectPtr root = game.GetRootObject();
    root->AddComponent<TickProbe>("Probe");
    ObjectPtr remover = MakeObject("Remover", root);
    AttachScript(remover, "Remover");
    ObjectPtr later = MakeObject("Later", root);
    auto* laterProbe = later->AddComponent<TickProbe>("Probe");
    Kavo::ObjectWeakPtr watchLater = later;
    // After this the tree is the only owner. When the script detaches Later, the handle that
    // GetChild returned is all that keeps it alive.
    later.reset();

    game.Update(0.125f);
    // This must be an ASSERT: laterProbe is a plain pointer into that object, and reading its
    // ticks is valid only while the object lives.
    ASSERT_FALSE(watchLater.expired()) << "the script's handle holds it until collected";
    EXPECT_EQ(0, laterProbe->ticks) << "a child removed during the pass is not visited";
    EXPECT_EQ(nullptr, root->GetComponent("Probe"));
    EXPECT_FALSE(remover->HasComponent("Script"));
    Kavo::ScriptManager::GetInstance()->CollectGarbage();
    EXPECT_TRUE(watchLater.expired());
    // A second pass shows that the script is really gone. If it ran again, GetChild('Later') would
    // give nil and the call on it would be reported as an error.
    game.Update(0.125f);
    EXPECT_TRUE(errors.reports.empty()) << errors.reports.front();
}

} // namespace
