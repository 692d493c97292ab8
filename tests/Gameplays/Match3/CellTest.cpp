/*
 * Checks what a cell holds and how it reacts: matches on stone, chain and back, exchange of items,
 * landing bounces, neighbour arithmetic and matching across several cells. The later tests put
 * three cells and a hole into a grid and lock them through a CellsLocker, which calls one function
 * when the cells are locked and another when they are let go. A locked cell counts as busy, so
 * IsBusy shows what the locker has done. Slides advance with Step, 0.125 s at a time.
 */
#include "Match3TestSupport.h"

#include "Kavo/Gameplays/Match3/CellCoord.h"
#include "Kavo/Gameplays/Match3/CellSlideItem.h"
#include "Kavo/Gameplays/Match3/CellsLocker.h"

using namespace Kavo::Match3;

namespace KavoTest
{

using CellTest = Match3Fixture;

TEST_F(CellTest, MatchIsAbsorbedByStoneThenChainThenBack)
{
    Kavo::DataStorage stoneRecord = Record("Chips/Red");
    SetPath(stoneRecord, "Stone", "Items/Stone");
    auto stoned = MakeCell(stoneRecord);
    int stonesRemoved = 0;
    stoned->onStoneRemoved = [&] { ++stonesRemoved; };
    // Held here so that its parent can still be checked after the cell has dropped it.
    auto stone = stoned->GetStone();
    // The stone takes the whole match, so the chip beside it stays.
    stoned->OnMatch(false);
    EXPECT_FALSE(stoned->HasStone());
    EXPECT_EQ(nullptr, stone->GetParent()); // a broken stone is not left drawn
    EXPECT_TRUE(stoned->HasChip());
    EXPECT_EQ(1, stonesRemoved);

    Kavo::DataStorage chainRecord = Record("Chips/Red");
    // Index 0 is the last layer, so a single match takes it to -1 and breaks the chain.
    SetPath(chainRecord, "Chain", "Items/Chain", 0);
    auto chained = MakeCell(chainRecord);
    std::vector<std::string> pieces;
    chained->effectHook = [&](const Kavo::ObjectPtr& piece, float, const std::string&) {
        pieces.push_back(piece->GetName());
        EXPECT_TRUE(piece->HasComponent("Kavo::Components::KeyChanger"));
    };
    // The chip is there, but the chain keeps it from counting as movable.
    EXPECT_FALSE(chained->HasMovableChip());
    chained->OnMatch(false);
    EXPECT_EQ(7u, pieces.size());
    EXPECT_FALSE(chained->HasChain());
    EXPECT_TRUE(chained->HasChip());
    EXPECT_TRUE(chained->GetChild("ChainPart1")); // the break pieces fly from the cell

    EXPECT_EQ("ChainPart2", pieces.back());

    Kavo::DataStorage backRecord = Record("Chips/Red");
    SetPath(backRecord, "Back", "Items/Back", 0);
    auto backed = MakeCell(backRecord);
    int backsRemoved = 0;
    backed->onBackRemoved = [&] { ++backsRemoved; };
    auto chip = backed->GetChip();
    // With neither stone nor chain in the way, one match removes the chip and the back together.
    backed->OnMatch(true);
    EXPECT_FALSE(backed->HasBack());
    EXPECT_FALSE(backed->HasChip());
    EXPECT_EQ(nullptr, chip->GetParent());
    EXPECT_EQ(1, backsRemoved);
    EXPECT_TRUE(backed->GetChild("DefaultBackPart3_0"));

    auto crate = MakeCell(Record("Chips/Crate"));
    // A chip that may only fall down matches nothing, so the match leaves it in the cell.
    crate->OnMatch(false);
    EXPECT_TRUE(crate->HasChip());
}

TEST_F(CellTest, CountersChangeOnlyWhenSomethingWasThere)
{
    auto cell = MakeCell(Record("Chips/Red"));
    int backs = 0;
    int stones = 0;
    cell->onBackAdded = [&] { ++backs; };
    cell->onBackRemoved = [&] { --backs; };
    cell->onStoneAdded = [&] { ++stones; };
    cell->onStoneRemoved = [&] { --stones; };
    // The cell has no stone or back yet. A removal reported here would take a count below zero.
    cell->Clear();
    cell->SetStone("");
    cell->SetBack("", -1);
    EXPECT_EQ(0, backs);
    EXPECT_EQ(0, stones);
    cell->SetBack("Items/Back", -1);
    cell->SetStone("Items/Stone");
    // Each item that was added must be reported as removed once; a second report would leave -1.
    cell->Clear();
    EXPECT_EQ(0, backs);
    EXPECT_EQ(0, stones);
}

TEST_F(CellTest, ItemsTakenOutOfASlotLeaveTheCell)
{
    auto cell = MakeCell(Record("Chips/Red"));
    auto red = cell->GetChip();
    // The bonus chip takes over the chip slot, and the red chip must lose its parent or it would
    // stay in the cell as a child without a slot.
    cell->SetBonusChip("Chips/Bonus");
    EXPECT_EQ(nullptr, red->GetParent());
    auto bonus = cell->GetChip();
    cell->SetChip("Chips/Blue");
    EXPECT_EQ(nullptr, bonus->GetParent());
    cell->SetStone("Items/Stone");
    auto stone = cell->GetStone();
    cell->SetStone("");
    EXPECT_EQ(nullptr, stone->GetParent());
}

TEST_F(CellTest, ChainRecordFillsUnderTheChainOnlyOnceTheCellIsPlaced)
{
    Kavo::DataStorage record;
    SetPath(record, "Chain", "Items/Chain");
    // The last function captures the cell by reference while that variable is still being
    // initialised. It can use the cell only once CreateObject has returned, so the chip has to
    // wait for AttachTo.
    Kavo::Match3::CellPtr cell = Kavo::CreateObject<Cell>(record, std::string("Cells/Background"),
                                                          [] { return std::string("Chips/Red"); }, [&] {
                                                              ASSERT_TRUE(cell);
                                                              cell->SetChip("Chips/Red");
                                                          });
    EXPECT_FALSE(cell->HasChip());
    EXPECT_EQ(1, cell->GetChain()->GetStateIndex());
    cell->AttachTo(game.GetRootObject());
    EXPECT_TRUE(cell->HasChip());
}

TEST_F(CellTest, LandingBounceDependsOnTheLastMove)
{
    struct Case
    {
        Kavo::Vector lastMove;
        bool bounces;
        float height;
    };
    // The height has the opposite sign to the fall. A drop of 240 gives 40, a drop of 80 gives 20,
    // a diagonal move gives 10, and a sideways move gives no bounce.
    const Case cases[] = {
        {{0, 240}, true, -40}, {{0, 80}, true, -20}, {{80, 80}, true, -10}, {{80, 0}, false, 0}, {{-80, 0}, false, 0},
    };
    for (const Case& c : cases)
    {
        auto cell = MakeCell(Record("Chips/Red"));
        int fallDowns = 0;
        cell->OnChipFallDownHandlers.push_back([&] { ++fallDowns; });
        // At 1e6 a second one step covers 125000 units, so each listed move lands within the Step
        // below.
        cell->MoveChip(c.lastMove, 1e6f, false, false);
        Step();
        cell->OnFallDown(640, false);
        EXPECT_EQ(c.bounces ? 1 : 0, fallDowns) << c.lastMove.x << "," << c.lastMove.y;
        if (!c.bounces)
            continue;
        // The landing allowed one bounce, and starting it takes that permission away again.
        EXPECT_FALSE(cell->GetChip()->CanBounce());
        auto* bounce = dynamic_cast<CellSlideItem*>(cell->GetJob("CellSlideItem"));
        ASSERT_NE(nullptr, bounce);
        EXPECT_FLOAT_EQ(c.height, bounce->sliding_dpos.Get().y) << c.lastMove.x << "," << c.lastMove.y;
    }
}

TEST_F(CellTest, NeighboursAndOrder)
{
    struct Case
    {
        CellCoord a, b;
        bool orthogonal, diagonal;
    };
    // With d = |di| + |dj|, these rows give orthogonal for d = 1 and diagonal for d = 2. (2,3) to
    // (2,5) has d = 0 + 2 and is diagonal; (2,3) to (4,4) has d = 2 + 1 = 3 and is neither.
    const Case cases[] = {
        {{2, 3}, {2, 4}, true, false},  {{2, 3}, {3, 4}, false, true},  {{2, 3}, {1, 2}, false, true},
        // Two apart in a row or a column count as diagonal neighbours too.
        {{2, 3}, {2, 5}, false, true},  {{2, 3}, {4, 3}, false, true},  {{2, 3}, {2, 3}, false, false},
        {{2, 3}, {2, 6}, false, false}, {{2, 3}, {4, 4}, false, false},
    };
    for (const Case& c : cases)
    {
        const CellCoordsPair pair(c.a, c.b);
        EXPECT_EQ(c.orthogonal, pair.IsOrthogonalNeighbours()) << c.b.i << "," << c.b.j;
        EXPECT_EQ(c.diagonal, pair.IsDiagonalNeighbours()) << c.b.i << "," << c.b.j;
        EXPECT_EQ(c.orthogonal || c.diagonal, pair.IsNeighbours());
    }
    // The order looks at j before i: 0 < 1 decides, although 5 > 0.
    EXPECT_TRUE(CellCoord(5, 0) < CellCoord(0, 1));
    // A pair has no direction; both orders compare equal.
    EXPECT_TRUE(CellCoordsPair({1, 2}, {3, 4}) == CellCoordsPair({3, 4}, {1, 2}));
    // The list is not cut at the board's edge. Even (0, 0) gets four neighbours, so a caller has
    // to check them against its grid.
    EXPECT_EQ(4u, CellCoord(0, 0).GetOrthogonalNeighbours().size());
}

TEST_F(CellTest, ThreeCellsMatchOnlyWhenEveryPairDoes)
{
    auto red1 = MakeCell(Record("Chips/Red"));
    auto red2 = MakeCell(Record("Chips/Red"));
    auto red3 = MakeCell(Record("Chips/Red"));
    auto joker = MakeCell(Record("Chips/Joker"));
    auto blue = MakeCell(Record("Chips/Blue"));
    auto empty = MakeCell(Record());
    EXPECT_TRUE(AreThreeCellsMatching(false, red1, red2, red3));
    EXPECT_TRUE(AreThreeCellsMatching(false, red1, joker, red3));
    // The joker matches red and blue alike, but red and blue do not match each other, so the three
    // fail.
    EXPECT_FALSE(AreThreeCellsMatching(false, red1, joker, blue));
    // A null cell, like an empty one, is a plain mismatch and may be passed in.
    EXPECT_FALSE(AreThreeCellsMatching(false, red1, red2, CellPtr()));
    EXPECT_FALSE(AreCellsMatching(red1, empty, true));
    // With no other cells there is nothing to disagree, so the answer is true.
    EXPECT_TRUE(AllCellsMatch(blue, {}, false));
    EXPECT_TRUE(AllCellsMatch(red1, {red2, joker}, false));
    EXPECT_FALSE(AllCellsMatch(red1, {red2, blue}, false));
}

class LockerTest : public Match3Fixture
{
protected:
    LockerTest()
    {
        board = Kavo::CreateEmptyObject();
        board->AttachTo(game.GetRootObject());
        grid.resize(1);
        for (int j = 0; j < 3; ++j)
        {
            CellPtr cell = MakeCell(Record("Chips/Red"));
            cell->AttachTo(board);
            grid[0].push_back(cell);
        }
        grid[0].push_back(CellPtr()); // a hole
        // The locker reads this very grid, not a copy: a later test puts a cell into the hole and
        // finds it locked.
        locker = static_cast<CellsLocker*>(board->AddComponent(new CellsLocker(*board, grid), "CellsLocker"));
    }

    std::vector<std::string> events;
    // The returned function keeps its own copy of the text, so it can be called after the argument
    // is gone.
    CellsLocker::Function Note(const std::string& text)
    {
        return [this, text] { events.push_back(text); };
    }

    Kavo::ObjectPtr board;
    CellGrid grid;
    CellsLocker* locker = nullptr;
};

TEST_F(LockerTest, IdleCellsAreLockedAndReleasedWithinStart)
{
    // The third argument, false, lets the cells go once the first function has run. Idle cells
    // need no waiting, so both functions are called before Start returns.
    locker->Start(false, true, false, Note("locked"), Note("stopped"));
    EXPECT_EQ((std::vector<std::string>{"locked", "stopped"}), events);
    EXPECT_FALSE(locker->IsActive());
    for (int j = 0; j < 3; ++j)
        EXPECT_FALSE(grid[0][j]->IsBusy());
}

TEST_F(LockerTest, WorkWaitsForASlidingCellUnlessTold)
{
    const bool waits[] = {true, false};
    for (bool waitForAll : waits)
    {
        events.clear();
        grid[0][1]->MoveChip(Kavo::Vector(0, 160), 640, false, false); // two steps
        // The slide takes 160 / 640 = 0.25 s. With waitForAll the function is called after it,
        // otherwise while the slide job is still in the cell. The third argument, true, keeps the
        // cells locked until Stop.
        locker->Start(false, waitForAll, true, [&] {
            events.push_back(grid[0][1]->GetJob("CellSlideItem") ? "locked while sliding" : "locked");
        }, Note("stopped"));
        for (int step = 0; step < 4; ++step)
            Step();
        EXPECT_EQ(std::vector<std::string>{waitForAll ? "locked" : "locked while sliding"}, events);
        EXPECT_TRUE(locker->IsActive());
        EXPECT_TRUE(grid[0][0]->IsBusy());
        locker->Stop();
        EXPECT_FALSE(locker->IsActive());
        EXPECT_FALSE(grid[0][0]->IsBusy());
        for (int step = 0; step < 4; ++step)
            Step();
    }
}

TEST_F(LockerTest, PendingSpawnIsReplacedByALock)
{
    Kavo::DataStorage record;
    record.Set("IsSpawn", true);
    CellPtr spawner = MakeCell(record);
    grid[0][3] = spawner;
    locker->Start(false, true, true, Note("locked"), Note("stopped"));
    EXPECT_EQ(nullptr, spawner->GetJob("CellSpawnChip"));
    // 8 steps are 1 s, well past the 0.28 s a spawn takes, so a spawn job that had survived the
    // lock would have delivered its chip by now.
    for (int step = 0; step < 8; ++step)
        Step();
    EXPECT_FALSE(spawner->HasChip());
    locker->Stop();
    // The lock took the spawn job's place. Stop must queue a spawn again, or the spawner would
    // stay empty.
    EXPECT_NE(nullptr, spawner->GetJob("CellSpawnChip"));
}

TEST_F(LockerTest, LocksRemovedByOthersAreNotTouchedAgain)
{
    locker->Start(false, true, true, Note("locked"), Note("stopped"));
    for (int j = 0; j < 3; ++j)
        grid[0][j]->ClearJobs();
    EXPECT_FALSE(locker->IsActive());
    // This job is not the locker's. Stop must know that its own locks are gone and leave alone
    // whatever the cell is doing now.
    grid[0][0]->AddJob(CreateCellDoNothing(*grid[0][0], 1), "Script");
    locker->Stop();
    EXPECT_TRUE(grid[0][0]->IsBusy());
    EXPECT_EQ((std::vector<std::string>{"locked", "stopped"}), events);
}

} // namespace KavoTest
