// Scripts that free what engine code is walking or running: an object's hooks during its
// destruction, switch callbacks, ChildControl hooks and cost functions that remove components,
// release objects, reload objects or change a grid's table while the engine is inside them. Each
// runs through the real engine (under the sanitizers in the test build) and must end in a Lua
// error, an error row or a correct result, and the engine must go on afterwards.

#include "ObjectLoadingSupport.h"
#include "tests/support/CaseNames.h"

#include "Kavo/object/Components/ChildControl.h"
#include "Kavo/object/Components/Rectangle.h"
#include "Kavo/object/Components/SpatialGrid.h"
#include "Kavo/object/Components/SpatialGridElement.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectGrid.h"

#include <cctype>
#include <functional>
#include <ostream>

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::Vector;

namespace
{

class HostileLoopScripts;

struct HostileCase
{
    const char* name;
    // Lua run first: the handler tables the scene's scripts use.
    const char* handlers;
    // Builds the scene below the scene root.
    std::function<void(HostileLoopScripts&)> build;
    // The hostile act, run once the scene is built (globals: root).
    const char* script;
    // The engine's own work afterwards; may check the outcome.
    std::function<void(HostileLoopScripts&)> engineStep;
    // A fragment of the expected Lua error or error row; null when the engine copes without one.
    const char* reported;
};

class HostileLoopScripts : public ObjectLoadingFixture, public ::testing::WithParamInterface<HostileCase>
{
public:
    ObjectPtr Root() { return game.GetRootObject(); }
    void Update(float dt) { game.Update(dt); }

    ObjectPtr Child(const char* name) { return Root()->GetChild(name); }

    // A grid of 2 x 2 cells of 10 x 10 below the root.
    boost::shared_ptr<Kavo::ObjectGrid> AddGrid(const char* name)
    {
        auto grid = Kavo::CreateObject<Kavo::ObjectGrid>(2u, 2u, Vector(10, 10));
        grid->SetName(name);
        grid->AttachTo(Root());
        return grid;
    }

    // An owner below the root whose children are the frames F0, F1, F2.
    void AddFrames()
    {
        ObjectPtr owner = MakeObject("Frames", Root());
        for (int i = 0; i < 3; ++i)
            MakeObject("F" + std::to_string(i), owner);
    }

    // A 3 x 3 spatial grid with a "w" element on its middle cell.
    void AddPathBoard()
    {
        ObjectPtr board = MakeObject("PathBoard", Root());
        board->AddComponent<Kavo::Components::Transform>("Transform");
        Kavo::DataStorage data;
        data.Set("SizeI", 3);
        data.Set("SizeJ", 3);
        data.Set("CellOffsetI_X", 0.0f);
        data.Set("CellOffsetI_Y", 10.0f);
        data.Set("CellOffsetJ_X", 10.0f);
        data.Set("CellOffsetJ_Y", 0.0f);
        auto* grid = static_cast<Kavo::Components::SpatialGrid*>(
            board->AddComponent(new Kavo::Components::SpatialGrid(*board, data), "Grid"));
        ObjectPtr rock = MakeObject("Rock");
        rock->AddComponent<Kavo::Components::Transform>("Transform")
            ->SetPosition(grid->GetPositionByIndex(Kavo::Components::SpatialGrid::CellIndex(1, 1)));
        Kavo::DataStorage element;
        element.Set("SizeI", 1);
        element.Set("SizeJ", 1);
        element.SetArray("CellsStates", std::vector<std::string>{"w"});
        rock->AddComponent(new Kavo::Components::SpatialGridElement(*rock, element), "Element");
        rock->AttachTo(board);
    }

    // A model whose pipe changer switches the render and input pipes, with a script that reloads
    // the object from the render pipe's callback.
    void AddReloadingBlinker()
    {
        WriteModel("Blinker",
                   "<Model TYPE=\"Kavo::Object\">"
                   "<Data NAME=\"Pipes\" Update=\"true\" Render=\"true\" Input=\"true\"><Data NAME=\"Changer\">"
                   "<Array NAME=\"Keys\">"
                   "<Data Time=\"0\" Pipe=\"Render\" Value=\"false\"/><Data Time=\"1\" Pipe=\"Render\" Value=\"true\"/>"
                   "<Data Time=\"0\" Pipe=\"Input\" Value=\"false\"/><Data Time=\"1\" Pipe=\"Input\" Value=\"true\"/>"
                   "</Array></Data></Data>"
                   "<Data NAME=\"Components\"><Data NAME=\"Script\" Type=\"Test::Script\" Class=\"NewReloader\"/>"
                   "</Data></Model>");
        ObjectPtr blinker = Kavo::CreateObject("Blinker");
        ASSERT_NE(nullptr, blinker);
        blinker->AttachTo(Root());
    }

    // An object of that size, for a grid cell: the global "box".
    static void SetBox(float width, float height)
    {
        ObjectPtr box = Kavo::CreateEmptyObject();
        box->AddComponent<Kavo::Components::Transform>("Transform");
        Kavo::DataStorage data;
        data.Set("SizeX", width);
        data.Set("SizeY", height);
        box->AddComponent(new Kavo::Components::Rectangle(*box, data), "Shape");
        luabind::globals(ObjectLua())["box"] = box;
    }

protected:
    void TearDown() override
    {
        for (const ObjectPtr& child : Root()->WalkChildren())
            child->Detach();
        RunObjectLua("root = nil carriers = nil Callback = nil hostile = nil seen = nil reloading = nil box = nil\n"
                     "collectgarbage()");
    }
};

const HostileCase hostileCases[] = {
    // --- An object's hooks run while the whole object, its derived part too, exists ---
    {"grid script calls grid methods in OnDestroy",
     "DoomedGrid = {}\n"
     "function DoomedGrid:OnDestroy()\n"
     "  local cell = self.o:GetCell(1, 1)\n"
     "  seen = cell ~= nil and self.o:GetColumnsCount() == 2\n"
     "  self.o:InsertRow(0, true)\n"
     "end",
     [](HostileLoopScripts& t) { AttachScript(t.AddGrid("Grid"), "DoomedGrid"); }, "",
     [](HostileLoopScripts& t)
     {
         t.Child("Grid")->Detach();
         EXPECT_TRUE(Eval<bool>("seen"));
     },
     "InsertRow is refused while the grid is being destroyed"},
    {"grid handle kept from OnDestroy is used later",
     "DoomedGrid = {}\n"
     "function DoomedGrid:OnDestroy() hostile = self.o end",
     [](HostileLoopScripts& t) { AttachScript(t.AddGrid("Grid"), "DoomedGrid"); }, "",
     [](HostileLoopScripts& t)
     {
         t.Child("Grid")->Detach();
         RunObjectLua("hostile:GetCell(0, 0)");
     },
     "Object \"Grid\" is destroyed"},

    // --- Switch callbacks that free what is switching them ---
    {"pipe callback reloads its object while the changer runs",
     "function NewReloader()\n"
     "  local r = {}\n"
     "  function r:Init(o)\n"
     "    o.pipes.render:SetOnChange(Callback(function()\n"
     "      if not reloading then reloading = true o:PullData(true) reloading = false end\n"
     "    end))\n"
     "  end\n"
     "  return r\n"
     "end",
     [](HostileLoopScripts& t) { t.AddReloadingBlinker(); }, "",
     [](HostileLoopScripts& t)
     {
         for (int frame = 0; frame < 6; ++frame)
             t.Update(0.25f);
         ObjectPtr blinker = t.Child("Blinker");
         ASSERT_NE(nullptr, blinker);
         EXPECT_NE(nullptr, blinker->pipes.changer);
     },
     nullptr},
    {"child's pipe callback removes the animation that switches it",
     "", [](HostileLoopScripts& t) { t.AddFrames(); },
     "local owner = root:GetChild('Frames')\n"
     "local anim = owner:AddComponent('Kavo::Components::ChildAnimation', 'Anim')\n"
     "owner:GetChild('F0').pipes.update:SetOnChange(Callback(function() owner:RemoveComponent('Anim') end))\n"
     "anim:SetIndexTo(1)\n"
     "anim:GetIndex()",
     nullptr, "is not attached"},
    {"first frame's pipe callback removes the animation being added",
     "", [](HostileLoopScripts& t) { t.AddFrames(); },
     "local owner = root:GetChild('Frames')\n"
     "owner:GetChild('F0').pipes.render:SetOnChange(Callback(function() owner:RemoveComponent('Anim') end))\n"
     "seen = owner:AddComponent('Kavo::Components::ChildAnimation', 'Anim') == nil",
     [](HostileLoopScripts&) { EXPECT_TRUE(Eval<bool>("seen")) << "a removed component is not handed back"; },
     nullptr},
    {"frame shown by the update pass releases the animation's object",
     "", [](HostileLoopScripts& t) { t.AddFrames(); },
     "local owner = root:GetChild('Frames')\n"
     "local anim = owner:AddComponent('Kavo::Components::ChildAnimation', 'Anim')\n"
     "anim:SetFPS(8) anim:SetCyclic(true)\n"
     "owner:GetChild('F1').pipes.render:SetOnChange(Callback(function() owner:Detach() owner = nil collectgarbage() end))",
     [](HostileLoopScripts& t)
     {
         t.Update(0.125f);
         t.Update(0.125f);
         EXPECT_EQ(nullptr, t.Child("Frames"));
     },
     nullptr},

    // --- A cost function that removes the grid it is searching ---
    {"path cost function removes its grid",
     "", [](HostileLoopScripts& t) { t.AddPathBoard(); },
     "local board = root:GetChild('PathBoard')\n"
     "local CellIndex = Kavo.Components.SpatialGrid.CellIndex\n"
     "board:GetComponent('Grid'):GetPath(CellIndex(0, 0), CellIndex(2, 2), function(state)\n"
     "  board:RemoveComponent('Grid') collectgarbage() return 1\n"
     "end)",
     [](HostileLoopScripts& t) { EXPECT_FALSE(t.Child("PathBoard")->HasComponent("Grid")); },
     "the grid was removed by its cost function"},

    // --- ChildControl hooks that change a grid's table while it lays out its cells ---
    {"attach hook inserts columns during InsertRow",
     "Relayouter = {}\n"
     "function Relayouter:OnChildAttach(child)\n"
     "  if not seen then seen = true self.o:InsertColumn(0, true) self.o:InsertColumn(0, true) end\n"
     "  return false\n"
     "end",
     [](HostileLoopScripts& t)
     {
         auto grid = t.AddGrid("Table");
         grid->AddComponent<Kavo::Components::ChildControl>("ChildControl");
         AttachScript(grid, "Relayouter");
     },
     "root:GetChild('Table'):InsertRow(1, true)",
     [](HostileLoopScripts& t)
     {
         auto grid = boost::static_pointer_cast<Kavo::ObjectGrid>(t.Child("Table"));
         EXPECT_EQ(2u, grid->GetColumnsCount());
         EXPECT_EQ(3u, grid->GetRowsCount());
         for (std::uint32_t c = 0; c < 2; ++c)
             for (std::uint32_t r = 0; r < 3; ++r)
                 EXPECT_NE(nullptr, grid->GetOrCreateCell(c, r)) << c << ", " << r;
     },
     "InsertColumn is refused while the grid is laying out its cells"},
    {"detach hook deletes rows during Clear",
     "Clearer = {}\n"
     "function Clearer:OnChildDetach(child) self.o:DeleteRow(0) self.o:DeleteColumn(0) return false end",
     [](HostileLoopScripts& t)
     {
         auto grid = t.AddGrid("Table");
         grid->AddComponent<Kavo::Components::ChildControl>("ChildControl");
         for (std::uint32_t c = 0; c < 2; ++c)
             grid->GetOrCreateCell(c, 1)->AddObject(MakeObject("Content"));
         AttachScript(grid, "Clearer");
     },
     "root:GetChild('Table'):Clear()",
     [](HostileLoopScripts& t)
     {
         auto grid = boost::static_pointer_cast<Kavo::ObjectGrid>(t.Child("Table"));
         EXPECT_EQ(2u, grid->GetRowsCount());
         EXPECT_EQ(2u, grid->GetColumnsCount());
         for (std::uint32_t c = 0; c < 2; ++c)
         {
             const Kavo::Object::Children* objects = grid->GetOrCreateCell(c, 1)->GetObjects();
             EXPECT_TRUE(!objects || objects->empty()) << "column " << c;
         }
     },
     "DeleteRow is refused while the grid is laying out its cells"},
    {"position hook grows a cell while the grid moves its cells",
     "Grower = {}\n"
     "function Grower:OnChildPositionChange(child)\n"
     "  if not seen then seen = true self.o:GetCell(0, 0):AddObject(box) end\n"
     "  return false\n"
     "end",
     [](HostileLoopScripts& t)
     {
         t.SetBox(40, 30);
         auto grid = t.AddGrid("Table");
         grid->AddComponent<Kavo::Components::ChildControl>("ChildControl");
         AttachScript(grid, "Grower");
     },
     "root:GetChild('Table'):InsertRow(0, true)",
     [](HostileLoopScripts& t)
     {
         auto grid = boost::static_pointer_cast<Kavo::ObjectGrid>(t.Child("Table"));
         // The cell that grew was the one at (0, 0); the inserted row moved it to (0, 1).
         EXPECT_TRUE(Eval<bool>("seen"));
         EXPECT_EQ(40.0f, grid->GetColumnWidth(0)) << "the grown cell was laid out once the walk was over";
         EXPECT_EQ(10.0f, grid->GetRowHeight(0));
         EXPECT_EQ(30.0f, grid->GetRowHeight(1));
     },
     nullptr},
    {"cell whose Transform a script removed is laid out",
     "", [](HostileLoopScripts& t) { t.AddGrid("Table"); },
     "local grid = root:GetChild('Table')\n"
     "grid:GetCell(0, 0):RemoveComponent('Transform')\n"
     "grid:GetCell(1, 1):RemoveComponent('Transform')\n"
     "grid:InsertRow(0, true) grid:InsertColumn(0, true) grid:DeleteRow(0) grid:DeleteColumn(0)\n"
     "grid:SetCellsAutoSize(false) grid:Clear()",
     [](HostileLoopScripts& t)
     {
         auto grid = boost::static_pointer_cast<Kavo::ObjectGrid>(t.Child("Table"));
         EXPECT_EQ(2u, grid->GetColumnsCount());
         EXPECT_EQ(2u, grid->GetRowsCount());
     },
     nullptr},
};

TEST_P(HostileLoopScripts, EndsInAReportOrAResultAndTheEngineGoesOn)
{
    const HostileCase& hostile = GetParam();
    ScriptReports reports;
    luabind::globals(ObjectLua())["root"] = Root();
    luabind::globals(ObjectLua())["carriers"] = MakeObject("Carriers");
    // Scripts cannot make engine callbacks: a key changer's finish callback carries the function
    // into the switch that copies it.
    RunObjectLua("function Callback(f)\n"
                 "  local carrier = carriers:AddComponent('Kavo::Components::KeyChanger')\n"
                 "  carrier.OnFinish:Set(f)\n"
                 "  return carrier.OnFinish\n"
                 "end");
    RunObjectLua(hostile.handlers);
    ASSERT_EQ("", reports.Take()) << "the handlers load";
    hostile.build(*this);
    RunObjectLua(hostile.script);
    if (hostile.engineStep)
        hostile.engineStep(*this);

    std::string heard = reports.Take();
    for (const LogCapture::Row& row : log.Rows())
        if (row.label == Kavo::Log::ErrorLabel)
            heard += row.message + "\n";
    if (hostile.reported)
        EXPECT_NE(std::string::npos, heard.find(hostile.reported)) << heard;
    else
        EXPECT_EQ("", heard);

    game.Update(0.125f);
    game.Render();
    EXPECT_EQ(2, Eval<int>("1 + 1"));
    EXPECT_EQ(0, lua_gettop(ObjectLua()));
}

void PrintTo(const HostileCase& hostile, std::ostream* out)
{
    *out << hostile.name;
}


INSTANTIATE_TEST_SUITE_P(Scripts, HostileLoopScripts, ::testing::ValuesIn(hostileCases), CaseNameOf<HostileCase>);

} // namespace
