// Hostile models and scripts through the real engine: numbers beyond every range, sizes that would
// exhaust memory, frame rates that would stall an update, trees too deep for the stack. Each gives an
// error row (or a refused call) and leaves an engine that goes on; models from a web package name no
// code to run. This program runs with an allocation cap (see tests/CMakeLists.txt): asking for a
// huge block fails the test.

#include "Kavo/Gameplays/Match3/BonusChip.h"
#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/Gameplays/Match3/Cell.h"
#include "Kavo/application/InputEvent.h"
#include "Kavo/application/LuaFunctionName.h"
#include "Kavo/object/Components/Input.h"
#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/SpatialGrid.h"
#include "Kavo/object/Components/SpatialGridElement.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Update/ChildAnimation.h"
#include "Kavo/object/ObjectGrid.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/render/Sprite.h"
#include "Kavo/render/Text.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"
#include "tests/object/ObjectTestSupport.h"
#include "tests/support/FakeRestServer.h"
#include "tests/support/FixtureFont.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::Components::SpatialGrid;

namespace
{

// Models in a temporary folder beside the match-3 test data, the factory, a test game with a
// sentinel object that must keep ticking, and the log rows.
class HostileContentTest : public ::testing::Test
{
protected:
    // Member objects are already built when this body runs; it hooks them into the engine's
    // process-wide slots (services, factory, script storage, mouse source). The storage is mounted
    // and the types are registered before the first object is made. Each slot set here has its
    // counterpart in the destructor.
    HostileContentTest()
    {
        // The services hold plain pointers to members of this fixture, so they are valid for one
        // test only and have to be cleared when it ends.
        Kavo::DataServices& services = Kavo::GetDataServices();
        services.modelManager = &models;
        services.storage = &storage;
        storage.Mount(boost::filesystem::path(KAVO_TEST_DATA) / "match3", true);
        storage.Mount(folder.Path(), false);
        Kavo::SetObjectFactory(&factory);
        Kavo::RegisterObjectTypes(factory);
        Kavo::ScriptManager::GetInstance()->SetStorage(&storage);
        // A constant position keeps the boards from depending on where the real cursor is.
        Kavo::Match3::Board::SetMousePositionSource([] { return Kavo::Vector(); });
        sentinel = MakeObject("Sentinel", game.GetRootObject());
        // The probe belongs to the sentinel and is only borrowed here. The sentinel hangs directly
        // below the scene root, so its count moves with each update that gets through the tree.
        ticks = sentinel->AddComponent<TickProbe>("Ticks");
        // Inserted under the name that the text models below give as Font, so they get their
        // glyphs without a font file.
        game.fonts.Insert("fonts/fixture", std::make_shared<FixtureFont>());
    }

    // Runs before the members are destroyed: nothing that happens while they go away can reach the
    // engine through a slot that still points at a half-destroyed fixture.
    ~HostileContentTest() override
    {
        Kavo::Match3::Board::SetMousePositionSource(Kavo::Match3::Board::MousePositionSource());
        Kavo::ScriptManager::GetInstance()->SetStorage(nullptr);
        Kavo::SetObjectFactory(nullptr);
        Kavo::DataServices& services = Kavo::GetDataServices();
        services.modelManager = nullptr;
        services.storage = nullptr;
    }

    // Takes the path as models are named in content, without the extension; the same string can
    // then go to Load or into a PARENT or Children entry.
    void WriteModel(const std::string& path, const std::string& xml) const { folder.WriteFile(path + ".xml", xml); }

    // Returns null when the model can't be created, so callers assert on the result. An object
    // that was made joins the scene, where Step and Render reach it, and stays there until the
    // caller detaches it.
    ObjectPtr Load(const std::string& path)
    {
        ObjectPtr object = Kavo::CreateObject(path);
        if (object)
            object->AttachTo(game.GetRootObject());
        return object;
    }

    // The default step is an exact binary fraction. Products such as 0.125 * 2^24 = 2^21 therefore
    // come out whole, and the animation cases can compare frame indexes and clocks exactly.
    void Step(float dt = 0.125f) { game.Update(dt); }

    // The frame goes on: updates reach the sentinel, the lists are built, input is delivered.
    void ExpectEngineGoesOn(const std::string& what)
    {
        // Counted around a single step: exactly one more tick is expected, so an update that stops
        // early fails, and so does one that visits the sentinel twice.
        const int before = ticks->ticks;
        Step();
        game.Render();
        game.GetSceneHitTestList();
        game.DeliverInputEvent(Kavo::InputEvent(Kavo::InputEventType::MouseMove, 0, Kavo::MouseButton::None,
                                                Kavo::Vector(1, 1), 0));
        EXPECT_EQ(before + 1, ticks->ticks) << what;
    }

    // An empty fragment means that nothing is looked for, not that the log has to be empty. The
    // log is shared by all cases of a test, so a fragment has to be specific to its case: two
    // cases below concern "SizeI", and the later one also names its model.
    void ExpectLogged(const std::string& fragment, const std::string& what) const
    {
        if (!fragment.empty())
            EXPECT_TRUE(log.Contains(fragment)) << what << ": no row with \"" << fragment << "\"";
    }

    // Counts rows, not occurrences: a row that holds the fragment twice adds one. Used where a
    // message must appear exactly once or not at all.
    std::size_t RowsWith(const std::string& fragment) const
    {
        std::size_t count = 0;
        for (const LogCapture::Row& row : log.Rows())
            count += row.message.find(fragment) != std::string::npos;
        return count;
    }

    // Null for a null object, a missing component or a component of another type. The callers
    // assert on it, so each of these shows up as a test failure and not as a crash.
    template <typename T> static T* Find(const ObjectPtr& object, const std::string& name)
    {
        return object ? dynamic_cast<T*>(object->GetComponent(name)) : nullptr;
    }

    // The order of these members matters, as they are destroyed from the bottom up: the sentinel
    // and the game go before the factory, the storage and the models they were made with, and the
    // folder goes last.
    TempFolder folder = TempFolder::Unique();
    Kavo::ModelManager models;
    Kavo::Storage storage;
    Kavo::ObjectFactory factory;
    TestGame game;
    LogCapture log;
    ScopedLuaGlobals lua;
    ObjectPtr sentinel;
    TickProbe* ticks = nullptr;
};

// A board on the match-3 test data's base level with the given cells.
std::string BoardModel(const std::string& attributes, const std::string& cells)
{
    // The attributes go on the Model element itself, next to PARENT, so a case can replace a
    // single value of the base level, such as CellSize, and inherit the rest.
    return "<Model PARENT=\"Levels/BoardBase\" TYPE=\"Kavo::Match3::Board\" " + attributes + ">"
           "<Array NAME=\"Cells\">" + cells + "</Array></Model>";
}

// The chip that Cell puts in by default; passing an empty string instead gives a cell without a
// chip.
const char* const RedChip = "<Data NAME=\"Chip\" Path=\"Chips/Red\"/>";

// The coordinates are strings, so that a case can write a value into the XML exactly as it likes,
// with no C++ integer in between.
std::string Cell(const std::string& i, const std::string& j, const std::string& inside = RedChip)
{
    return "<Data I=\"" + i + "\" J=\"" + j + "\">" + inside + "</Data>";
}

// Wraps component records in the list a model expects; several records can be passed as one
// concatenated string.
std::string Components(const std::string& records)
{
    return "<Data NAME=\"Components\">" + records + "</Data>";
}

// Helper models that the cases refer to are written first. Then each case's XML is saved, loaded
// into the scene, checked, matched against the log and detached, with a full frame run both while
// the object is in the scene and after it has left.
TEST_F(HostileContentTest, HostileModelsAreReportedAndTheEngineGoesOn)
{
    // Animation frames: three children, at 2^24 frames a second; 0.125 s are 2^21 steps.
    for (const char* frame : {"A", "B", "C"})
        WriteModel(std::string("Hostile/Frames/") + frame, "<Model TYPE=\"Kavo::Object\"/>");
    // Three children make the frame index easy to predict: a cyclic animation ends at the number
    // of steps modulo 3.
    const std::string frames = "<Array NAME=\"Children\"><Value>Hostile/Frames/A</Value>"
                               "<Value>Hostile/Frames/B</Value><Value>Hostile/Frames/C</Value></Array>";
    // Not a case itself but the child in the grid element case. Its position and its size are both
    // extreme, so the two are met together when it enters the parent's grid.
    WriteModel("Hostile/FarElement",
               "<Model TYPE=\"Kavo::Object\">" +
                   Components("<Data NAME=\"Transform\" Type=\"Kavo::Components::Transform\" X=\"1e12\" Y=\"-1e12\"/>"
                              "<Data NAME=\"Element\" Type=\"Kavo::Components::SpatialGridElement\" "
                              "SizeI=\"2147483647\" SizeJ=\"2147483647\"/>") +
                   "</Model>");
    // The board's base level has "ChipsForRandom": this one is written out in full without it.
    const std::string noChipsBoard =
        "<Model TYPE=\"Kavo::Match3::Board\" CellBlowType=\"0\" ShowTime=\"0.125\" HideTime=\"0.5\" "
        "OrthogonalVelocity=\"640\" CellSize=\"80\" CellBackground=\"Cells/Background\" CellMatchDelay=\"0.0625\" "
        "SelectedCell=\"States/Picked\" CellHighlight=\"States/Hover\" Cell3x3Highlight=\"States/Hover\" "
        "CellBasicHighlight=\"States/Hover\" NeighbourPushDistanceOnMatch=\"0\" NeighbourPushVelocityOnMatch=\"0\" "
        "NeighbourStoneDeleteDelay=\"0\" BorderLeft=\"Borders/Piece\" BorderRight=\"Borders/Piece\" "
        "BorderTop=\"Borders/Piece\" BorderBottom=\"Borders/Piece\" BorderTopLeft=\"Borders/Piece\" "
        "BorderTopRight=\"Borders/Piece\" BorderBottomLeft=\"Borders/Piece\" BorderBottomRight=\"Borders/Piece\" "
        "Decor3EdgesTop=\"Borders/Piece\" Decor3EdgesBottom=\"Borders/Piece\" Decor3EdgesLeft=\"Borders/Piece\" "
        "Decor3EdgesRight=\"Borders/Piece\" DecorTopLeft=\"Borders/Piece\" DecorTopRight=\"Borders/Piece\" "
        "DecorBottomLeft=\"Borders/Piece\" DecorBottomRight=\"Borders/Piece\" DecorClosed=\"Borders/Piece\">" +
        Components("<Data NAME=\"Transform\" Type=\"Kavo::Components::Transform\"/>"
                   "<Data NAME=\"Script\" Type=\"Kavo::Components::Script\" Path=\"Levels/DemoBoard.lua\" "
                   "ClassName=\"DemoBoard\"/>") +
        "<Array NAME=\"Cells\"><Data I=\"0\" J=\"0\" IsSpawn=\"true\"/></Array>"
        "</Model>";
    // Gives null when the loaded object isn't a board, which the cases assert on before using it.
    const auto board = [](const ObjectPtr& object) { return boost::dynamic_pointer_cast<Kavo::Match3::Board>(object); };
    // "kept" is the length of the stored text and "built" the number of characters the layout made
    // from it. They differ when outlining adds spaces: one stored character can lead to 16384
    // built ones. The failed assertion returns from this lambda only, which is why it returns
    // nothing.
    const auto expectCharacters = [](const ObjectPtr& object, std::size_t kept, std::size_t built) {
        const auto text = boost::dynamic_pointer_cast<Kavo::Text>(object);
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(kept, text->GetWideText().size());
        EXPECT_EQ(built, text->GetCharacterCount());
    };
    // The expected error rows below spell this limit out as 16384, so they have to change together
    // with the constant.
    const std::size_t maxCharacters = Kavo::Text::MaxCharacters;

    // The last two fields are optional: an empty fragment skips the search in the log, and an
    // empty function skips the check.
    struct Case
    {
        const char* name;
        std::string xml;
        std::string logged;                            // a fragment of the expected error row
        std::function<void(const ObjectPtr&)> check;   // what the engine made of it
    };
    // The cases run in this order in one game and one log. Checks that use the helpers above
    // capture them by reference, so the table must not outlive this test body.
    const Case cases[] = {
        {"sprite data far off any texture",
         "<Model TYPE=\"Kavo::Object\">" +
             Components("<Data NAME=\"Render\" Type=\"Kavo::Components::Sprite\">"
                        "<Data NAME=\"SpriteData\" Texture=\"Missing.png\" X=\"1e30\" Y=\"-1e30\" SizeX=\"3e38\"/>"
                        "</Data>") +
             "</Model>",
         "key \"SpriteData X\"",
         [](const ObjectPtr& object) {
             // 1e30 fits no int, so converting it directly would be undefined. Both coordinates
             // are expected to end at 0, although only the row for X is looked for.
             auto* sprite = Find<Kavo::Components::Sprite>(object, "Render");
             ASSERT_NE(nullptr, sprite);
             EXPECT_EQ(Kavo::IntegerVector(0, 0), sprite->GetSprite()->GetTextureRect().position);
         }},
        {"spatial grid of a million by a million cells",
         "<Model TYPE=\"Kavo::Object\">" +
             Components("<Data NAME=\"Grid\" Type=\"Kavo::Components::SpatialGrid\" SizeI=\"1000000\" "
                        "SizeJ=\"1000000\" CellOffsetI_X=\"0\" CellOffsetI_Y=\"10\" CellOffsetJ_X=\"10\" "
                        "CellOffsetJ_Y=\"0\"/>") +
             "</Model>",
         "key \"SizeI\"",
         [](const ObjectPtr& object) {
             // A million by a million is 10^12 cells. The grid is expected to stay at size 0 by 0,
             // and a path search in it has to return an empty path instead of indexing cells that
             // don't exist.
             auto* grid = Find<SpatialGrid>(object, "Grid");
             ASSERT_NE(nullptr, grid);
             EXPECT_EQ(SpatialGrid::CellIndex(0, 0), grid->GetSize());
             EXPECT_TRUE(grid->FindPath({0, 0}, {1, 1}, [](char) { return 1; }).empty());
         }},
        {"grid element of 2^31 - 1 cells at 1e12",
         "<Model TYPE=\"Kavo::Object\">" +
             Components("<Data NAME=\"Grid\" Type=\"Kavo::Components::SpatialGrid\" SizeI=\"4\" SizeJ=\"4\" "
                        "CellOffsetI_X=\"0\" CellOffsetI_Y=\"10\" CellOffsetJ_X=\"10\" CellOffsetJ_Y=\"0\"/>"
                        "<Data NAME=\"Transform\" Type=\"Kavo::Components::Transform\"/>") +
             "<Array NAME=\"Children\"><Value>Hostile/FarElement</Value></Array></Model>",
         "SpatialGridElement of model \"Hostile/FarElement\", key \"SizeI\"",
         [](const ObjectPtr& object) {
             // With cells of 10 units, 1e12 lies about 10^11 cells away, which is beyond the int
             // range.
             auto* grid = Find<SpatialGrid>(object, "Grid");
             ASSERT_NE(nullptr, grid);
             ASSERT_TRUE(object->GetChildren() && object->GetChildren()->size() == 1);
             const ObjectPtr element = object->GetChildren()->front();
             // The refused size becomes one cell by one cell. That is what lets the last check of
             // this case expect the element in a particular cell.
             EXPECT_EQ(SpatialGrid::CellIndex(1, 1), Find<Kavo::Components::SpatialGridElement>(element, "Element")->GetSize());
             for (int i = 0; i < 4; ++i)
                 for (int j = 0; j < 4; ++j)
                     EXPECT_TRUE(grid->GetCell({i, j}).elements.empty()) << "nothing reaches the grid from far away";
             element->GetTransform()->SetPosition(Kavo::Vector(15, 25)); // row 2, column 1
             EXPECT_EQ(1u, grid->GetCell({2, 1}).elements.size());
         }},
        {"cell at row 2^31 - 1",
         BoardModel("", Cell("0", "0") + Cell("2147483647", "0")),
         "lies beyond the largest board",
         [&](const ObjectPtr& object) {
             // Only the cell at row 0 survives, so there is one row. A row count of the highest
             // index plus one would overflow int here: 2147483647 + 1.
             ASSERT_NE(nullptr, board(object));
             EXPECT_EQ(1, board(object)->GetRowCount());
         }},
        {"one cell at row and column 10000",
         BoardModel("", Cell("10000", "10000")),
         "\"I\" and \"J\" go up to 255",
         [&](const ObjectPtr& object) {
             // The only cell of the model is dropped, which leaves a board with no rows; the
             // object itself must still be created and must get through the frames that follow.
             ASSERT_NE(nullptr, board(object));
             EXPECT_EQ(0, board(object)->GetRowCount());
         }},
        {"board cells of 1e-30 units",
         BoardModel("CellSize=\"1e-30\"", Cell("0", "0")),
         "",
         [&](const ObjectPtr& object) {
             // 5 / 1e-30 is 5e30 cells, more than an int can hold, so the answer has to be the
             // invalid coordinate. The origin divides to 0 and must still find cell (0, 0). The
             // mouse event goes straight to the board, without passing through the scene.
             const auto level = board(object);
             ASSERT_NE(nullptr, level);
             level->OnInputEvent(Kavo::InputEvent(Kavo::InputEventType::MouseMove, 0, Kavo::MouseButton::None,
                                                  Kavo::Vector(5, 5), 0));
             EXPECT_EQ(Kavo::Match3::CellCoord::Invalid, level->GetCoordByPos(Kavo::Vector(5, 5)));
             EXPECT_EQ(Kavo::Match3::CellCoord(0, 0), level->GetCoordByPos(Kavo::Vector(0, 0)));
         }},
        {"spawner on a board without chips to spawn",
         noChipsBoard,
         "its spawner has no chip model to spawn",
         [&](const ObjectPtr& object) {
             const auto level = board(object);
             ASSERT_NE(nullptr, level);
             const Kavo::Match3::CellPtr cell = level->GetCellSafe(0, 0);
             ASSERT_NE(nullptr, cell);
             // Eight steps make one second, longer than this model's ShowTime, HideTime and
             // CellMatchDelay together (0.125 + 0.5 + 0.0625 = 0.6875 s).
             for (int n = 0; n < 8; ++n)
                 Step();
             EXPECT_FALSE(cell->IsBusy()) << "the board comes to rest";
             // The model asks for a spawner with IsSpawn, but one that has nothing to spawn
             // doesn't remain on the cell.
             EXPECT_FALSE(cell->HasSpawn());
         }},
        {"spawners and a random fill whose chip models are all missing",
         "<Model PARENT=\"Levels/BoardBase\" TYPE=\"Kavo::Match3::Board\" FillWithRandomChipsOnStart=\"true\">"
         "<Array NAME=\"ChipsForRandom\"><Value>Chips/Nope</Value><Value>Chips/Gone</Value></Array>"
         "<Array NAME=\"Cells\"><Data I=\"0\" J=\"0\" IsSpawn=\"true\"/><Data I=\"0\" J=\"1\" IsSpawn=\"true\"/>" +
             Cell("1", "0", "") + Cell("1", "1", "") + "</Array></Model>",
         "names \"Chips/Nope\", which is no chip model",
         [&](const ObjectPtr& object) {
             // Two spawners in row 0 stand above two empty cells in row 1, and neither chip model
             // exists. The random fill and the spawners both draw on the same list of missing
             // models.
             const auto level = board(object);
             ASSERT_NE(nullptr, level);
             for (int n = 0; n < 8; ++n)
                 Step();
             // Taken after the first second, when the expected rows have been written. Another
             // eight steps must add none, which rules out a spawner that tries again, and reports
             // again, on each update.
             const std::size_t rows = log.Rows().size();
             for (int n = 0; n < 8; ++n)
                 Step();
             EXPECT_EQ(rows, log.Rows().size()) << "the rows stop";
             EXPECT_EQ(1u, RowsWith("names \"Chips/Gone\"")) << "one row for each missing model";
             EXPECT_EQ(1u, RowsWith("Cell \"(0, 1)\": its spawner")) << "one row for each spawner";
             EXPECT_EQ(0u, RowsWith("Cell \"(1, 1)\"")) << "the fill leaves the missing models out";
             for (const Kavo::Match3::CellPtr& cell : level->GetNonEmptyCells())
             {
                 EXPECT_FALSE(cell->IsBusy()) << cell->GetName() << ": the board comes to rest";
                 EXPECT_FALSE(cell->HasSpawn() || cell->HasChip()) << cell->GetName();
             }
         }},
        {"spawner whose chip models are partly missing",
         "<Model PARENT=\"Levels/BoardBase\" TYPE=\"Kavo::Match3::Board\">"
         "<Array NAME=\"ChipsForRandom\"><Value>Chips/Missing</Value><Value>Chips/Red</Value></Array>"
         "<Array NAME=\"Cells\"><Data I=\"0\" J=\"0\" IsSpawn=\"true\"/>" + Cell("1", "0", "") +
             "</Array></Model>",
         "names \"Chips/Missing\", which is no chip model",
         [&](const ObjectPtr& object) {
             // Sixteen steps are two seconds: the one spawner has to supply two chips, one that
             // moves on to (1, 0) and one that stays in its own cell.
             const auto level = board(object);
             ASSERT_NE(nullptr, level);
             for (int n = 0; n < 16; ++n)
                 Step();
             EXPECT_EQ(1u, RowsWith("Chips/Missing"));
             for (const Kavo::Match3::CellPtr& cell : level->GetNonEmptyCells())
             {
                 EXPECT_FALSE(cell->IsBusy()) << cell->GetName();
                 ASSERT_TRUE(cell->HasChip()) << cell->GetName() << ": the spawner fills the column";
                 // The chip's name is the last part of its model path "Chips/Red". Both cells must
                 // hold it, although the missing model comes first in the list.
                 EXPECT_EQ("Red", cell->GetChip()->GetName());
             }
             // One usable model is enough to keep the spawner, unlike in the two cases before,
             // where nothing could be spawned.
             EXPECT_TRUE(level->GetCellSafe(0, 0)->HasSpawn());
         }},
        {"cyclic child animation at 2^24 frames a second",
         "<Model TYPE=\"Kavo::Object\">" + frames +
             Components("<Data NAME=\"Animation\" Type=\"Kavo::Components::ChildAnimation\" FPS=\"16777216\" "
                        "IsCyclic=\"true\"/>") +
             "</Model>",
         "",
         [&](const ObjectPtr& object) {
             // Stepping frame by frame would take two million turns for one update. The index
             // after them is checked exactly, so the shortcut has to land where the single steps
             // would.
             auto* animation = Find<Kavo::Components::ChildAnimation>(object, "Animation");
             ASSERT_NE(nullptr, animation);
             Step(); // 2^21 steps over three frames: 2^21 mod 3 = 2
             EXPECT_EQ(2, animation->GetIndex());
             // 2^21 is a whole number of frames, so no part of a frame is left on the clock.
             EXPECT_EQ(0.0f, animation->GetClock());
             // Another 2^21 steps from index 2 give (2 + 2) mod 3 = 1, which shows that the first
             // update left a state the next one can continue from.
             Step();
             EXPECT_EQ(1, animation->GetIndex());
         }},
        {"back-and-forth child animation at 2e7 frames a second",
         "<Model TYPE=\"Kavo::Object\">" + frames +
             Components("<Data NAME=\"Animation\" Type=\"Kavo::Components::ChildAnimation\" FPS=\"2e7\" "
                        "IsCyclic=\"true\" IsPingPong=\"true\"/>") +
             "</Model>",
         "",
         [&](const ObjectPtr& object) {
             // 0.125 s are 2,500,000 steps here. A frame lasts 1/2e7 s, which has no exact binary
             // value, unlike 2^-24 s, so only the range of the index is checked and not the frame
             // itself.
             auto* animation = Find<Kavo::Components::ChildAnimation>(object, "Animation");
             ASSERT_NE(nullptr, animation);
             Step();
             EXPECT_GE(animation->GetIndex(), 0);
             EXPECT_LT(animation->GetIndex(), 3);
         }},
        {"once child animation at 2^24 frames a second",
         "<Model TYPE=\"Kavo::Object\">" + frames +
             Components("<Data NAME=\"Animation\" Type=\"Kavo::Components::ChildAnimation\" FPS=\"16777216\"/>") +
             "</Model>",
         "",
         [&](const ObjectPtr& object) {
             // Without IsCyclic the animation stops on the last of the three frames and switches
             // itself off, however many steps were left over.
             auto* animation = Find<Kavo::Components::ChildAnimation>(object, "Animation");
             ASSERT_NE(nullptr, animation);
             int finishes = 0;
             // Set after loading and before the first step, so the single expected call can't be
             // missed; the counter would also show one call for each surplus step.
             animation->OnFinish = [&] { ++finishes; };
             Step();
             EXPECT_EQ(2, animation->GetIndex());
             EXPECT_FALSE(animation->enabled.Get());
             EXPECT_EQ(1, finishes);
         }},
        {"object grid of a million rows",
         "<Model TYPE=\"Kavo::ObjectGrid\" ColumnsCount=\"1000\" RowsCount=\"1000000\"/>",
         "is more than 65536 cells",
         [](const ObjectPtr& object) {
             // 1000 by 1000000 are 10^9 cells against a limit of 65536. Both counts end at 1, so
             // the column count isn't kept either, although 1000 columns alone would fit.
             auto grid = boost::dynamic_pointer_cast<Kavo::ObjectGrid>(object);
             ASSERT_NE(nullptr, grid);
             EXPECT_EQ(1u, grid->GetColumnsCount());
             EXPECT_EQ(1u, grid->GetRowsCount());
         }},
        {"a text of a million characters",
         "<Model TYPE=\"Kavo::Text\" Font=\"fonts/fixture\" Text=\"" + std::string(1000000, 'a') + "\"/>",
         "key \"Text\" has 1000000 characters; only the first 16384 are kept",
         [&](const ObjectPtr& object) { expectCharacters(object, maxCharacters, maxCharacters); }},
        {"a text outlined with 2^31 - 1 spaces",
         "<Model TYPE=\"Kavo::Text\" Font=\"fonts/fixture\" Text=\"a\" RowsOutlined=\"1\" "
         "SpacesForOutlining=\"2147483647\"/>",
         "a layout builds at most 16384 characters",
         [&](const ObjectPtr& object) { expectCharacters(object, 1, maxCharacters); }},
        {"video decoding 2^31 - 1 frames ahead",
         "<Model TYPE=\"Kavo::Object\">" +
             Components("<Data NAME=\"Video\" Type=\"Kavo::Components::Video\" Path=\"Missing.ogv\" "
                        "PrecachedFramesCountOverride=\"2147483647\"/>") +
             "</Model>",
         "key \"PrecachedFramesCountOverride\"",
         nullptr},
    };
    // Numbers the models, so that each case has a path of its own and can't be given a model that
    // was loaded for another case.
    int index = 0;
    for (const Case& c : cases)
    {
        // Names the case in failures raised inside the checks too. A failed ASSERT in a check ends
        // only that check and the loop goes on, while the one on the loaded object ends the whole
        // test.
        SCOPED_TRACE(c.name);
        const std::string path = "Hostile/Model" + std::to_string(index++);
        WriteModel(path, c.xml);
        const ObjectPtr object = Load(path);
        ASSERT_NE(nullptr, object);
        if (c.check)
            c.check(object);
        // Looked up after the check, so that rows written while a check steps the game count as
        // well.
        ExpectLogged(c.logged, c.name);
        ExpectEngineGoesOn(c.name);
        // Taking the object out of the scene is part of the case: the second frame shows that no
        // list or grid still depends on it.
        object->Detach();
        ExpectEngineGoesOn(c.name);
    }
}

// The board and the grid are built once and shared by all the scripts, which reach them as
// globals. A case therefore also tests that the calls before it left these objects usable.
TEST_F(HostileContentTest, HostileScriptsAreRefusedAndTheEngineGoesOn)
{
    WriteModel("Hostile/Level", BoardModel("", Cell("0", "0")));
    WriteModel("Hostile/Text", "<Model TYPE=\"Kavo::Text\" Font=\"fonts/fixture\"/>");
    const ObjectPtr level = Load("Hostile/Level");
    ASSERT_NE(nullptr, level);
    // States on every cell, so that a path search asks the script for their cost.
    WriteModel("Hostile/Cover",
               "<Model TYPE=\"Kavo::Object\">" +
                   Components("<Data NAME=\"Transform\" Type=\"Kavo::Components::Transform\" X=\"15\" Y=\"15\"/>"
                              "<Data NAME=\"Element\" Type=\"Kavo::Components::SpatialGridElement\" SizeI=\"3\" "
                              "SizeJ=\"3\"><Array NAME=\"CellsStates\"><Value>aaa</Value><Value>aaa</Value>"
                              "<Value>aaa</Value></Array></Data>") +
                   "</Model>");
    // Cells of 10 units put the middle cell (1, 1) around (15, 15), where the cover stands; with
    // its 3 by 3 size it lies over all nine cells.
    WriteModel("Hostile/Grid", "<Model TYPE=\"Kavo::Object\">" +
                                   Components("<Data NAME=\"Grid\" Type=\"Kavo::Components::SpatialGrid\" SizeI=\"3\" "
                                              "SizeJ=\"3\" CellOffsetI_X=\"0\" CellOffsetI_Y=\"10\" "
                                              "CellOffsetJ_X=\"10\" CellOffsetJ_Y=\"0\"/>"
                                              "<Data NAME=\"Transform\" Type=\"Kavo::Components::Transform\"/>") +
                                   "<Array NAME=\"Children\"><Value>Hostile/Cover</Value></Array></Model>");
    const ObjectPtr gridObject = Load("Hostile/Grid");
    ASSERT_NE(nullptr, gridObject);
    lua.Set("test_root", game.GetRootObject());
    lua.Set("test_board", level);
    lua.Set("test_grid", Find<SpatialGrid>(gridObject, "Grid"));
    // Made directly, without a model, and never attached: the script only changes its row count.
    lua.Set("test_object_grid", Kavo::CreateObject<Kavo::ObjectGrid>());
    // The chunk is empty; the call is there for its list of names, so that "result", which each
    // case assigns, is handled with the fixture's other Lua globals.
    lua.Run("", {"result"});

    struct Case
    {
        const char* name;
        const char* script; // sets "result" to what the engine answered
        // Compared with tostring(result), so numbers and booleans are written the way Lua prints
        // them.
        const char* result;
        // An empty string means that no row is looked for.
        const char* logged;
    };
    // In the chain case the scene root is level 1, so 999 objects fit below it; the refused link
    // has no parent, which ends the loop. "false 3" is a failed search followed by a good one
    // through three diagonal cells on the same grid. Adding cell indexes wraps (2147483647 + 1
    // gives -2147483648), whereas the match-3 difference is held at 2147483647: wrapped, it would
    // be 1 or -1 and make the two cells look like neighbours.
    const Case cases[] = {
        {"board coordinates of a far point", "local c = test_board:GetCoordByPos(Vector(1e30, 1e30)) "
                                             "result = c.i .. ',' .. c.j",
         "-1,-1", ""},
        {"board coordinates of no number", "local c = test_board:GetCoordByPos(Vector(0/0, 0/0)) "
                                           "result = c.i .. ',' .. c.j",
         "-1,-1", ""},
        {"a chain of 20,000 objects",
         "local top = CreateObject() top:AttachTo(test_root) local at, attached = top, 1 "
         "for n = 1, 20000 do local link = CreateObject() link:AttachTo(at) "
         "if not link:GetParent() then break end at = link attached = attached + 1 end "
         "result = tostring(attached) top:Detach()",
         "999", "would make a tree deeper than 1000 levels"},
        {"a path cost beyond the limit",
         "local I = Kavo.Components.SpatialGrid.CellIndex "
         "local ok, message = pcall(function() return test_grid:GetPath(I(0, 0), I(2, 2), "
         "function(state) return 1e30 end) end) "
         "result = tostring(ok) .. ' ' .. tostring(string.find(tostring(message), 'GetPath') ~= nil)",
         "false true", "the cost of a state"},
        {"a path cost that is no number",
         "local I = Kavo.Components.SpatialGrid.CellIndex "
         "local ok = pcall(function() return test_grid:GetPath(I(0, 0), I(2, 2), function(state) return 0/0 end) end) "
         "local path = test_grid:GetPath(I(0, 0), I(2, 2), function(state) return 1 end) "
         "result = tostring(ok) .. ' ' .. path:size()",
         "false 3", ""},
        {"cell indexes at the ends of the int range",
         "local I = Kavo.Components.SpatialGrid.CellIndex "
         "local sum = I(2147483647, -2147483648) + I(1, -1) "
         "local far = test_grid:GetNeighboursCellIndexes(I(2147483647, 2147483647)) "
         "result = sum.i .. ',' .. sum.j .. ',' .. far:size()",
         "-2147483648,2147483647,0", ""},
        {"match-3 coordinates at the ends of the int range",
         "local B = Kavo.Match3.Board "
         "local pair = B.CellCoordsPair(B.CellCoord(2147483647, 0), B.CellCoord(-2147483648, 0)) "
         "result = pair:GetDI() .. ',' .. tostring(pair:IsNeighbours())",
         "2147483647,false", ""},
        {"an object grid of a billion rows", "test_object_grid:SetRowsCount(1000000000) "
                                             "result = tostring(test_object_grid:GetRowsCount())",
         "1", "would be more than 65536 cells"},
        {"integers beyond the int range", "local ok = pcall(function() Kavo.Model():SetIntArray('Numbers', {1e30}) end) "
                                          "result = tostring(ok)",
         "false", ""},
        {"a text of a million characters",
         "local text = CreateText('Hostile/Text') text:SetText(string.rep('a', 1000000)) "
         "result = text:GetCharacterCount() .. ',' .. #text:GetText()",
         "16384,16384", "the text of a call of SetText has 1000000 characters"},
        {"a text outlined with 2^31 - 1 spaces",
         "local text = CreateText('Hostile/Text') text:SetText('a') text:SetOutlining(1, 2147483647) "
         "result = tostring(text:GetCharacterCount())",
         "16384", "a layout builds at most 16384 characters"},
        {"a debug colour of no number", "test_grid:DebugRender(-1e300) test_grid:DebugRender(0/0) result = 'drawn'",
         "drawn", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // "result" is cleared first, so a script that stops before assigning it yields "nil" and
        // can't pass on the previous case's answer.
        RunObjectLua(std::string("result = nil ") + c.script);
        EXPECT_EQ(c.result, Eval<std::string>("tostring(result)"));
        ExpectLogged(c.logged, c.name);
        ExpectEngineGoesOn(c.name);
    }
    // Both stayed in the scene until here, so the frame after each case also ran over the board
    // and the grid that the script had just used.
    level->Detach();
    gridObject->Detach();
}

// The deepest tree allowed is walked by every pass and released without exhausting the stack; one
// level more is refused.
TEST_F(HostileContentTest, ATreeAtTheDepthLimitIsWalkedAndReleasedAndADeeperOneIsRefused)
{
    // The scene root is the first level.
    game.GetRootObject()->AddComponent<Kavo::Components::Input>("Input");
    // The second level, right below the scene root; this is why the loop starts at 3. Each level
    // gets an Input component, so that delivering an event has something to visit all the way
    // down.
    ObjectPtr top = MakeObject("Chain", game.GetRootObject());
    top->AddComponent<Kavo::Components::Input>("Input");
    ObjectPtr at = top;
    // Weak pointers, so that the list can show the release at the end without keeping any link
    // alive itself.
    std::vector<Kavo::ObjectWeakPtr> chain{top};
    // Adds levels 3 to 1000, which is 998 links. With "top" the list then holds 999 objects, and
    // the last of them stands at the limit.
    for (int depth = 3; depth <= Kavo::Object::MaxTreeDepth; ++depth)
    {
        ObjectPtr next = MakeObject("Link");
        ASSERT_TRUE(next->AttachTo(at)) << "at depth " << depth;
        // Every link is moved relative to its parent, so the position of the deepest one depends
        // on the chain above it.
        next->AddComponent<Kavo::Components::Transform>("Transform")->SetPosition(Kavo::Vector(1, 1));
        next->AddComponent<Kavo::Components::Input>("Input");
        chain.push_back(next);
        at = next;
    }
    // The probe sits on the last link alone: its tick can only come from an update that went
    // through the full depth.
    TickProbe* deepest = at->AddComponent<TickProbe>("Ticks");
    EXPECT_EQ(Kavo::Object::MaxTreeDepth, at->GetDepth());

    // One object below level 1000 would be level 1001. The attempt must fail and leave the object
    // unattached, as it is used again below.
    ObjectPtr deeper = MakeObject("TooDeep");
    EXPECT_FALSE(deeper->AttachTo(at));
    EXPECT_TRUE(log.Contains("deeper than 1000 levels"));
    ObjectPtr twoLevels = MakeObject("Pair");
    MakeObject("Below", twoLevels);
    // The second to last entry is level 999. The pair would take levels 1000 and 1001 and is
    // refused, while the single object on the next line takes level 1000 under the same parent.
    EXPECT_FALSE(twoLevels->AttachTo(chain[chain.size() - 2].lock())) << "a subtree counts with its height";
    EXPECT_TRUE(deeper->AttachTo(chain[chain.size() - 2].lock()));

    Step();
    EXPECT_EQ(1, deepest->ticks);
    game.Render();
    game.GetSceneHitTestList();
    game.DeliverInputEvent(Kavo::InputEvent(Kavo::InputEventType::MouseMove, 0, Kavo::MouseButton::None,
                                            Kavo::Vector(1, 1), 0));
    // Asks for the global position at the full depth; only a result other than the zero vector is
    // required, not the exact sum.
    EXPECT_NE(Kavo::Vector(), at->GetTransform()->GetGlobalPosition());

    // These references would each keep a link or a child alive. They go first, so that "top" is
    // the last owner of the chain. The plain pointer "deepest" must not be used from here on.
    at.reset();
    deeper.reset();
    top->Detach();
    // Drops the last reference, so the whole chain is released from its top in one go, which is
    // the moment that could use up the stack.
    top.reset();
    for (const Kavo::ObjectWeakPtr& link : chain)
        EXPECT_TRUE(link.expired());
    ExpectEngineGoesOn("after the release");
}

// The path on the fake server under which the web package is published and from which it is
// mounted.
const char* const Collection = "/db/content";

// Every place where a model's value picks code to run (a function, a class, a script file), each
// with a model from a web package beside the same model from a local folder: the local one keeps
// reaching what the game's scripts defined; the web one names nothing unless the scripts listed the
// name in WebContentMayName, and never a script file. "Progress.Clear" and "Leave" stand for the
// game's own functions that content must not reach; each call, as a function or as a class maker,
// counts in "made". The local scripts count their runs in "file_runs".
class WebModelNamesTest : public HostileContentTest
{
protected:
    WebModelNamesTest()
    {
        // Both functions return an empty table, so they can serve as a plain callback and as a
        // class maker alike. The list also names the table of permitted names, which this chunk
        // leaves unset; the test assigns it later.
        lua.Run("made = 0 file_runs = 0\n"
                "Progress = { Clear = function() made = made + 1 return {} end }\n"
                "function Leave() made = made + 1 return {} end",
                {"made", "file_runs", "Progress", "Leave", Kavo::WebContentNamesTable});
    }

    // The same model text under Local/ in the folder and under Web/ on the server ("$SIDE" in it
    // becomes the side); the local scripts the models may name (Scripts/<Side>.lua,
    // <Side>/Leave.lua) count their runs.
    void Publish(const std::vector<std::pair<std::string, std::string>>& published)
    {
        // The package's index, which names itself and each web model. The local models are not on
        // it, since they are reached through the folder.
        std::string index = "<List><F>List.xml</F>";
        for (const auto& model : published)
        {
            for (const std::string side : {"Local", "Web"})
            {
                // A fresh copy for each side, as the placeholder is replaced in place.
                std::string text = model.second;
                // Searches from the start after each replacement. It ends because neither "Local"
                // nor "Web" contains the placeholder, whose length is the 5 passed to replace.
                for (std::string::size_type at; (at = text.find("$SIDE")) != std::string::npos;)
                    text.replace(at, 5, side);
                if (side == "Local")
                    WriteModel("Local/" + model.first, text);
                else
                    server.PutResource(std::string(Collection) + "/Web/" + model.first + ".xml", text);
            }
            index += "<F>Web/" + model.first + ".xml</F>";
        }
        server.PutResource(std::string(Collection) + "/List.xml", index + "</List>");
        // The scripts for the web side are written too, as local files. When a web model's script
        // doesn't run, the cause is then the refusal and not a file that isn't there.
        for (const char* script : {"Scripts/Local.lua", "Scripts/Web.lua", "Local/Leave.lua", "Web/Leave.lua"})
            folder.WriteFile(script, "file_runs = file_runs + 1");
        // Mounted last, when the index and all the models are on the server.
        ASSERT_TRUE(storage.Mount(server.Url(Collection), true));
    }

    // Error rows from the first'th row on that hold the fragment.
    std::size_t ErrorRowsWith(const std::string& fragment, std::size_t first = 0) const
    {
        const std::vector<LogCapture::Row> rows = log.Rows();
        std::size_t count = 0;
        // Starting at a given row lets a caller count only what its own step wrote; a start beyond
        // the end counts nothing.
        for (std::size_t index = first; index < rows.size(); ++index)
            count += rows[index].label == Kavo::Log::ErrorLabel && rows[index].message.find(fragment) != std::string::npos;
        return count;
    }

    // Only for failure messages: shows the latest row, or an empty text when nothing was logged.
    std::string LastRow() const { return log.Rows().empty() ? std::string() : log.Rows().back().message; }

    FakeRestServer server;
};

// Shared by two tests; the function is named by its path through the global table,
// "Progress.Clear".
const char* const BonusModel = "<Model TYPE=\"Kavo::Object\" MovementCondition=\"1\" OnUserSlide=\"Progress.Clear\"/>";

// With no attributes the component has neither a path nor a class name and falls back on its
// defaults, which is a case of its own below.
std::string ScriptModel(const std::string& attributes)
{
    return "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\"><Data NAME=\"Script\" "
           "Type=\"Kavo::Components::Script\" " + attributes + "/></Data></Model>";
}

// Creating the object is enough to make the script component look up its class, so the result is
// dropped at once and never joins the scene.
void LoadObject(const std::string& path) { Kavo::CreateObject(path); }

// The named function belongs to the end of a slide, so the slide is finished by hand after
// loading. The template argument asks for a bonus chip although the model's TYPE is a plain
// object.
void SlideBonusChip(const std::string& path)
{
    auto chip = Kavo::CreateObject<Kavo::Match3::BonusChip>(path);
    chip->OnUserSlideFinish(2, 3, 2, 4);
}

struct Place
{
    const char* what;
    const char* model; // under Local/ and Web/
    // Brings the named code into play for a given path; the same function is used for the local
    // and the web model, so the path is the only difference.
    std::function<void(const std::string& path)> use;
    // What the local model does: calls of the named function or class, runs of a script file.
    int made;
    int fileRuns;
    // The values the web model names, each one error row ("<key> \"<value>\"").
    std::vector<std::string> refused;
    // Of those, the ones that stay refused when the scripts list the names for web content.
    std::vector<std::string> refusedWhenListed;
};

// Each place is tried with its local model as a control and then with its web twin, comparing the
// calls made, the script files run and the error rows.
TEST_F(WebModelNamesTest, AWebModelNamesOnlyListedFunctionsAndClassesAndNoScriptFile)
{
    Publish({
        {"Named", ScriptModel("ClassName=\"Progress.Clear\"")},
        {"Leave", ScriptModel("")},
        {"Pathed", ScriptModel("Path=\"Scripts/$SIDE.lua\" ClassName=\"Leave\"")},
        {"Bonus", BonusModel},
    });
    // The "Leave" model sets no attribute, so the component derives both names itself. Unlisted,
    // that gives two error rows, for the path and for the class. Listed, the class is allowed and
    // called once, and only the row for the path remains.
    const Place places[] = {
        {"a script component's ClassName", "Named", LoadObject, 1, 0, {"ClassName \"Progress.Clear\""}, {}},
        {"a script component's defaults: the model's name as class, its .lua file as path", "Leave", LoadObject, 1, 1,
         {"Path \"Web/Leave.lua\"", "ClassName \"Leave\""}, {"Path \"Web/Leave.lua\""}},
        {"a script component's Path", "Pathed", LoadObject, 1, 1, {"Path \"Scripts/Web.lua\"", "ClassName \"Leave\""},
         {"Path \"Scripts/Web.lua\""}},
        {"a bonus chip's OnUserSlide", "Bonus", SlideBonusChip, 1, 0, {"OnUserSlide \"Progress.Clear\""}, {}},
    };
    // The unlisted pass has to come first, because the table set in the second pass stays in
    // force. The local models run in the first pass only.
    for (bool listed : {false, true})
    {
        if (listed)
            RunObjectLua(std::string(Kavo::WebContentNamesTable) + " = { ['Progress.Clear'] = true, Leave = true }");
        for (const Place& place : places)
        {
            SCOPED_TRACE(std::string(place.what) + (listed ? ", names listed" : ""));
            if (!listed)
            {
                RunObjectLua("made = 0 file_runs = 0");
                const std::size_t errorsBefore = log.ErrorCount();
                place.use(std::string("Local/") + place.model);
                EXPECT_EQ(place.made, Eval<int>("made"));
                EXPECT_EQ(place.fileRuns, Eval<int>("file_runs"));
                EXPECT_EQ(errorsBefore, log.ErrorCount()) << LastRow();
            }
            // Cleared again, so that the calls of the local model aren't counted for the web one.
            RunObjectLua("made = 0 file_runs = 0");
            const std::size_t errorsBefore = log.ErrorCount();
            // Limits the search below to rows of this run. The path "Web/Leave.lua" is refused in
            // both passes, so a search of the whole log would find its row twice in the second.
            const std::size_t rowsBefore = log.Rows().size();
            place.use(std::string("Web/") + place.model);
            const std::vector<std::string>& refused = listed ? place.refusedWhenListed : place.refused;
            // Once listed, a web model must cause exactly as many calls as its local twin; before
            // that, none.
            EXPECT_EQ(listed ? place.made : 0, Eval<int>("made"));
            EXPECT_EQ(0, Eval<int>("file_runs")) << "a web model runs no script file";
            // The exact total also catches an error row that the list of refused values doesn't
            // foresee.
            EXPECT_EQ(errorsBefore + refused.size(), log.ErrorCount()) << LastRow();
            for (const std::string& value : refused)
                EXPECT_EQ(1u, ErrorRowsWith("\"Web/" + std::string(place.model) + "\": " + value, rowsBefore)) << value;
        }
    }
}

// A model that inherits from a web model (PARENT) is web content too: the name may come from there.
TEST_F(WebModelNamesTest, AModelInheritingFromAWebModelIsWebContent)
{
    // Both heirs are local files and differ only in their parent, so a different outcome can only
    // come from where the inherited value was written.
    Publish({{"Bonus", BonusModel}});
    WriteModel("Heir", "<Model PARENT=\"Web/Bonus\" TYPE=\"Kavo::Object\"/>");
    WriteModel("LocalHeir", "<Model PARENT=\"Local/Bonus\" TYPE=\"Kavo::Object\"/>");
    SlideBonusChip("Heir");
    EXPECT_EQ(0, Eval<int>("made"));
    EXPECT_EQ(1u, ErrorRowsWith("OnUserSlide \"Progress.Clear\" is named by a model from a web package"));
    // The counter isn't reset in between: it stood at 0 after the first heir, so the 1 expected
    // below comes from this call alone.
    SlideBonusChip("LocalHeir");
    EXPECT_EQ(1, Eval<int>("made"));
}

// The engine's own Lua code is loaded under the engine's chunk name, so no name from content
// reaches it, even from a local model.
TEST_F(WebModelNamesTest, TheEnginesOwnLuaFunctionsAreNeverReachedByName)
{
    // "load", "loadfile" and "dofile" are Lua's own ways to turn text or a file into running code,
    // so content that could name them could run anything.
    for (const char* name : {"vector_PObject", "load", "loadfile", "dofile"})
    {
        SCOPED_TRACE(name);
        // A filled "problem" is how a lookup reports that it gives out nothing. Functions and
        // classes are looked up separately, so each name is tried both ways.
        EXPECT_NE("", Kavo::FindGlobalFunction(name, Kavo::NameSource::LocalContent).problem);
        EXPECT_NE("", Kavo::FindScriptClass(name, Kavo::NameSource::LocalContent).problem);
    }
}

} // namespace
