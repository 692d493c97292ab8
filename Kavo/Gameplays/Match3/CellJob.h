#pragma once

#include "Kavo/object/Components/Update.h"
#include "Kavo/resources/Named.h"

#include <boost/function.hpp>

#include <memory>
#include <string>

namespace Kavo
{
namespace Match3
{

class Cell;

// Something that takes time on a cell: an update component of the cell that runs only while it
// is the front of the cell's job queue. Every job ends the same way: Stop (the cell stops
// counting it busy), the job's own effect, Finish (the cell takes it out of the queue, starts the
// next one and lets it go). A job ended from outside (Cell::RemoveJob) skips its effect.
class CellJob : public Components::Update, public Named
{
public:
    using Function = boost::function<void()>;

    CellJob(Cell& cell, const std::string& typeName, bool userMove);

    int GetUsedmemory() const override;
    // Jobs are never saved with the cell.
    void Save(DataStorage& data) const override;

    Cell& GetCell() const { return cell; }
    // Switches the job off, tells the cell it is finishing, then runs the finish function.
    void Stop();
    // Tells the cell the job has ended; the cell lets it go.
    void Finish();
    void OnStart();
    bool IsUserMove() const { return userMove; }
    bool IsLocked() const { return locked; }
    void SetLocked(bool value) { locked = value; }
    void SetStartFunction(const Function& function) { startFunction = function; }
    void SetFinishFunction(const Function& function) { finishFunction = function; }
    // Set by the cell between Stop (or RemoveJob) and the job's end.
    bool IsFinishing() const { return finishing; }
    void SetFinishing() { finishing = true; }

protected:
    // Stop, the effect, Finish. A failing finish function or effect is reported and the job
    // still finishes, so the cell never keeps a stopped job at its front.
    void FinishWith(const Function& effect);

private:
    Function startFunction;
    Function finishFunction;
    Cell& cell;
    bool locked = false;
    bool userMove;
    bool finishing = false;
};

// Waits for its duration; a duration of 0 or less never runs out (the job holds its cell until
// it is removed).
class CellDoNothing : public CellJob
{
public:
    // The duration the engine uses for a job that waits until it is removed.
    static constexpr float WithoutLifetime = -8;

    CellDoNothing(float duration, Cell& cell);
    void OnUpdate(float elapsed) override;
    float GetDuration() const { return duration; }

private:
    float duration;
};

// Matches the cell once its delay has run out.
class CellProceedMatch : public CellJob
{
public:
    CellProceedMatch(float delay, Cell& cell, bool applyBackExceptions);
    void OnUpdate(float elapsed) override;

    float delay;

private:
    bool applyBackExceptions;
};

// Puts a chip into the free cell once its delay has run out; an empty name lets the cell's
// spawner choose.
class CellSpawnChip : public CellJob
{
public:
    CellSpawnChip(float delay, Cell& cell, const std::string& chipName);
    void OnUpdate(float elapsed) override;

private:
    float delay;
    std::string chipName;
};

// A new CellDoNothing for the cell, not queued; the caller adds it with Cell::AddJob.
std::unique_ptr<CellDoNothing> CreateCellDoNothing(Cell& cell, float duration = CellDoNothing::WithoutLifetime);
// Whether a queued job of the cell is a CellDoNothing that waits until it is removed.
bool HasDoNothingJobWithoutLifetime(const Cell& cell);

} // namespace Match3
} // namespace Kavo
