#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/Gameplays/Match3/BoardHooks.h"
#include "Kavo/Gameplays/Match3/CellJob.h"
#include "Kavo/Gameplays/Match3/CellsLocker.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/MathHelpers.h"
#include "Kavo/object/Components/Update/Action/Action.h"

#include <algorithm>

namespace Kavo
{
namespace Match3
{

// One delayed call runs every fall test asked for before it runs: a board whose cells all become
// free at once adds one action, not three per cell (each action added or removed costs time in
// proportion to the board's other actions).
void Board::ScheduleFallTest(const CellCoord& c)
{
    PendingFallTests.push_back(c);
    if (!FallTestCall.expired())
        return;
    if (Components::Action* call = AddDelayedCall(0, [this] { RunFallTests(); }, "FallTest"))
        FallTestCall = call->LockSelf();
    else
        PendingFallTests.clear();
}

void Board::RunFallTests()
{
    const ObjectPtr self = LockSelf(); // the hooks may let the board go
    // Tests asked for from here on wait for the next call.
    FallTestCall.reset();
    const std::vector<CellCoord> due = std::move(PendingFallTests);
    PendingFallTests.clear();
    for (const CellCoord& c : due)
        TestChipFallDownPossibility(c, false);
}

void Board::OnCellFree(const CellCoord& c)
{
    if (IsCellSelected(c))
        DeselectCells();
    ScheduleFallTest(CellCoord(c.i - 1, c.j));
    ScheduleFallTest(CellCoord(c.i - 1, c.j - 1));
    ScheduleFallTest(CellCoord(c.i - 1, c.j + 1));
    if (!CloneOrbInto(c))
        CallHook("OnCellFree", c);
}

bool Board::TestChipFallDownPossibility(const CellCoord& s, bool userMove)
{
    if (!AskHook("TestChipFallDownPossibility", s))
        return false;
    const CellPtr source = GetCellSafe(s);
    if (!source || !source->HasMovableChip() || source->IsBusy())
        return false;
    const CellCoord below(s.i + 1, s.j);
    const CellCoord targets[] = {below, CellCoord(s.i + 1, s.j - 1), CellCoord(s.i + 1, s.j + 1)};
    for (const CellCoord& t : targets)
    {
        const bool straight = t == below;
        if (!TestFallTarget(t) || (!straight && FindFallSource(t)))
            continue;
        const Vector dpos((t.j - s.j) * CellSize, (t.i - s.i) * CellSize);
        GetCellSafe(t)->SwapChips(*source, dpos, straight ? VerticalVelocity : DiagonalVelocity, userMove);
        return true;
    }
    // The hooks asked above may have taken the chip away.
    const boost::shared_ptr<Chip> chip = source->GetChip();
    if (chip && chip->CanBounce())
    {
        source->OnFallDown(VerticalVelocity, userMove);
        if (Components::Script* script = GetScript())
            script->CallHandler("OnCellItemFallDown", s, VerticalVelocity, userMove);
    }
    return false;
}

void Board::TestChipsFallDownPossibility()
{
    for (int i = GetRowCount() - 1; i >= 0; --i)
        for (int j = 0; j < GetColumnCount(); ++j)
            if (IsCellExists(i, j))
                TestChipFallDownPossibility(CellCoord(i, j), false);
}

bool Board::TestFallTarget(const CellCoord& c)
{
    const CellPtr cell = GetCellSafe(c);
    return cell && cell->IsFree() && !cell->IsBusy() && AskHook("TestChipFallDownTargetPossibility", c);
}

bool Board::FindFallSource(const CellCoord& c) const
{
    for (int i = c.i - 1; i >= 0; --i)
    {
        const CellPtr cell = GetCellSafe(i, c.j);
        if (!cell)
            return false;
        if (cell->HasMovableChip() || (cell->HasSpawn() && cell->IsFree()))
            return true;
    }
    return false;
}

void Board::OnCellNewChip(const CellCoord& c, bool userMove)
{
    TestChipFallDownPossibility(c, userMove);
    CallHook("OnCellNewChip", c);
}

std::vector<std::string> Board::GetUsableChipModels() const
{
    std::vector<std::string> usable;
    usable.reserve(ChipsForRandom.size());
    for (const std::string& path : ChipsForRandom)
    {
        if (Cell::IsItemModel(path))
            usable.push_back(path);
        else if (MissingChipModels.insert(path).second)
            GetLog()->WriteError("Board \"" + GetName() + "\": \"ChipsForRandom\" names \"" + path +
                                 "\", which is no chip model; no cell gets it");
    }
    return usable;
}

std::string Board::GetRandomChipName() const
{
    const std::vector<std::string> usable = GetUsableChipModels();
    if (usable.empty())
        return std::string();
    return usable[std::size_t(random_int(0, int(usable.size()) - 1))];
}

namespace
{

// A wait that never ends by itself: someone holds the cell and will let it go.
bool IsHold(const CellJob& job)
{
    const auto* wait = dynamic_cast<const CellDoNothing*>(&job);
    return wait && wait->GetDuration() <= 0;
}

// Holds a busy spawner while its chip is chosen: its queued work (the pending spawn, a slide of the
// chip it had) gives way to the hold, so that the spawner neither spawns over the chosen chip nor
// lets it fall away. Holds that others put on the cell (the locker's) stay; the hold is queued
// first, so the queue never runs empty and no new spawn is queued meanwhile.
boost::weak_ptr<Components::IComponent> HoldSpawner(Cell& cell)
{
    CellJob* hold = cell.AddJob(CreateCellDoNothing(cell), "SpawnerHold");
    if (!hold)
        return boost::weak_ptr<Components::IComponent>();
    const boost::weak_ptr<Components::IComponent> weakHold = hold->LockSelf();
    const Cell::Jobs queued = cell.GetJobs();
    for (CellJob* job : queued)
    {
        const Cell::Jobs& now = cell.GetJobs();
        if (job != hold && std::find(now.begin(), now.end(), job) != now.end() && !IsHold(*job))
            cell.RemoveJob(*job);
    }
    return weakHold;
}

} // namespace

bool Board::SetRandomChip(const CellCoord& c)
{
    const CellPtr cell = GetCellSafe(c);
    std::vector<std::string> candidates = GetUsableChipModels();
    if (!cell || candidates.empty())
        return false;
    boost::weak_ptr<Components::IComponent> hold;
    if (cell->HasSpawn() && cell->IsBusy())
        hold = HoldSpawner(*cell);
    cell->SetChip(candidates[std::size_t(random_int(0, int(candidates.size()) - 1))]);
    // Every other candidate in turn, drawn at random, while the chip makes a run; when all of them
    // do, the last one stays.
    while (!candidates.empty() && !FindMatch(false, c).IsEmpty())
    {
        const std::size_t pick = std::size_t(random_int(0, int(candidates.size()) - 1));
        cell->SetChip(candidates[pick]);
        candidates.erase(candidates.begin() + std::ptrdiff_t(pick));
    }
    // The spawner ends idle with the chip; its queue reports the new chip as it empties.
    if (const boost::shared_ptr<Components::IComponent> held = hold.lock())
        cell->RemoveJob(static_cast<CellJob&>(*held));
    return cell->HasChip();
}

bool Board::IsChipAvailable(const std::string& name) const
{
    return std::find(ChipsForRandom.begin(), ChipsForRandom.end(), name) != ChipsForRandom.end();
}

bool Board::ApplySwapChips(int i1, int j1, int i2, int j2)
{
    const CellPtr a = GetCellSafe(i1, j1);
    const CellPtr b = GetCellSafe(i2, j2);
    if (!a || !b || a == b)
        return false;
    a->SwapChips(*b, Vector((j1 - j2) * CellSize, (i1 - i2) * CellSize), VerticalVelocity, false);
    return true;
}

bool Board::ApplyReshuffleRequest()
{
    CellsLocker* locker = GetLocker();
    if (!locker || locker->IsActive())
        return false;
    boost::weak_ptr<Object> weakSelf = shared_from_this();
    locker->Start(false, true, true,
                  [this, weakSelf] {
                      if (const ObjectPtr self = weakSelf.lock())
                          Reshuffle();
                  },
                  Function());
    return true;
}

void Board::OnReshuffleFinish()
{
    const ObjectPtr self = LockSelf(); // Stop and the hooks below may run scripts
    if (CellsLocker* locker = GetLocker())
        locker->Stop();
    for (const CellCoord& c : std::vector<CellCoord>(GetNonEmptyCellCoords()))
        if (IsCellExists(c))
            OnCellJobsFinish(c, false);
    CallHook("OnReshuffleFinish");
}

} // namespace Match3
} // namespace Kavo
