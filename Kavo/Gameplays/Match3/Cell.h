#pragma once

#include "Kavo/Gameplays/Match3/BonusChip.h"
#include "Kavo/Gameplays/Match3/CellJob.h"
#include "Kavo/Gameplays/Match3/Chip.h"
#include "Kavo/Gameplays/Match3/Multilayered.h"
#include "Kavo/application/Vector.h"
#include "Kavo/object/Object.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Kavo
{

class DataStorage;

namespace Match3
{

class CellSlideItem;

// A cell's spawner: yields the model name of the next chip to spawn.
class Spawn
{
public:
    using NameGenerator = boost::function<std::string()>;
    explicit Spawn(const NameGenerator& generator) : generator(generator) {}
    std::string GenerateName() const { return generator.empty() ? std::string() : generator(); }

private:
    NameGenerator generator;
};

// One place of the board grid: a background, up to five items (back, chain, stone, chip,
// spawner) and a first-in, first-out queue of jobs that run one at a time. The board listens to
// the handler lists and never changes a running cell's items directly.
class Cell : public Object
{
public:
    using Handler = boost::function<void()>;
    using MoveHandler = boost::function<void(bool userMove)>;
    using Handlers = std::vector<Handler>;
    using MoveHandlers = std::vector<MoveHandler>;
    using NameGenerator = Spawn::NameGenerator;
    using Jobs = std::deque<CellJob*>;
    using EffectHook = boost::function<void(const ObjectPtr& piece, float time, const std::string& name)>;

    // Reads "Back", "Chain", "Stone", "Chip" (else "BonusChip") and "IsSpawn" from the record;
    // a cell with neither chip nor stone is then free (OnFree). An item whose model is missing
    // is left out with an error row. With "I" and "J" the cell is named after its place.
    Cell(const DataStorage& record, const std::string& backgroundModel, const NameGenerator& chipNameGenerator,
         const Handler& fillUnderChain);
    ~Cell() override;

    // The size of the background.
    virtual Vector GetCellSize() const;

    // --- Items ---
    void SetChip(const std::string& path);
    void SetBonusChip(const std::string& path);
    void InsertChip(const boost::shared_ptr<Chip>& newChip);
    void SetStone(const std::string& path);
    void SetChain(const std::string& path, int stateIndex);
    void SetBack(const std::string& path, int stateIndex);
    void SetSpawn(bool isSpawn);
    void Clear();

    // The model can make an item: it exists and holds keys.
    static bool IsItemModel(const std::string& path);
    // The name the board gives the cell at (i, j): "(i, j)".
    static std::string PlaceName(int i, int j);

    const ObjectPtr& GetBackground() const { return background; }
    const boost::shared_ptr<Chip>& GetChip() const { return chip; }
    Spawn* GetSpawn() const { return spawn.get(); }
    const boost::shared_ptr<Multilayered>& GetBack() const { return back; }
    const boost::shared_ptr<Chain>& GetChain() const { return chain; }
    const boost::shared_ptr<Stone>& GetStone() const { return stone; }
    const Vector& GetLastChipDPos() const { return lastChipDPos; }
    bool HasChip() const { return chip != nullptr; }
    bool HasMovableChip() const { return chip && !chain && !stone; }
    bool HasSpawn() const { return spawn != nullptr; }
    bool HasBack() const { return back != nullptr; }
    bool HasChain() const { return chain != nullptr; }
    bool HasStone() const { return stone != nullptr; }
    bool IsFree() const { return !chip && !stone; }
    bool IsSelected() const { return selected; }
    // Some queued job has not begun to finish.
    bool IsBusy() const;
    // Both cells hold chips and this one's matches the other's.
    bool IsMatching(const Cell& other, bool userSwap) const;

    // --- Job queue ---

    // Makes the job a component of the cell under the name followed by the first free decimal
    // number from 0 and queues it; it waits (switched off) behind jobs already queued. A job made
    // for another cell is refused (an error row, null).
    CellJob* AddJob(std::unique_ptr<CellJob> job, const std::string& name);
    // Ends that job as if it had finished, without its own effect; nothing when it is not queued.
    void RemoveJob(CellJob& job);
    void ClearJobs();
    // The first queued job of that type name, or null.
    CellJob* GetJob(const std::string& typeName) const;
    const Jobs& GetJobs() const { return jobs; }
    // The two finishing steps of a job (CellJob::Stop and CellJob::Finish).
    void OnJobFinishBegin(CellJob& job);
    void OnJobFinishEnd(CellJob& job);
    // The same for the front job.
    void OnJobFinishBegin();
    void OnJobFinishEnd();

    // Jobs made by scripts wait here, owned by the cell, until a script queues them.
    CellJob* KeepUnqueuedJob(std::unique_ptr<CellJob> job);
    std::unique_ptr<CellJob> TakeUnqueuedJob(CellJob& job);

    // --- Movement ---

    // Queues a slide of the chip; null (with an error row) without a chip or with a velocity that
    // does not move it.
    CellSlideItem* MoveChip(const Vector& dpos, float velocity, bool doBackSlide, bool userMove);
    void SwapChips(Cell& other, const Vector& dpos, float velocity, bool userMove);
    void OnFallDown(float velocity, bool userMove);
    void PushChip(const Vector&, float) {}

    // --- Reactions ---
    void OnMatch(bool applyBackExceptions);
    void OnBackMatch();
    void OnFree();
    void SpawnChip(const std::string& name);
    void OnSelect();
    void OnDeselect();
    void OnMouseEnter();
    void OnMouseLeave();

    void CallChipMoveFinishHandlers(bool userMove);

    Handlers OnFreeHandlers;
    Handlers OnChipFallDownHandlers;
    MoveHandlers OnNewChipHandlers;
    Handlers OnMatchHandlers;
    MoveHandlers OnChipMoveFinishHandlers;
    Handlers OnJobsStartHandlers;
    MoveHandlers OnJobsFinishHandlers;
    EffectHook effectHook;
    Handler onBackAdded;
    Handler onBackRemoved;
    Handler onStoneAdded;
    Handler onStoneRemoved;

protected:
    // A queued job removed some other way than through the queue (a script's Remove) leaves the
    // queue as RemoveJob ends it; while the cell is being destroyed it simply leaves.
    void OnComponentRemoved(Components::IComponent& component) override;

private:
    bool HasItemModel(const std::string& path, const char* item) const;
    template <typename T> boost::shared_ptr<T> MakeItem(const std::string& path);
    void Adopt(const ObjectPtr& item);
    static void DetachItem(const ObjectPtr& item);
    void PutChip(const boost::shared_ptr<Chip>& newChip);
    void ReadRecord(const DataStorage& record);
    void OnChainMatch();
    void PlayBackBreak(int layer);
    void AddEffectPiece(const std::string& model, const struct EffectKeys& keys, const char* hookName);
    void StartFrontJob();
    void ReportQueueEnd(const CellJob& finished);
    std::string FreeJobName(const std::string& name) const;

    static void CallAll(const Handlers& handlers);
    static void CallAll(const MoveHandlers& handlers, bool userMove);
    static void CallIfSet(const Handler& handler);

    NameGenerator chipNameGenerator;
    Handler fillUnderChain;
    ObjectPtr background;
    boost::shared_ptr<Chip> chip;
    std::unique_ptr<Spawn> spawn;
    boost::shared_ptr<Multilayered> back;
    boost::shared_ptr<Chain> chain;
    boost::shared_ptr<Stone> stone;
    Vector lastChipDPos;
    std::string chipAtQueueStart;
    bool chipChanged = false;
    Jobs jobs;
    std::vector<std::unique_ptr<CellJob>> unqueuedJobs;
    bool selected = false;
};

using CellPtr = boost::shared_ptr<Cell>;

} // namespace Match3
} // namespace Kavo
