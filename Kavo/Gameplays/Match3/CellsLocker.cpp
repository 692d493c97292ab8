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
    ++run;
    reserved = reservedFlag;
    waitForAll = waitForAllFlag;
    keepLocks = keepLocksFlag;
    onLocked = lockedWork;
    onStopped = stoppedWork;
    Components::HookGuard guard(*this); // the switch's callback may run a script
    enabled.Set(true);
    if (settling > 0)
        passWaiting = true;
    else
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

bool CellsLocker::LockCell(const CellPtr& cell, unsigned pass)
{
    CellJob* job = cell->AddJob(CreateCellDoNothing(*cell), "CellsLocker");
    if (!job)
        return false;
    // The queue's handlers may have removed this locker, which let its locks go, or stopped it:
    // not this one. A start made meanwhile (locking or holding) takes it as its own.
    const bool stopped = run != pass && !enabled.Get() && locks.empty();
    if (!IsAttached() || stopped)
    {
        cell->RemoveJob(*job);
        return false;
    }
    locks.push_back(Lock{cell, job->LockSelf()});
    locksByCell.emplace(cell.get(), locks.back().job);
    return true;
}

class CellsLocker::Settling
{
public:
    explicit Settling(CellsLocker& locker) : locker(locker) { ++locker.settling; }
    ~Settling() { --locker.settling; }
    Settling(const Settling&) = delete;
    Settling& operator=(const Settling&) = delete;

private:
    CellsLocker& locker;
};

void CellsLocker::LockRequest()
{
    // Queuing and removing jobs runs the cells' handlers and so the board's hooks: a script may
    // remove this locker, release the board (whose grid this walks), or stop or start the locker.
    Components::HookGuard guard(*this);
    const unsigned pass = run;
    if (LockCells(pass))
        Finish(pass);
}

bool CellsLocker::LockCells(unsigned pass)
{
    bool allLocked = true;
    const CellGrid rows = grid; // the work of a cell may change the grid
    for (const std::vector<CellPtr>& row : rows)
    {
        for (const CellPtr& cell : row)
        {
            // A locker removed meanwhile has let its locks go (Board::OnComponentRemoved).
            if (run != pass || !IsAttached())
                return false;
            if (!cell)
                continue;
            const bool busy = cell->IsBusy();
            bool locked = busy && HoldsOnlyUnlockedWaits(*cell);
            if (!locked)
                locked = HoldsLock(*cell);
            CellJob* spawnJob = cell->GetJob("CellSpawnChip");
            if (!busy || (spawnJob && cell->GetJobs().size() == 1))
            {
                LockCell(cell, pass);
                // Looked up again: queuing the lock ran handlers that may have changed the queue.
                if (spawnJob)
                    if (CellJob* spawn = cell->GetJob("CellSpawnChip"))
                        cell->RemoveJob(*spawn);
            }
            else
                allLocked = allLocked && locked;
        }
    }
    return run == pass && IsAttached() && (allLocked || !waitForAll);
}

void CellsLocker::Finish(unsigned pass)
{
    // This start's functions, taken before any of them runs: the work may start the locker again.
    const Function work = std::move(onLocked);
    onLocked.clear();
    const bool keep = keepLocks;
    Function stopped;
    if (!keep)
    {
        stopped = std::move(onStopped);
        onStopped.clear();
    }
    {
        const Settling scope(*this);
        enabled.Set(false);
        // A switch callback that stopped or started the locker again dropped this start's work.
        if (run == pass && IsAttached() && !work.empty())
            work();
        if (!keep && IsAttached())
            RemoveLocks();
    }
    if (!stopped.empty())
        stopped();
    RunWaitingPass();
}

void CellsLocker::Stop()
{
    Components::HookGuard guard(*this); // removing jobs runs the board's hooks
    ++run;
    // Taken before any hook runs: a hook may start the locker again with functions of its own.
    onLocked.clear();
    const Function stopped = std::move(onStopped);
    onStopped.clear();
    passWaiting = false;
    {
        const Settling scope(*this);
        enabled.Set(false);
        RemoveLocks();
    }
    if (!stopped.empty())
        stopped();
    RunWaitingPass();
}

void CellsLocker::RemoveLocks()
{
    const std::vector<Lock> held = std::move(locks);
    locks.clear();
    locksByCell.clear();
    for (const Lock& lock : held)
    {
        const boost::shared_ptr<Components::IComponent> job = lock.job.lock();
        if (job)
            lock.cell->RemoveJob(static_cast<CellJob&>(*job));
    }
}

void CellsLocker::RunWaitingPass()
{
    if (settling > 0 || !passWaiting)
        return;
    passWaiting = false;
    if (IsAttached() && enabled.Get())
        LockRequest();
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
