/*
 * Runs timed work on a cell and ends it in a fixed order. The concrete jobs count down in OnUpdate
 * and pass their effect to FinishWith, which brackets it between Stop and Finish. Those two only
 * report to the cell, which owns the queue and decides what runs next. Start and finish functions
 * are called through copies because they may replace themselves.
 */
#include "Kavo/Gameplays/Match3/CellJob.h"

#include "Kavo/Gameplays/Match3/Cell.h"
#include "Kavo/application/Log.h"
#include "Kavo/object/Components/HookGuard.h"

#include <exception>

namespace Kavo
{
namespace Match3
{

CellJob::CellJob(Cell& cell, const std::string& typeName, bool userMove)
    : Update(cell), Named(typeName), cell(cell), userMove(userMove)
{
}

int CellJob::GetUsedmemory() const
{
    return Update::GetUsedmemory() + int(sizeof(*this) - sizeof(Update));
}

void CellJob::Save(DataStorage&) const {}

void CellJob::Stop()
{
    // The job is switched off and the cell told before the finish function runs, so that function
    // already finds the job ending.
    enabled.Set(false);
    cell.OnJobFinishBegin(*this);
    if (!finishFunction.empty())
    {
        const Function function = finishFunction; // it may replace itself
        function();
    }
}

void CellJob::Finish()
{
    cell.OnJobFinishEnd(*this);
}

void CellJob::OnStart()
{
    if (!startFunction.empty())
    {
        const Function function = startFunction;
        function();
    }
}

void CellJob::FinishWith(const Function& effect)
{
    // The cell lets the job go in Finish, and the effect may run scripts: the job and its cell
    // live until this call returns.
    Components::HookGuard guard(*this);
    try
    {
        // Stop shares the try with the effect, so a finish function that throws also skips the
        // effect, and control still reaches Finish below.
        Stop();
        // A job that the finish function removed has been ended without its effect.
        if (!effect.empty() && IsAttached())
            effect();
    }
    catch (const std::exception& error)
    {
        GetLog()->WriteError(Named::GetName() + " on cell \"" + cell.GetName() + "\" failed while finishing: " + error.what());
    }
    Finish();
}

CellDoNothing::CellDoNothing(float duration, Cell& cell) : CellJob(cell, "CellDoNothing", false), duration(duration) {}

void CellDoNothing::OnUpdate(float elapsed)
{
    // Without this test an endless wait would count down further from its negative duration and
    // finish on its first update.
    if (duration <= 0)
        return;
    duration -= elapsed;
    if (duration <= 0)
        FinishWith(Function());
}

CellProceedMatch::CellProceedMatch(float delay, Cell& cell, bool applyBackExceptions)
    : CellJob(cell, "CellProceedMatch", false), delay(delay), applyBackExceptions(applyBackExceptions)
{
}

void CellProceedMatch::OnUpdate(float elapsed)
{
    delay -= elapsed;
    // A delay of 0 or less finishes on the first update, unlike the duration of CellDoNothing.
    if (delay <= 0)
    {
        Cell& target = GetCell();
        const bool exceptions = applyBackExceptions;
        FinishWith([&target, exceptions] { target.OnMatch(exceptions); });
    }
}

CellSpawnChip::CellSpawnChip(float delay, Cell& cell, const std::string& chipName)
    : CellJob(cell, "CellSpawnChip", false), delay(delay), chipName(chipName)
{
}

void CellSpawnChip::OnUpdate(float elapsed)
{
    delay -= elapsed;
    if (delay <= 0)
    {
        Cell& target = GetCell();
        // The effect captures the cell and a copy of the name, so it does not read the job's
        // fields after Stop has run the finish function.
        const std::string name = chipName;
        FinishWith([&target, name] { target.SpawnChip(name); });
    }
}

std::unique_ptr<CellDoNothing> CreateCellDoNothing(Cell& cell, float duration)
{
    return std::unique_ptr<CellDoNothing>(new CellDoNothing(duration, cell));
}

bool HasDoNothingJobWithoutLifetime(const Cell& cell)
{
    for (const CellJob* job : cell.GetJobs())
    {
        const CellDoNothing* wait = dynamic_cast<const CellDoNothing*>(job);
        // The exact comparison works because OnUpdate leaves durations of 0 or less untouched. A
        // wait made with another such value, say 0, is endless too but is not found here.
        if (wait && wait->GetDuration() == CellDoNothing::WithoutLifetime)
            return true;
    }
    return false;
}

} // namespace Match3
} // namespace Kavo
