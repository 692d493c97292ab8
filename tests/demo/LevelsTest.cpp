/*
 * Plays the demo's match-three levels through their own data and Lua scripts and judges them by
 * the rows they log and by Lua expressions. The fixture mounts the demo folder, installs global
 * services, loads the scripts and takes the services back afterwards. A test starts a level, steps
 * the game until a grid row appears, computes a swap from its letters, turns cells into screen
 * points through the cells row and sends mouse events; the next grid row shows the outcome. The
 * fixture seeds the random state, so the boards repeat from run to run.
 */
#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/application/InputEvent.h"
#include "Kavo/application/MathHelpers.h"
#include "Kavo/application/Options.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/Components/Input.h"
#include "Kavo/object/Components/Update/Audio.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"
#include "tests/object/ObjectTestSupport.h"
#include "tests/render/TextureTestSupport.h"
#include "platform/audiere/AudiereTesting.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OptionsRecord.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace KavoTest
{
namespace
{

// One sixteenth is exact in binary, so repeated steps add up without rounding: the eight steps
// used to wait for a dialog make exactly 0.5.
const float Step = 0.0625f;

// Upper case letters are plain chips and lower case ones bonus chips. The other marks of a grid
// row, such as '.', '#' and '@', are not chips and can't be swapped or join a line.
bool IsChip(char c)
{
    return std::string("RGBYPOrgbypo").find(c) != std::string::npos;
}

// The longest line of one colour through (i, j): along its row or its column.
int RunAt(const std::vector<std::string>& g, int i, int j)
{
    // The bounds are checked before the cell is read. Comparing in upper case lets a bonus chip
    // extend a line of its colour, so "RrR" counts as three.
    const auto same = [&](int a, int b) {
        return a >= 0 && b >= 0 && a < int(g.size()) && b < int(g[a].size()) && IsChip(g[a][b]) &&
               std::toupper(g[a][b]) == std::toupper(g[i][j]);
    };
    // A cell that holds no chip ends up with 1, since no neighbour can both be a chip and equal
    // it.
    int longest = 0;
    for (const auto& d : {std::make_pair(0, 1), std::make_pair(1, 0)})
    {
        // Starts at 1 for the cell itself, then counts outwards both ways until the colour
        // changes. In "GRRRB" the middle R gets one more on each side, which makes 3.
        int length = 1;
        for (int k = 1; same(i + k * d.first, j + k * d.second); ++k)
            ++length;
        for (int k = 1; same(i - k * d.first, j - k * d.second); ++k)
            ++length;
        longest = std::max(longest, length);
    }
    return longest;
}

// The swap of two neighbouring chips that makes the longest line (the lowest on the board of the
// longest, where the goals lie); false when no swap makes a line of three.
bool FindSwap(std::vector<std::string> g, int& i1, int& j1, int& i2, int& j2)
{
    // One below the shortest line that counts, so the final test can tell whether a swap was
    // found.
    int best = 2;
    for (int i = 0; i < int(g.size()); ++i)
        for (int j = 0; j < int(g[i].size()); ++j)
            for (const auto& d : {std::make_pair(0, 1), std::make_pair(1, 0)})
            {
                // Only the right and the lower neighbour are tried; the pairs to the left and
                // above were already met from the other cell.
                const int i2c = i + d.first;
                const int j2c = j + d.second;
                if (i2c >= int(g.size()) || j2c >= int(g[i2c].size()) || !IsChip(g[i][j]) || !IsChip(g[i2c][j2c]))
                    continue;
                // Works on the by-value copy of the grid and swaps back right after measuring, so
                // the next candidate starts from the unchanged board.
                std::swap(g[i][j], g[i2c][j2c]);
                // Either of the two moved chips may be the one that completes a line.
                const int run = std::max(RunAt(g, i, j), RunAt(g, i2c, j2c));
                std::swap(g[i][j], g[i2c][j2c]);
                // An equal run replaces the earlier one, and rows are scanned from the top, so the
                // lowest of the longest wins. The first candidate has to reach 3.
                if (run >= std::max(best, 3))
                {
                    best = run;
                    i1 = i, j1 = j, i2 = i2c, j2 = j2c;
                }
            }
    // On false the four output indices keep the values the caller gave them.
    return best >= 3;
}

// The demo's folder, as the storage mounts it.
boost::filesystem::path DemoFolder()
{
    return boost::filesystem::path(KAVO_TEST_DATA) / ".." / ".." / "demo";
}

// The model paths of the demo's models that hold a sound.
std::vector<std::string> SoundModels()
{
    namespace fs = boost::filesystem;
    std::vector<std::string> paths;
    for (fs::recursive_directory_iterator entry(DemoFolder()), end; entry != end; ++entry)
    {
        if (entry->path().extension() != ".xml")
            continue;
        // Searches the raw text instead of parsing the model, so the component's name anywhere in
        // the file is enough.
        std::ifstream in(entry->path().string());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("Kavo::Components::Audio") != std::string::npos)
            paths.push_back(fs::relative(entry->path(), DemoFolder()).replace_extension().generic_string());
    }
    // Directory iteration has no fixed order; sorting keeps the order of the checks and their
    // messages stable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Appends to the list, depth first, and so can gather several trees. The raw pointers are good
// only while the objects that own the components live.
void CollectSounds(Kavo::Object& object, std::vector<Kavo::Components::Audio*>& sounds)
{
    for (const Kavo::Object::ComponentPtr& component : object.WalkComponents(Kavo::Components::ComponentKind::Audio))
        if (auto* audio = dynamic_cast<Kavo::Components::Audio*>(component.get()))
            sounds.push_back(audio);
    for (const Kavo::ObjectPtr& child : object.WalkChildren())
        CollectSounds(*child, sounds);
}

// Sounds play on a loopback device, with the options of a player who turned the volumes of the
// Options screen (music, sounds) down to 0; the default group, which no screen sets, stays at 1.
class PlayerMutedSounds
{
public:
    explicit PlayerMutedSounds(Kavo::Storage& storage) : manager(&storage)
    {
        for (const char* group : PlayerGroups)
            options.SetAudioVolume(group, 0);
        // The global services receive plain pointers to members of this object. The destructor
        // clears them, and copying is disabled because a copy's destructor would clear them too.
        Kavo::Components::GetAudioServices() = {&manager, &options};
    }
    ~PlayerMutedSounds() { Kavo::Components::GetAudioServices() = {}; }
    PlayerMutedSounds(const PlayerMutedSounds&) = delete;
    PlayerMutedSounds& operator=(const PlayerMutedSounds&) = delete;

    static bool IsPlayerGroup(const std::string& group)
    {
        return std::find(std::begin(PlayerGroups), std::end(PlayerGroups), group) != std::end(PlayerGroups);
    }
    // The loudest sample of the next stretch of the mix.
    float Peak()
    {
        float peak = 0;
        // Renders a twentieth of the sample rate. Absolute values are compared, so a swing below
        // zero counts as sound too.
        for (float sample : audiere::testing::Render(manager.GetDevice(), audiere::testing::LoopbackSampleRate / 20))
            peak = std::max(peak, std::fabs(sample));
        return peak;
    }

private:
    static constexpr const char* PlayerGroups[] = {"Music", "Sound"};
    // Declared ahead of the manager, so the loopback kind is in force before the manager is
    // constructed and until after it is destroyed.
    audiere::testing::ScopedDeviceKind kind{audiere::testing::DeviceKind::Loopback};
    Kavo::AudioManager manager;
    Kavo::Options options{CompleteOptionsRecord()};
};

// The demo's own data, scripts and textures, a test game whose scene root delivers input down the
// tree, the mouse the board reads, and the rows the levels write.
class LevelsTest : public TextureServicesFixture
{
protected:
    LevelsTest()
    {
        Kavo::DataServices& services = Kavo::GetDataServices();
        services.modelManager = &models;
        storage.Mount(DemoFolder(), true);
        // The factory and its registered types are in place before the scripts run and before a
        // test creates its first object.
        Kavo::SetObjectFactory(&factory);
        Kavo::RegisterObjectTypes(factory);
        Kavo::ScriptManager::GetInstance()->SetStorage(&storage);
        // The board reads the same field that the delivered events carry. The lambda holds this
        // fixture's address, so the destructor has to replace it.
        Kavo::Match3::Board::SetMousePositionSource([this] { return mouse; });
        Kavo::SetRandomState(2024);
        game.GetRootObject()->AddComponent<Kavo::Components::Input>();
        Kavo::ScriptManager::GetInstance()->RunFile("Common/Scripts/Helpers.lua");
        Kavo::ScriptManager::GetInstance()->RunFile("Levels/Levels.lua");
        luabind::globals(ObjectLua())["test_root"] = game.GetRootObject();
        // The two callbacks only record their calls. The "open" field stores how many finished
        // calls had come by then, so 0 means the result was told before its dialog closed.
        RunObjectLua("Levels.Mode = 'swap' finished_calls = {}\n"
                     "function test_finished(won, score, stars)\n"
                     "  finished_calls[#finished_calls + 1] = { won = won, score = score, stars = stars }\n"
                     "end\n"
                     "result_calls = {}\n"
                     "function test_result(won, score, stars)\n"
                     "  result_calls[#result_calls + 1] = { won = won, score = score, stars = stars, open = #finished_calls }\n"
                     "end");
    }

    ~LevelsTest() override
    {
        // Lua lets go first: the running level is dropped, the globals that name objects are
        // cleared and a collection frees what they held, while the factory, storage and models are
        // still installed.
        RunObjectLua("Levels.Abort() Levels.Mode = nil test_root = nil finished_calls = nil result_calls = nil "
                     "collectgarbage()");
        Kavo::Match3::Board::SetMousePositionSource(Kavo::Match3::Board::MousePositionSource());
        Kavo::ScriptManager::GetInstance()->SetStorage(nullptr);
        // The global pointer refers to a member of this fixture, as the model manager's does
        // below, so neither may stay set after it.
        Kavo::SetObjectFactory(nullptr);
        Kavo::GetDataServices().modelManager = nullptr;
    }

    void Start(int level)
    {
        // Passes both recording callbacks; the script decides when each is called.
        RunObjectLua("Levels.Start(" + std::to_string(level) + ", test_root, test_finished, test_result)");
    }

    // The text after the prefix of the last row that starts with it.
    std::string LastRow(const std::string& prefix) const
    {
        // Rows are scanned in order and each match overwrites the last, so the newest wins. The
        // result stays empty when no row matches.
        std::string found;
        for (const LogCapture::Row& row : log.Rows())
            if (row.message.compare(0, prefix.size(), prefix) == 0)
                found = row.message.substr(prefix.size());
        return found;
    }
    int CountRows(const std::string& prefix) const
    {
        int count = 0;
        // A comparison that holds adds 1.
        for (const LogCapture::Row& row : log.Rows())
            count += row.message.compare(0, prefix.size(), prefix) == 0;
        return count;
    }
    std::vector<std::string> ErrorRows() const
    {
        std::vector<std::string> errors;
        for (const LogCapture::Row& row : log.Rows())
            if (row.label == Kavo::Log::ErrorLabel)
                errors.push_back(row.message);
        return errors;
    }

    // Steps until a new "grid" row shows the board at rest.
    std::vector<std::string> WaitForGrid(int maxSteps = 400)
    {
        // Counted before stepping, so a grid row logged earlier doesn't end the wait. If maxSteps
        // pass without a new one, the result is the last earlier grid, or empty when there was
        // none.
        const int before = CountRows("Level: grid ");
        for (int n = 0; n < maxSteps && CountRows("Level: grid ") == before; ++n)
            game.Update(Step);
        std::vector<std::string> rows;
        std::stringstream text(LastRow("Level: grid "));
        // Rows are joined by '/', so "RGY/GBG" becomes two strings, with the top row of the board
        // first.
        for (std::string row; std::getline(text, row, '/');)
            rows.push_back(row);
        return rows;
    }

    void Deliver(Kavo::InputEventType::Type type, Kavo::MouseButton::Type button)
    {
        // The event carries the current mouse field, which is why callers set the position before
        // they deliver.
        game.DeliverInputEvent(Kavo::InputEvent(type, 0, button, mouse, 0));
    }
    void ClickAt(const Kavo::Vector& at)
    {
        // The position has to change first, as both the events and the board's mouse source read
        // it. No frame passes between move, press and release.
        mouse = at;
        Deliver(Kavo::InputEventType::MouseMove, Kavo::MouseButton::None);
        Deliver(Kavo::InputEventType::MouseDown, Kavo::MouseButton::Left);
        Deliver(Kavo::InputEventType::MouseUp, Kavo::MouseButton::Left);
    }

    void Swap(int i1, int j1, int i2, int j2)
    {
        // In "swap" mode the first click picks a chip and the second, on its neighbour, asks for
        // the exchange.
        ClickAt(CellCentre(i1, j1));
        ClickAt(CellCentre(i2, j2));
    }

    bool Finished(int level) const
    {
        // The trailing space closes the number, so that level 1 wouldn't also match a row for
        // level 10.
        const std::string n = std::to_string(level) + " ";
        return CountRows("Level: complete " + n) + CountRows("Level: failed " + n) > 0;
    }

    // Plays the best swap the grid rows show until the level ends; the grids seen, in order.
    std::vector<std::vector<std::string>> AutoPlay(int level, int maxSwaps)
    {
        // The list opens with the settled board before the first swap and grows by one per swap,
        // so its front and back are the start and the end of the play.
        std::vector<std::vector<std::string>> grids{WaitForGrid()};
        for (int n = 0; n < maxSwaps && !Finished(level); ++n)
        {
            int i1 = 0, j1 = 0, i2 = 0, j2 = 0;
            // With no swap left to find, play stops even though the level hasn't ended.
            if (!FindSwap(grids.back(), i1, j1, i2, j2))
                break;
            Swap(i1, j1, i2, j2);
            grids.push_back(WaitForGrid());
        }
        return grids;
    }

    // Where the "cells" row says cell (i, j) is.
    Kavo::Vector CellCentre(int i, int j) const
    {
        std::stringstream cells(LastRow("Level: cells "));
        float x0 = 0, y0 = 0, dx = 0, dy = 0;
        // The row starts with the centre of cell (0, 0) and the spacing. For "728 280 128 128"
        // cell (1, 2) is at x = 728 + 2 * 128 = 984 and y = 280 + 128 = 408: j goes with x, i with
        // y.
        cells >> x0 >> y0 >> dx >> dy;
        return Kavo::Vector(x0 + j * dx, y0 + i * dy);
    }

    // Declared before the game, as the factory is, so both are destroyed after the game and its
    // objects.
    Kavo::ModelManager models;
    Kavo::ObjectFactory factory;
    TestGame game;
    LogCapture log;
    Kavo::Vector mouse;
};

TEST_F(LevelsTest, EveryLevelBuildsAndSettlesWithoutErrors)
{
    // Seeds under which the load used to leave runs beside the spawners.
    Kavo::SetRandomState(7);
    EXPECT_EQ(6, Eval<int>("Levels.Count"));
    // Level 1 has to come first: its exact grid is compared below and depends on the random state
    // set just above. The later levels draw on from wherever that leaves the state.
    for (int level = 1; level <= 6; ++level)
    {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_FALSE(Eval<std::string>("Levels.Describe(" + std::to_string(level) + ").Title").empty());
        // Taken before the start, so a match logged while the board loads or settles makes the
        // later comparison fail.
        const int matches = CountRows("Level: match ");
        Start(level);
        EXPECT_EQ(1, CountRows("Level: start " + std::to_string(level)));
        const std::vector<std::string> grid = WaitForGrid();
        EXPECT_EQ(matches, CountRows("Level: match ")) << "a run was ready when the board showed";
        ASSERT_FALSE(grid.empty());
        // The board's own fill, spawners included, as the seed gives it.
        if (level == 1)
            EXPECT_EQ((std::vector<std::string>{"RGYYRG", "GBGGRG", "YBGRBR", "BYBBYR", "BBGGBY", "YYBGYB"}),
                      grid);
        for (const std::string& row : grid)
        {
            EXPECT_EQ(grid[0].size(), row.size());
            EXPECT_EQ(std::string::npos, row.find_first_not_of("RGBYPOrgbypo.#@")) << row;
        }
        RunObjectLua("Levels.Abort()");
        // The child list may be null or empty; both mean that the aborted level left nothing under
        // the root.
        EXPECT_FALSE(game.GetRootObject()->GetChildren() && !game.GetRootObject()->GetChildren()->empty());
    }
    // Comparing whole lists, not their sizes, prints the unexpected error rows when this fails.
    EXPECT_EQ(std::vector<std::string>(), ErrorRows());
}

TEST_F(LevelsTest, GridRowsShowStonesChainsAndHoles)
{
    Start(4);
    std::vector<std::string> grid = WaitForGrid();
    ASSERT_EQ(8u, grid.size());
    EXPECT_EQ("########", grid[7]);
    RunObjectLua("Levels.Abort()");
    Start(5);
    grid = WaitForGrid();
    ASSERT_EQ(8u, grid.size());
    // Columns 1 and 5 are left out, so only these five cells of the bottom row are required to be
    // chained.
    for (int j : {0, 2, 3, 4, 6})
        EXPECT_EQ('@', grid[7][j]) << grid[7];
    RunObjectLua("Levels.Abort()");
    Start(2);
    grid = WaitForGrid();
    ASSERT_EQ(8u, grid.size());
    // Level 2 has holes in its top left and bottom right corners, and the first cell after the top
    // hole must hold a chip.
    EXPECT_EQ("..", grid[0].substr(0, 2));
    EXPECT_EQ('.', grid[7][7]);
    EXPECT_TRUE(IsChip(grid[0][2]));
}

TEST_F(LevelsTest, LevelOneIsWonBySwapsOfTheMouse)
{
    Start(1);
    EXPECT_EQ("728 280 128 128 6 6", LastRow("Level: cells "));
    std::vector<std::string> grid = WaitForGrid();
    int swaps = 0;
    // Level one grants 12 moves, so the loop can't ask for a swap the level has no move for.
    while (CountRows("Level: complete ") == 0 && swaps < 12)
    {
        int i1 = 0, j1 = 0, i2 = 0, j2 = 0;
        ASSERT_TRUE(FindSwap(grid, i1, j1, i2, j2)) << LastRow("Level: grid ");
        Swap(i1, j1, i2, j2);
        ++swaps;
        grid = WaitForGrid();
        ASSERT_FALSE(grid.empty());
    }
    // Holds for the best-swap player on the board that the fixture's seed gives; another seed or
    // fill order may need a different number.
    EXPECT_LE(swaps, 6);
    ASSERT_EQ(1, CountRows("Level: complete 1 "));
    // The score row ends with the moves left, so cutting from "moves" compares only that part:
    // after 5 swaps it reads "moves 7".
    EXPECT_EQ("moves " + std::to_string(12 - swaps), LastRow("Level: score ").substr(LastRow("Level: score ").find("moves")));
    // Each accepted swap makes at least one match, and chips that fall afterwards may add more.
    EXPECT_GE(CountRows("Level: match "), swaps);
    // The dialog waits a moment, then a click closes it and the level is gone.
    for (int n = 0; n < 8; ++n)
        game.Update(Step);
    ClickAt(Kavo::Vector(800, 600));
    // The second click finds no dialog and must not report the end again; the count below stays 1.
    ClickAt(Kavo::Vector(800, 600));
    game.Update(Step);
    ASSERT_EQ(1, Eval<int>("#finished_calls"));
    EXPECT_TRUE(Eval<bool>("finished_calls[1].won"));
    EXPECT_GE(Eval<int>("finished_calls[1].score"), 240);
    EXPECT_GE(Eval<int>("finished_calls[1].stars"), 1);
    EXPECT_FALSE(game.GetRootObject()->GetChildren() && !game.GetRootObject()->GetChildren()->empty());
    EXPECT_EQ(std::vector<std::string>(), ErrorRows());
}

TEST_F(LevelsTest, ALevelFailsWhenTheMovesRunOut)
{
    // The settings table is shared by later starts, so the real number of moves is saved here and
    // put back once the level has started with its single move.
    RunObjectLua("saved_moves = Levels.Settings[2].Moves Levels.Settings[2].Moves = 1");
    Start(2);
    RunObjectLua("Levels.Settings[2].Moves = saved_moves");
    std::vector<std::string> grid = WaitForGrid();
    int i1 = 0, j1 = 0, i2 = 0, j2 = 0;
    ASSERT_TRUE(FindSwap(grid, i1, j1, i2, j2));
    Swap(i1, j1, i2, j2);
    WaitForGrid();
    // The last word of the score row is the number of moves left.
    EXPECT_EQ("0", LastRow("Level: score ").substr(LastRow("Level: score ").rfind(' ') + 1));
    ASSERT_EQ(1, CountRows("Level: failed 2 "));
    // Enter closes the dialog too, once it has waited its moment.
    const Kavo::InputEvent enter(Kavo::InputEventType::KeyDown, Kavo::KeyCode::Enter, L'\0');
    // Sent at once, while the dialog still refuses input, so no finished call may follow yet.
    game.DeliverInputEvent(enter);
    EXPECT_EQ(0, Eval<int>("#finished_calls"));
    for (int n = 0; n < 8; ++n)
        game.Update(Step);
    // The first press now closes the dialog; the second must not lead to another finished call.
    game.DeliverInputEvent(enter);
    game.DeliverInputEvent(enter);
    ASSERT_EQ(1, Eval<int>("#finished_calls"));
    EXPECT_FALSE(Eval<bool>("finished_calls[1].won"));
    EXPECT_EQ(0, Eval<int>("finished_calls[1].stars"));
    EXPECT_EQ(std::vector<std::string>(), ErrorRows());
}

// The result counts from the moment its dialog shows; Escape closes that dialog as a click does.
TEST_F(LevelsTest, AWinCountsWhenItsDialogShowsAndEscapeClosesTheDialog)
{
    Start(1);
    AutoPlay(1, 12);
    ASSERT_EQ(1, CountRows("Level: complete 1 "));
    // The result is told as soon as play ends, before anything closes the dialog.
    ASSERT_EQ(1, Eval<int>("#result_calls"));
    EXPECT_TRUE(Eval<bool>("result_calls[1].won"));
    EXPECT_GE(Eval<int>("result_calls[1].stars"), 1);
    EXPECT_EQ(0, Eval<int>("result_calls[1].open")) << "the win was told only after the dialog closed";
    // Asked before the dialog's waiting time is over. It answers that a result is open, yet the
    // finished call recorded below still comes just once.
    EXPECT_TRUE(Eval<bool>("Levels.CloseResult()")) << "the result dialog is not seen as open";
    for (int n = 0; n < 8; ++n)
        game.Update(Step);
    game.DeliverInputEvent(Kavo::InputEvent(Kavo::InputEventType::KeyDown, Kavo::KeyCode::Escape, L'\0'));
    game.DeliverInputEvent(Kavo::InputEvent(Kavo::InputEventType::KeyDown, Kavo::KeyCode::Escape, L'\0'));
    ASSERT_EQ(1, Eval<int>("#finished_calls"));
    EXPECT_TRUE(Eval<bool>("finished_calls[1].won"));
    // Closing the dialog doesn't tell the result a second time.
    EXPECT_EQ(1, Eval<int>("#result_calls"));
    EXPECT_FALSE(Eval<bool>("Levels.CloseResult()")) << "no level is running any more";
    EXPECT_EQ(std::vector<std::string>(), ErrorRows());
}

// A level that cannot start says why, for the shell to show; nothing of it stays behind.
TEST_F(LevelsTest, ALevelThatCannotStartGivesTheReason)
{
    // Makes level 3 raise an error while it starts, then removes the hook so that later starts are
    // normal. Level 99 covers the other path, a number without settings.
    RunObjectLua("Levels.Settings[3].Init = function() error('level three broke') end\n"
                 "started, reason = Levels.Start(3, test_root, test_finished)\n"
                 "Levels.Settings[3].Init = nil\n"
                 "missing_started, missing_reason = Levels.Start(99, test_root, test_finished)");
    EXPECT_FALSE(Eval<bool>("started"));
    // Searched for, not compared as a whole, because Lua's error puts the script position in front
    // of a string message.
    EXPECT_NE(std::string::npos, Eval<std::string>("reason").find("level three broke")) << Eval<std::string>("reason");
    EXPECT_FALSE(Eval<bool>("missing_started"));
    EXPECT_EQ("there is no level 99", Eval<std::string>("missing_reason"));
    EXPECT_FALSE(game.GetRootObject()->GetChildren() && !game.GetRootObject()->GetChildren()->empty());
    RunObjectLua("started, reason, missing_started, missing_reason = nil");
}

// The map lays out however many levels Levels.Count names: reading order, every marker on the
// screen between the title and the description below, none on another.
TEST_F(LevelsTest, TheMapPlacesAnyNumberOfLevelsInReadingOrderWithoutOverlaps)
{
    Kavo::ScriptManager::GetInstance()->RunFile("Scenes/Shell/Screens.lua");
    // MarkerPlace returns three values; packing them into a table lets each be read by an
    // expression of its own.
    RunObjectLua("function test_place(n, count) local x, y, s = Screens.MarkerPlace(n, count) return { x = x, y = y, s = s } end");
    EXPECT_EQ(450, Eval<int>("test_place(1, 6).x"));
    EXPECT_EQ(380, Eval<int>("test_place(1, 6).y"));
    // The same x as marker 1, so six levels are laid out three to a row.
    EXPECT_EQ(450, Eval<int>("test_place(4, 6).x")) << "the second row reads left to right";
    for (int count : {1, 6, 7, 9, 12, 13, 20, 30})
    {
        SCOPED_TRACE("levels " + std::to_string(count));
        // Negative start values let the first marker pass as the beginning of a new row.
        double lastX = -1, lastY = -1;
        for (int n = 1; n <= count; ++n)
        {
            const std::string place = "test_place(" + std::to_string(n) + ", " + std::to_string(count) + ")";
            const double x = Eval<double>(place + ".x"), y = Eval<double>(place + ".y"), scale = Eval<double>(place + ".s");
            EXPECT_GT(scale, 0.2);
            // A marker reaches 160 units, times its scale, to each side of its centre and has to
            // stay within the 1600 wide screen.
            EXPECT_GE(x - 160 * scale, 0.0);
            EXPECT_LE(x + 160 * scale, 1600.0);
            EXPECT_GE(y, 380.0);
            EXPECT_LE(y, 720.0);
            // Each marker either starts a lower row or stands to the right in the same one. Two
            // half widths take 320 * scale, so a distance of 340 * scale leaves a gap of 20 *
            // scale.
            EXPECT_TRUE(y > lastY || (y == lastY && x - lastX >= 340 * scale)) << n;
            // Rows need their own distance; the check on lastY skips the first marker, which has
            // no row above it.
            if (y > lastY && lastY >= 0)
                EXPECT_GE(y - lastY, 330 * scale) << n;
            lastX = x;
            lastY = y;
        }
    }
    RunObjectLua("test_place = nil");
}

// Bonus chips, stones, gold tiles and chains over whole levels played by the best swaps.
TEST_F(LevelsTest, GoalsAndBonusChipsPlayOut)
{
    // Counts the cells whose letter is in the given set.
    const auto count = [](const std::vector<std::string>& grid, const std::string& letters) {
        int n = 0;
        for (const std::string& row : grid)
            for (char c : row)
                n += letters.find(c) != std::string::npos;
        return n;
    };
    struct Case
    {
        int level;
        const char* remaining; // a Lua expression over the running level
    };
    bool sawBonus = false;
    for (const Case& c : {Case{3, "level.o:GetNBacks()"}, Case{4, "level.o:GetNStones()"}, Case{5, "level.chains"}})
    {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Start(c.level);
        // An immediately called function lets the expression use a local named level and still
        // yield a value, for example level.o:GetNStones().
        const std::string remaining = std::string("(function() local level = Levels.Running.level return ") +
                                      c.remaining + " end)()";
        // Read once the level is built, since the amount left to clear comes from its board.
        const int before = Eval<int>(remaining);
        const auto grids = AutoPlay(c.level, 40);
        // The level still answers after it has ended, because it stays the running one until its
        // dialog is closed or it is aborted.
        EXPECT_LT(Eval<int>(remaining), before);
        // One bonus chip on one of the three boards is enough; not each level has to produce one.
        for (const auto& grid : grids)
            sawBonus = sawBonus || count(grid, "rgbypo") > 0;
        // Stones may be cleared but never added, whatever falls onto the board.
        if (c.level == 4)
            EXPECT_LE(count(grids.back(), "#"), count(grids.front(), "#"));
        // Won or lost, the level has to end within the 40 swaps allowed to the player.
        EXPECT_TRUE(Finished(c.level));
        RunObjectLua("Levels.Abort()");
    }
    EXPECT_TRUE(sawBonus);
    EXPECT_EQ(std::vector<std::string>(), ErrorRows());
}

// Every level's HUD with the largest values it can show (the widest score it makes room for, all
// moves, the goal counts of the board as built): each text stays inside the panel and off the
// others, the title, the score and the moves each on one line, and the board with its frame stays
// right of the panel and on the screen.
TEST_F(LevelsTest, HudTextsAndBoardsKeepApartInEveryLevel)
{
    struct Box
    {
        std::string name;
        double left, top, right, bottom;
    };
    const auto overlap = [](const Box& a, const Box& b) {
        // Strict comparisons, so boxes that only share an edge don't count as overlapping.
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    const double panelLeft = Eval<double>("Levels.HudPanel.x");
    const double panelTop = Eval<double>("Levels.HudPanel.y");
    const double panelRight = panelLeft + Eval<double>("Levels.HudPanel.width");
    const double panelBottom = panelTop + Eval<double>("Levels.HudPanel.height");
    const double frame = 16; // the board's border reaches this far beyond its outer cells
    // The largest board the levels' README promises fits: 8 columns right of the panel.
    EXPECT_GE(Eval<double>("Levels.BoardArea.x"), panelRight);
    // Eight columns of 128 and the border on both sides take 8 * 128 + 2 * 16 = 1056.
    EXPECT_GE(Eval<double>("Levels.BoardArea.width"), 8 * 128 + 2 * frame);
    EXPECT_LE(Eval<double>("Levels.BoardArea.x + Levels.BoardArea.width"), 1600.0);
    for (int level = 1; level <= Eval<int>("Levels.Count"); ++level)
    {
        SCOPED_TRACE("level " + std::to_string(level));
        Start(level);
        // Writes the extreme values straight into the level and has it redraw its texts, so the
        // layout is measured without playing that far.
        RunObjectLua("local level = Levels.Running.level\n"
                     "level.score = level:LargestScore()\n"
                     "level.moves = level.Moves\n"
                     "level:RefreshScore() level:ShowGoalProgress()\n"
                     "test_panel = Levels.Running.root:GetChild('Panel'):GetTransform():GetPosition()");
        // The panel object is placed by its centre, while HudPanel gives the top left corner and
        // the size.
        EXPECT_DOUBLE_EQ((panelLeft + panelRight) / 2, Eval<double>("test_panel.x"));
        EXPECT_DOUBLE_EQ((panelTop + panelBottom) / 2, Eval<double>("test_panel.y"));
        std::vector<Box> boxes;
        for (const char* key : {"title", "goal", "score", "moves", "left"})
        {
            const std::string label = std::string("Levels.Running.level.hud.") + key;
            // A level may leave one of the five texts empty; an empty text takes no room, and the
            // later check still demands four boxes.
            if (Eval<std::string>(label + ":GetText()").empty())
                continue;
            RunObjectLua("test_at = " + label + ":GetTransform():GetPosition() test_size = " + label +
                         ":GetTextSize() test_scale = " + label + ":GetTransform():GetScale()");
            const double x = Eval<double>("test_at.x"), y = Eval<double>("test_at.y");
            // The text size is measured before scaling, so it is multiplied by the label's scale
            // to get the extent on the screen.
            const double width = Eval<double>("test_size.x * test_scale.x");
            const double height = Eval<double>("test_size.y * test_scale.y");
            // A height of zero would make the box pass the overlap checks without proving
            // anything.
            ASSERT_GT(height, 0.0) << key;
            if (std::string(key) == "title" || std::string(key) == "score" || std::string(key) == "moves")
                EXPECT_EQ(1, Eval<int>(label + ":GetRowsCount()"))
                    << key << " wraps: " << Eval<std::string>(label + ":GetText()");
            // The texts hang from their top edge, centred.
            boxes.push_back(Box{key, x - width / 2, y, x + width / 2, y + height});
        }
        ASSERT_GE(boxes.size(), 4u);
        for (std::size_t a = 0; a < boxes.size(); ++a)
        {
            const Box& box = boxes[a];
            EXPECT_TRUE(box.left >= panelLeft && box.right <= panelRight && box.top >= panelTop &&
                        box.bottom <= panelBottom)
                << box.name << " leaves the panel: " << box.left << " " << box.top << " " << box.right << " "
                << box.bottom;
            // Starts after a, so each pair is compared once and no box is compared with itself.
            for (std::size_t b = a + 1; b < boxes.size(); ++b)
                EXPECT_FALSE(overlap(box, boxes[b])) << box.name << " overlaps " << boxes[b].name;
        }
        std::stringstream cells(LastRow("Level: cells "));
        double x0 = 0, y0 = 0, dx = 0, dy = 0, columns = 0, rows = 0;
        cells >> x0 >> y0 >> dx >> dy >> columns >> rows;
        // The cells row gives the centre of the first cell, so half a cell and the border are
        // added outside. For "728 280 128 128 6 6" the left edge is 728 - 64 - 16 = 648 and the
        // right edge is 728 + 5.5 * 128 + 16 = 1448.
        const Box board{"board", x0 - dx / 2 - frame, y0 - dy / 2 - frame, x0 + (columns - 0.5) * dx + frame,
                        y0 + (rows - 0.5) * dy + frame};
        EXPECT_GE(board.left, panelRight) << "the board overlaps the HUD panel";
        EXPECT_LE(board.right, 1600.0);
        EXPECT_GE(board.top, 0.0);
        EXPECT_LE(board.bottom, 1200.0);
        // Clears the globals as well, so that Lua doesn't keep the panel or its vectors after the
        // level is gone.
        RunObjectLua("Levels.Abort() test_panel, test_at, test_size, test_scale = nil");
    }
    EXPECT_EQ(std::vector<std::string>(), ErrorRows());
}

// A level's title too long for the panel is drawn no smaller than a readable size and cut where the
// panel ends, with "..." after it: between characters, never inside a mark-up tag, whatever the
// title's length. A title that fits shows whole.
TEST_F(LevelsTest, ALongTitleStaysReadableAndIsCutWithAnEllipsis)
{
    // The long titles differ in where a cut may fall: between words, between the bytes of one
    // character, or near a mark-up tag.
    const struct
    {
        const char* name;
        std::string title; // a Lua expression
        bool cut;
    } cases[] = {
        {"short", "'First steps'", false},
        {"long words", "string.rep('Wide words ', 20)", true},
        {"two-byte characters", "string.rep('\xc3\xa9\xc3\x9f', 60)", true},
        {"a tag at the panel's edge", "'Green [custom color=0xFF00FF00]' .. string.rep('and more ', 40) .. '[/custom]'",
         true},
        {"a tag before the cut", "'[custom color=0xFF00FF00]Green[/custom] ' .. string.rep('W', 200)", true},
        {"twenty thousand letters", "string.rep('a', 20000)", true},
    };
    // The panel's width less a margin of 40 on each side.
    const double room = Eval<double>("Levels.HudPanel.width") - 2 * 40;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The title has to be in the settings before the level starts, since the start builds the
        // label from it.
        RunObjectLua("Levels.Settings[1].Title = " + c.title);
        Start(1);
        // The label puts the level's number in front, so the shown text is compared with the
        // prefixed title.
        const std::string full = "Level 1: " + Eval<std::string>("Levels.Settings[1].Title");
        RunObjectLua("test_label = Levels.Running.level.hud.title");
        const std::string shown = Eval<std::string>("test_label:GetText()");
        const double scale = Eval<double>("test_label:GetTransform():GetScale().x");
        EXPECT_GE(scale, 0.6);
        // Half a unit of tolerance covers rounding in the measured width.
        EXPECT_LE(Eval<double>("test_label:GetTextSize().x") * scale, room + 0.5);
        EXPECT_EQ(1, Eval<int>("test_label:GetRowsCount()"));
        if (!c.cut)
            EXPECT_EQ(full, shown);
        else
        {
            // Needed before the next line, where the length less 3 would wrap around for a shorter
            // text.
            ASSERT_GT(shown.size(), 3u);
            const std::string kept = shown.substr(0, shown.size() - 3);
            EXPECT_EQ("...", shown.substr(kept.size())) << shown;
            // Something of the title itself must remain, not just the number in front of it.
            EXPECT_GT(kept.size(), std::string("Level 1: ").size()) << shown;
            EXPECT_EQ(0u, full.compare(0, kept.size(), kept)) << shown;
            // Looks at the first byte that was dropped. In UTF-8 a byte whose top two bits are 10
            // continues a character, so a cut between 0xC3 and 0xA9 leaves 0xA9, and 0xA9 & 0xC0
            // is 0x80.
            EXPECT_NE(0x80, static_cast<unsigned char>(full[kept.size()]) & 0xC0) << "cut inside a character";
            // If the last '[' that was kept has no ']' after it, the cut fell inside a tag.
            const std::size_t open = kept.rfind('[');
            EXPECT_TRUE(open == std::string::npos || kept.find(']', open) != std::string::npos) << shown;
        }
        RunObjectLua("Levels.Abort() test_label = nil");
    }
    // The settings outlive the level, so the title that the loop overwrote is put back for later
    // starts.
    RunObjectLua("Levels.Settings[1].Title = 'First steps'");
    EXPECT_EQ(std::vector<std::string>(), ErrorRows());
}

// A settled board without a possible swap gets new chips: a swap exists and no run is ready.
TEST_F(LevelsTest, ABoardWithoutSwapsIsReshuffled)
{
    Start(1);
    WaitForGrid();
    // Colours follow the diagonals: row 0 becomes RGBRGB and row 1 GBRGBR. The next check confirms
    // that this pattern offers no swap.
    RunObjectLua("local level = Levels.Running.level\n"
                 "local colours = { 'Red', 'Green', 'Blue' }\n"
                 "for i = 0, 5 do for j = 0, 5 do\n"
                 "  level.o:GetCell(i, j):SetChip('Levels/Chips/' .. colours[(i + j) % 3 + 1])\n"
                 "end end");
    ASSERT_FALSE(Eval<bool>("Levels.Running.level:HasPossibleSwap()"));
    // Called directly, since chips set by script don't pass through a move that would settle. It
    // logs the grid row that is read next.
    RunObjectLua("Levels.Running.level:OnSettled()");
    std::stringstream text(LastRow("Level: grid "));
    std::vector<std::string> grid;
    for (std::string row; std::getline(text, row, '/');)
        grid.push_back(row);
    ASSERT_EQ(6u, grid.size());
    // The top row of the diagonal pattern must be gone.
    EXPECT_NE("RGBRGB", grid[0]);
    int i1 = 0, j1 = 0, i2 = 0, j2 = 0;
    EXPECT_TRUE(FindSwap(grid, i1, j1, i2, j2));
    // Looks at each cell of the new board, as a ready run would go off without the player's move.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_LT(RunAt(grid, i, j), 3) << i << " " << j;
    EXPECT_EQ(std::vector<std::string>(), ErrorRows());
}

// A swap that makes no run is refused: moves are kept, the refusal is heard, and both chips slide
// towards each other and back. Pressing the picked chip again only drops the pick.
TEST_F(LevelsTest, ARefusedSwapMovesBothChipsAndIsHeard)
{
    Start(1);
    std::vector<std::string> grid = WaitForGrid();
    // Minus one means not found yet; both loops stop at the first pair that qualifies.
    int i1 = -1, j1 = -1;
    for (int i = 0; i < int(grid.size()) && i1 < 0; ++i)
        for (int j = 0; j + 1 < int(grid[i].size()) && i1 < 0; ++j)
        {
            std::swap(grid[i][j], grid[i][j + 1]);
            // Neither chip may end in a line of three, or the game would accept the swap.
            if (std::max(RunAt(grid, i, j), RunAt(grid, i, j + 1)) < 3)
                i1 = i, j1 = j;
            // Put back in either case, because this grid is compared with the board after the
            // refusal.
            std::swap(grid[i][j], grid[i][j + 1]);
        }
    ASSERT_GE(i1, 0) << LastRow("Level: grid ");
    // Ends after the row index; the checks below append the column and the call.
    const std::string cellBusy = "Levels.Running.level.o:GetCell(" + std::to_string(i1) + ", ";

    ClickAt(CellCentre(i1, j1));
    ClickAt(CellCentre(i1, j1));
    EXPECT_EQ(0, CountRows("Level: refused swap")) << "dropping the pick is no refused swap";

    Swap(i1, j1, i1, j1 + 1);
    EXPECT_EQ(1, CountRows("Level: refused swap"));
    // No frame has passed since the clicks, so both cells must be busy as soon as the swap is
    // refused.
    EXPECT_TRUE(Eval<bool>(cellBusy + std::to_string(j1) + "):IsBusy()")) << "the picked chip stays still";
    EXPECT_TRUE(Eval<bool>(cellBusy + std::to_string(j1 + 1) + "):IsBusy()")) << "the other chip stays still";
    EXPECT_TRUE(Eval<bool>("Levels.Running.root:GetChild('Refused') ~= nil"))
        << "no refusal sound";
    EXPECT_EQ(grid, WaitForGrid()) << "a refused swap changed the board";
    // Level one starts with 12 moves, and a refusal doesn't cost one.
    EXPECT_EQ("moves 12", LastRow("Level: score ").substr(LastRow("Level: score ").find("moves")));
    EXPECT_EQ(std::vector<std::string>(), ErrorRows());
}

// "swap" takes a pick and a press on the neighbour, "drag" a press dragged onto the neighbour;
// each mode refuses the other's gesture.
TEST_F(LevelsTest, SwapAndDragModesTakeTheirOwnGesture)
{
    struct Case
    {
        const char* mode;
        bool drag;
        bool swaps;
    };
    for (const Case& c : {Case{"swap", false, true}, Case{"swap", true, false}, Case{"drag", true, true},
                          Case{"drag", false, false}})
    {
        SCOPED_TRACE(std::string(c.mode) + (c.drag ? " by a drag" : " by two clicks"));
        // Set before the start, so that the new level takes its gesture from it.
        RunObjectLua(std::string("Levels.Mode = '") + c.mode + "'");
        Start(1);
        const std::vector<std::string> grid = WaitForGrid();
        int i1 = 0, j1 = 0, i2 = 0, j2 = 0;
        ASSERT_TRUE(FindSwap(grid, i1, j1, i2, j2));
        if (c.drag)
        {
            const Kavo::Vector from = CellCentre(i1, j1);
            const Kavo::Vector towards = CellCentre(i2, j2) - from;
            mouse = from;
            Deliver(Kavo::InputEventType::MouseMove, Kavo::MouseButton::None);
            Deliver(Kavo::InputEventType::MouseDown, Kavo::MouseButton::Left);
            // Two moves towards the neighbour. With cells 128 apart they end 6.4 and 38.4 units
            // from the centre, so the drag has to count before the pointer leaves the first cell,
            // whose edge is 64 away.
            for (float part : {0.05f, 0.3f})
            {
                mouse = from + towards * part;
                Deliver(Kavo::InputEventType::MouseMove, Kavo::MouseButton::None);
            }
            Deliver(Kavo::InputEventType::MouseUp, Kavo::MouseButton::Left);
        }
        else
            Swap(i1, j1, i2, j2);
        // Four steps are enough for the score row to show a used move. The chips needn't have come
        // to rest.
        for (int n = 0; n < 4; ++n)
            game.Update(Step);
        // An accepted gesture takes one of the 12 moves; a gesture of the other mode takes none.
        EXPECT_EQ(c.swaps ? "moves 11" : "moves 12", LastRow("Level: score ").substr(LastRow("Level: score ").find("moves")));
        RunObjectLua("Levels.Abort()");
    }
    EXPECT_EQ(std::vector<std::string>(), ErrorRows());
}

TEST_F(LevelsTest, LevelsThatAreLeftOrPlayedOutAreFreed)
{
    // The level's record, its board's script and the closures of its board and dialog name one
    // another; once a level is over, nothing else holds them.
    std::vector<boost::weak_ptr<Kavo::Object>> levels;
    // Stores weak pointers to the level's root and to its board. The shared pointers that Eval
    // returns are temporary, so the list itself keeps nothing alive.
    const auto running = [&levels] {
        levels.push_back(Eval<Kavo::ObjectPtr>("Levels.Running.root"));
        levels.push_back(Eval<Kavo::ObjectPtr>("Levels.Running.level.o:shared_from_this()"));
    };
    // These levels are abandoned in the middle; the one after the loop is played out, as the two
    // endings take different ways out of the scripts.
    for (int level : {1, 2, 3})
    {
        Start(level);
        WaitForGrid();
        running();
        RunObjectLua("Levels.Abort()");
    }
    Start(1);
    // Recorded while the level runs, because Levels.Running no longer leads to it after the dialog
    // is closed.
    running();
    AutoPlay(1, 12);
    ASSERT_TRUE(Finished(1));
    for (int n = 0; n < 8; ++n)
        game.Update(Step);
    ClickAt(Kavo::Vector(800, 600));
    game.Update(Step);
    ASSERT_EQ(1, Eval<int>("#finished_calls"));

    // References that form a cycle inside Lua go away only with a collection, so one is forced
    // before the pointers are checked.
    Kavo::ScriptManager::GetInstance()->CollectGarbage();
    for (std::size_t index = 0; index < levels.size(); ++index)
        EXPECT_TRUE(levels[index].expired()) << "object " << index;
    EXPECT_EQ(std::vector<std::string>(), ErrorRows());
}

// Every sound the demo makes, from its models (music, clicks, the levels' sounds) and from the
// board (the swap), follows a volume the player sets on the Options screen: at 0 it is silent.
TEST_F(LevelsTest, EverySoundFollowsAVolumeOfTheOptionsScreenAndIsSilentAtZero)
{
    // Created before the first object with a sound, so that the audio services are in place when
    // those objects are built.
    PlayerMutedSounds muted(storage);
    // An ASSERT inside the lambda leaves only the lambda, so the test goes on with the next model.
    const auto expectMuted = [&muted](const std::vector<Kavo::Components::Audio*>& sounds, const std::string& from) {
        for (Kavo::Components::Audio* sound : sounds)
        {
            SCOPED_TRACE(from + ": " + sound->GetFilePath());
            // A sound in a group outside the player's two would keep the default volume of 1 and
            // ignore the Options screen.
            EXPECT_TRUE(PlayerMutedSounds::IsPlayerGroup(sound->GetVolumeFactorName())) << sound->GetVolumeFactorName();
            ASSERT_TRUE(sound->GetStream());
            EXPECT_EQ(0.0f, sound->GetStream()->getVolume());
        }
        // The mix is checked as well as the streams, so a sound that isn't in the list would still
        // be heard.
        EXPECT_EQ(0.0f, muted.Peak()) << from;
    };

    const std::vector<std::string> models = SoundModels();
    EXPECT_FALSE(models.empty());
    for (const std::string& path : models)
    {
        Kavo::ObjectPtr object = Kavo::CreateObject(path);
        ASSERT_TRUE(object) << path;
        object->AttachTo(game.GetRootObject());
        std::vector<Kavo::Components::Audio*> sounds;
        CollectSounds(*object, sounds);
        // The model's file names the component, so an empty list would mean that the checks below
        // ran on nothing.
        EXPECT_FALSE(sounds.empty()) << path;
        expectMuted(sounds, path);
        // Taken off the root, so that its sounds aren't gathered again with the board's later on.
        object->Detach();
    }

    Start(1);
    std::vector<std::string> grid = WaitForGrid();
    int i1 = 0, j1 = 0, i2 = 0, j2 = 0;
    ASSERT_TRUE(FindSwap(grid, i1, j1, i2, j2));
    Swap(i1, j1, i2, j2);
    std::vector<Kavo::Components::Audio*> sounds;
    CollectSounds(*game.GetRootObject(), sounds);
    // Asked first, because a list without the swap's sound would pass the volume checks unnoticed.
    EXPECT_TRUE(std::any_of(sounds.begin(), sounds.end(), [](Kavo::Components::Audio* sound) {
        return sound->GetFilePath() == "Match3/ChipSwap.ogg";
    })) << "no swap sound";
    expectMuted(sounds, "the board's swap");
}

} // namespace
} // namespace KavoTest
