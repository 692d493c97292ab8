#include "Kavo/Gameplays/Match3/CellsLocker.h"

#include "Kavo/Gameplays/Match3/Cell.h"
#include "Kavo/object/Components/HookGuard.h"

namespace Kavo
{
namespace Match3
{

namespace
{

// Waiting only for wait jobs that do not count as locks of their own.
bool HoldsOnlyUnlockedWaits(const Cell& cell)
{
    for (const CellJob* job : cell.GetJobs())
        if (job->Named::GetName() != "CellDoNothing" || job->IsLocked())
            return false;
    return true;
}

} // namespace

CellsLocker::CellsLocker(Object& owner, const CellGrid& grid) : Update(owner), grid(grid)
{
    Stop();
}

int CellsLocker::GetUsedmemory() const
{
    return Update::GetUsedmemory() + int(sizeof(*this) - sizeof(Update) + locks.capacity() * sizeof(Lock) +
                                         locksByCell.size() * (sizeof(Lock) + 2 * sizeof(void*)));
}

void CellsLocker::Save(DataStorage&) const {}

void CellsLocker::OnUpdate(float)
{
    LockRequest();
}

void CellsLocker::Start(bool reservedFlag, bool waitForAllFlag, bool keepLocksFlag, const Function& lockedWork,
                        const Function& stoppedWork)
{
    reserved = reservedFlag;
    waitForAll = waitForAllFlag;
    keepLocks = keepLocksFlag;
    onLocked = lockedWork;
    onStopped = stoppedWork;
    Components::HookGuard guard(*this); // the switch's callback may run a script
    enabled.Set(true);
    LockRequest();
}

bool CellsLocker::HoldsLock(const Cell& cell) const
{
    const auto range = locksByCell.equal_range(&cell);
    for (auto lock = range.first; lock != range.second; ++lock)
        if (!lock->second.expired())
            return true;
    return false;
}

bool CellsLocker::LockCell(const CellPtr& cell)
{
    CellJob* job = cell->AddJob(CreateCellDoNothing(*cell), "CellsLocker");
    if (!job)
        return false;
    // The queue's handlers may have removed this locker, which let its locks go: not this one.
    if (!IsAttached())
    {
        cell->RemoveJob(*job);
        return false;
    }
    locks.push_back(Lock{cell, job->LockSelf()});
    locksByCell.emplace(cell.get(), locks.back().job);
    return true;
}

void CellsLocker::LockRequest()
{
    // Queuing and removing jobs runs the cells' handlers and so the board's hooks: a script may
    // remove this locker or release the board (whose grid this walks).
    Components::HookGuard guard(*this);
    bool allLocked = true;
    const CellGrid rows = grid; // the work of a cell may change the grid
    for (const std::vector<CellPtr>& row : rows)
    {
        for (const CellPtr& cell : row)
        {
            if (!cell || !IsAttached())
                continue;
            const bool busy = cell->IsBusy();
            bool locked = busy && HoldsOnlyUnlockedWaits(*cell);
            if (!locked)
                locked = HoldsLock(*cell);
            CellJob* spawnJob = cell->GetJob("CellSpawnChip");
            if (!busy || (spawnJob && cell->GetJobs().size() == 1))
            {
                LockCell(cell);
                // Looked up again: queuing the lock ran handlers that may have changed the queue.
                if (spawnJob)
                    if (CellJob* spawn = cell->GetJob("CellSpawnChip"))
                        cell->RemoveJob(*spawn);
            }
            else
                allLocked = allLocked && locked;
        }
    }
    // A locker removed meanwhile has let its locks go (Board::OnComponentRemoved) and runs nothing.
    if ((!allLocked && waitForAll) || !IsAttached())
        return;
    enabled.Set(false);
    if (!onLocked.empty())
    {
        const Function work = onLocked;
        onLocked.clear();
        work();
    }
    if (!keepLocks)
        Stop();
}

void CellsLocker::Stop()
{
    Components::HookGuard guard(*this); // removing jobs runs the board's hooks
    enabled.Set(false);
    const std::vector<Lock> held = std::move(locks);
    locks.clear();
    locksByCell.clear();
    for (const Lock& lock : held)
    {
        const boost::shared_ptr<Components::IComponent> job = lock.job.lock();
        if (job)
            lock.cell->RemoveJob(static_cast<CellJob&>(*job));
    }
    onLocked.clear();
    if (!onStopped.empty())
    {
        const Function stopped = onStopped;
        onStopped.clear();
        stopped();
    }
}

bool CellsLocker::IsActive() const
{
    if (enabled.Get())
        return true;
    for (const Lock& lock : locks)
        if (!lock.job.expired())
            return true;
    return false;
}

} // namespace Match3
} // namespace Kavo
