#pragma once

#include "Kavo/Gameplays/Match3/CellCoord.h"
#include "Kavo/object/Components/Update.h"

#include <boost/function.hpp>
#include <boost/weak_ptr.hpp>

#include <unordered_map>
#include <utility>
#include <vector>

namespace Kavo
{
namespace Match3
{

class CellJob;

// Freezes every cell of a grid before a piece of work that must not overlap with moving chips:
// each idle cell gets a wait job that never ends, and the work runs once all cells are locked.
// The locker holds its wait jobs weakly: a job that someone else removed is simply gone.
// Queuing and removing jobs runs the board's hooks, which may stop or start the locker again: each
// start is heard through its own functions (its locked work once, its stopped work once), and a
// start made while jobs are being removed or the work is finishing locks once that is over.
class CellsLocker : public Components::Update
{
public:
    using Function = boost::function<void()>;

    CellsLocker(Object& owner, const CellGrid& grid);

    int GetUsedmemory() const override;
    // Never saved with the board.
    void Save(DataStorage& data) const override;
    void OnUpdate(float elapsed) override;

    void Start(bool reserved, bool waitForAll, bool keepLocks, const Function& onLocked, const Function& onStopped);
    // One locking pass; runs on every update while the locker is on.
    void LockRequest();
    // Switches off, removes the wait jobs it holds, drops the pending work and runs onStopped.
    void Stop();
    bool IsActive() const;

private:
    struct Lock
    {
        CellPtr cell;
        boost::weak_ptr<Components::IComponent> job;
    };

    // Counts the calls that run hooks where a Start must wait with its locking pass.
    class Settling;

    // One walk over the grid; false when not all cells are locked, or when a hook stopped or
    // started the locker again (the call it made has done its own work).
    bool LockCells(unsigned pass);
    // Runs the locked work, then stops unless the locks are kept.
    void Finish(unsigned pass);
    void RemoveLocks();
    // The locking pass of a start made while hooks ran, once they are over.
    void RunWaitingPass();
    bool LockCell(const CellPtr& cell, unsigned pass);
    bool HoldsLock(const Cell& cell) const;

    const CellGrid& grid;
    Function onLocked;
    Function onStopped;
    // In locking order (Stop lets them go in that order), and by cell for HoldsLock.
    std::vector<Lock> locks;
    std::unordered_multimap<const Cell*, boost::weak_ptr<Components::IComponent>> locksByCell;
    bool reserved = false;
    bool waitForAll = true;
    bool keepLocks = false;
    // Counts starts and stops: a walk or a finish whose hooks stopped or started the locker again
    // leaves the rest to that call.
    unsigned run = 0;
    int settling = 0;
    bool passWaiting = false;
};

} // namespace Match3
} // namespace Kavo
