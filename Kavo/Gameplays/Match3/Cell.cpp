/*
 * Holds what stands on one place of the board and a queue of jobs that act on it in turn. AddJob
 * starts the first job and disables later ones; OnJobFinishEnd starts the next or, once the queue
 * is empty, tells the handlers that the cell is idle. An idle spawner cell refills itself when it
 * becomes free. Handlers can run scripts that change or release the cell, so the methods hold
 * shared pointers and read the items again after calling out.
 */
#include "Kavo/Gameplays/Match3/Cell.h"

#include "Kavo/Gameplays/Match3/CellSlideItem.h"
#include "Kavo/application/Log.h"
#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/ModelManager.h"

#include <algorithm>
#include <cmath>

namespace Kavo
{
namespace Match3
{

namespace
{

// The wait before an idle spawner fills its free place. A spawn that follows a finished queue uses
// 0 instead, in OnJobFinishEnd.
constexpr float FirstSpawnDelay = 0.28f;
constexpr float Pi = 3.14159265358979323846f;

} // namespace

Cell::Cell(const DataStorage& record, const std::string& backgroundModel, const NameGenerator& chipNameGenerator,
           const Handler& fillUnderChain)
    : chipNameGenerator(chipNameGenerator), fillUnderChain(fillUnderChain)
{
    // Named after its place, so that its reports say which cell they are about.
    if (record.Has("I") && record.Has("J"))
        SetName(PlaceName(record.GetInt("I"), record.GetInt("J")));
    background = CreateObject(backgroundModel, false);
    if (background)
        background->AttachTo(shared_from_this());
    ReadRecord(record);
    if (IsFree())
        OnFree();
}

Cell::~Cell() = default;

// The order matters: the spawner comes last, so that SetSpawn sees the stone and chip and does not
// queue a spawn for a filled place. When a record has both "Chip" and "BonusChip", the first one
// wins.
void Cell::ReadRecord(const DataStorage& record)
{
    if (record.Has("Back"))
    {
        const DataStorage& data = record.GetData("Back");
        SetBack(data.Get("Path", std::string()), data.GetInt("StateIndex", -1));
    }
    if (record.Has("Chain"))
    {
        const DataStorage& data = record.GetData("Chain");
        // The chip under the chain comes from the board, which can reach this cell only once it
        // has stored it: the fill waits until the board attaches the cell.
        const Handler fill = fillUnderChain;
        // Emptied so that SetChain, which asks for a chip when there is none, cannot reach the
        // board yet; put back right after.
        fillUnderChain = Handler();
        SetChain(data.Get("Path", std::string()), data.GetInt("StateIndex", -1));
        fillUnderChain = fill;
        // The record's own chip is read further down, so this test cannot know of it. The callback
        // tests again and asks for a chip only if none has come.
        if (chain && !chip && !fill.empty())
        {
            Cell* self = this;
            SetOnAttach([self] {
                Cell* cell = self; // the next line ends this callback
                cell->SetOnAttach(Callback());
                if (cell->chain && !cell->chip)
                    CallIfSet(cell->fillUnderChain);
            });
        }
    }
    if (record.Has("Stone"))
        SetStone(record.GetData("Stone").Get("Path", std::string()));
    if (record.Has("Chip"))
        SetChip(record.GetData("Chip").Get("Path", std::string()));
    else if (record.Has("BonusChip"))
        SetBonusChip(record.GetData("BonusChip").Get("Path", std::string()));
    SetSpawn(record.GetBool("IsSpawn", false));
}

// A zero size when the background could not be made.
Vector Cell::GetCellSize() const
{
    return background ? Kavo::GetSize(background) : Vector();
}

// --- Items ---

std::string Cell::PlaceName(int i, int j)
{
    return "(" + std::to_string(i) + ", " + std::to_string(j) + ")";
}

// A model that is missing (or empty) would give an item with none of its keys: an invisible chip
// that never moves. Such an item is not made, and the slot keeps what it had.
bool Cell::IsItemModel(const std::string& path)
{
    return !GetModelManager().GetModel(path).GetData().IsEmpty();
}

bool Cell::HasItemModel(const std::string& path, const char* item) const
{
    if (IsItemModel(path))
        return true;
    GetLog()->WriteError("Cell \"" + GetName() + "\": there is no " + item + " model \"" + path +
                         "\"; the cell gets no " + item);
    return false;
}

template <typename T> boost::shared_ptr<T> Cell::MakeItem(const std::string& path)
{
    boost::shared_ptr<T> item = CreateObject<T>(path);
    Adopt(item);
    return item;
}

void Cell::Adopt(const ObjectPtr& item)
{
    if (item)
        item->AttachTo(shared_from_this());
}

// An item that leaves its slot leaves the cell too, so it is not drawn any more.
void Cell::DetachItem(const ObjectPtr& item)
{
    if (item)
        item->Detach();
}

// Putting the same chip again does not detach it first. The handlers hear of the chip at once, as
// no user move, and chipChanged stays set for ReportQueueEnd.
void Cell::PutChip(const boost::shared_ptr<Chip>& newChip)
{
    if (chip != newChip)
        DetachItem(chip);
    chip = newChip;
    Adopt(chip);
    chipChanged = true;
    CallAll(OnNewChipHandlers, false);
}

// An empty path empties the slot and reports the cell through OnFree; a path without a model
// leaves the old chip in place.
void Cell::SetChip(const std::string& path)
{
    if (path.empty())
    {
        DetachItem(chip);
        chip.reset();
        chipChanged = true;
        OnFree();
        return;
    }
    if (HasItemModel(path, "chip"))
        PutChip(CreateObject<Chip>(path));
}

// Works like SetChip, except that emptying the slot calls OnFree only for a spawner.
void Cell::SetBonusChip(const std::string& path)
{
    if (path.empty())
    {
        DetachItem(chip);
        chip.reset();
        chipChanged = true;
        if (spawn)
            OnFree();
        return;
    }
    if (HasItemModel(path, "bonus chip"))
        PutChip(CreateObject<BonusChip>(path));
}

void Cell::InsertChip(const boost::shared_ptr<Chip>& newChip)
{
    PutChip(newChip);
}

// An empty path removes the stone and then calls OnFree, even if there was none.
void Cell::SetStone(const std::string& path)
{
    if (!path.empty())
    {
        if (!HasItemModel(path, "stone"))
            return;
        // Replacing a stone is not reported as an addition, so that each added call can be paired
        // with one removed call.
        const bool replaced = stone != nullptr;
        DetachItem(stone);
        stone = MakeItem<Stone>(path);
        if (!replaced)
            CallIfSet(onStoneAdded);
        return;
    }
    if (stone)
    {
        DetachItem(stone);
        stone.reset();
        CallIfSet(onStoneRemoved);
    }
    OnFree();
}

// Removing a chain does not call OnFree. A new chain over an empty slot asks the board for a chip
// to hold. State index -1 keeps the state the model gave.
void Cell::SetChain(const std::string& path, int stateIndex)
{
    if (path.empty())
    {
        DetachItem(chain);
        chain.reset();
        return;
    }
    if (!HasItemModel(path, "chain"))
        return;
    DetachItem(chain);
    chain = MakeItem<Chain>(path);
    if (stateIndex != -1 && chain)
        chain->SetStateIndex(stateIndex);
    if (!chip)
        CallIfSet(fillUnderChain);
}

void Cell::SetBack(const std::string& path, int stateIndex)
{
    if (path.empty())
    {
        if (back)
        {
            DetachItem(back);
            back.reset();
            CallIfSet(onBackRemoved);
        }
        return;
    }
    if (!HasItemModel(path, "back"))
        return;
    // As with stones, exchanging one back for another reports neither a removal nor an addition.
    const bool replaced = back != nullptr;
    DetachItem(back);
    back = MakeItem<Multilayered>(path);
    if (stateIndex != -1 && back)
        back->SetStateIndex(stateIndex);
    if (!replaced)
        CallIfSet(onBackAdded);
}

// Each switch to true makes a fresh spawner. If the place has neither stone nor chip, OnFree then
// queues the first spawn, provided no job is running.
void Cell::SetSpawn(bool isSpawn)
{
    if (!isSpawn)
    {
        spawn.reset();
        return;
    }
    spawn.reset(new Spawn(chipNameGenerator));
    if (!stone && !chip)
        OnFree();
}

// The spawner goes first and OnFree is not called, so nothing refills the place. Queued jobs are
// left alone; ClearJobs deals with them.
void Cell::Clear()
{
    const bool hadBack = back != nullptr;
    const bool hadStone = stone != nullptr;
    spawn.reset();
    DetachItem(back);
    back.reset();
    DetachItem(chip);
    chip.reset();
    DetachItem(chain);
    chain.reset();
    DetachItem(stone);
    stone.reset();
    // Reported only after every slot is empty, so a handler never meets a half-cleared cell.
    if (hadBack)
        CallIfSet(onBackRemoved);
    if (hadStone)
        CallIfSet(onStoneRemoved);
}

// A script's match condition may clear either cell: both chips are held over the question.
bool Cell::IsMatching(const Cell& other, bool userSwap) const
{
    const boost::shared_ptr<Chip> asking = chip;
    const boost::shared_ptr<Chip> asked = other.chip;
    return asking && asked && asking->IsMatching(*asked, userSwap);
}

// --- Job queue ---

bool Cell::IsBusy() const
{
    // A job that is finishing no longer counts, though it stays in the queue until OnJobFinishEnd.
    // A cell can therefore be idle while its queue is not yet empty.
    return std::any_of(jobs.begin(), jobs.end(), [](const CellJob* job) { return !job->IsFinishing(); });
}

// Several jobs of one kind can be queued at once, and each needs a component name of its own:
// "MoveChip0", then "MoveChip1" while the first is still there.
std::string Cell::FreeJobName(const std::string& name) const
{
    for (int index = 0;; ++index)
    {
        std::string candidate = name + std::to_string(index);
        if (!HasComponent(candidate))
            return candidate;
    }
}

// Takes over the job; a null job or one made for another cell is refused, and the refused job is
// destroyed. The result can also be null for a job that was queued but removed again by a start
// handler, so callers must check it.
CellJob* Cell::AddJob(std::unique_ptr<CellJob> job, const std::string& name)
{
    if (!job)
        return nullptr;
    if (&job->GetCell() != this)
    {
        GetLog()->WriteError("Cell \"" + GetName() + "\": a job made for another cell cannot be queued here");
        return nullptr;
    }
    CellJob* added = static_cast<CellJob*>(AddComponent(job.release(), FreeJobName(name)));
    if (!added)
        return nullptr;
    // The switch's callback and the handlers may run scripts that remove the job: a job gone
    // meanwhile is not handed back.
    const boost::shared_ptr<Components::IComponent> keepJob = added->LockSelf();
    // Taken before the push. A job that is still finishing counts as well, so a new one waits,
    // disabled, until OnJobFinishEnd has dealt with it.
    const bool startsQueue = jobs.empty();
    jobs.push_back(added);
    if (!startsQueue)
        added->enabled.Set(false);
    if (startsQueue && added->IsAttached())
    {
        // ReportQueueEnd uses this to tell whether the slot was empty when the queue began.
        chipAtQueueStart = chip ? chip->GetName() : std::string();
        CallAll(OnJobsStartHandlers);
    }
    return added->IsAttached() ? added : nullptr;
}

// From here on IsBusy ignores the job, but it keeps its place until OnJobFinishEnd, so the next
// job does not start yet.
void Cell::OnJobFinishBegin(CellJob& job)
{
    job.SetFinishing();
}

void Cell::OnJobFinishBegin()
{
    if (!jobs.empty())
        OnJobFinishBegin(*jobs.front());
}

void Cell::OnJobFinishEnd()
{
    if (!jobs.empty())
        OnJobFinishEnd(*jobs.front());
}

// Ends a job wherever it stands in the queue. It is taken out of the list before anything else
// runs, so when Remove leads to OnComponentRemoved the job is no longer found and is not ended
// twice.
void Cell::OnJobFinishEnd(CellJob& finished)
{
    auto place = std::find(jobs.begin(), jobs.end(), &finished);
    if (place == jobs.end())
        return; // already ended (removed while it was finishing)
    // Only the end of the front job starts another; a job taken from further back leaves the front
    // one running.
    const bool wasFront = place == jobs.begin();
    jobs.erase(place);
    // The handlers below may release the board, and with it this cell; the update pass that may be
    // running holds the job until it is over.
    const ObjectPtr self = LockSelf();
    const boost::shared_ptr<Components::IComponent> keepAlive = finished.LockSelf();
    const bool userMove = finished.IsUserMove();
    // When only finishing jobs are left, the result is reported now, but the handlers at the end
    // wait until the last of them has gone.
    if (IsBusy())
    {
        if (wasFront)
            StartFrontJob();
    }
    else
        ReportQueueEnd(finished);
    finished.Remove();
    // The report above may have queued new jobs; the last of those will then announce the end.
    if (!jobs.empty())
        return;
    // Queued before the handlers are called, so they find a spawner already busy and not free for
    // other use.
    if (spawn && IsFree())
        AddJob(std::unique_ptr<CellJob>(new CellSpawnChip(0, *this, std::string())), "SpawnAfterJobs");
    CallAll(OnJobsFinishHandlers, userMove);
}

// Needs a queue that is not empty. A front job already finishing is left alone: its own end will
// move the queue on.
void Cell::StartFrontJob()
{
    CellJob* front = jobs.front();
    if (front->IsFinishing())
        return;
    // The switch's callback may remove the job (which starts the next one then).
    const boost::shared_ptr<Components::IComponent> keepFront = front->LockSelf();
    front->enabled.Set(true);
    if (front->IsAttached())
        front->OnStart();
}

// A chip counts as new if it was changed, or if the slot was empty when the queue began. Starting
// empty and ending with a chip calls the new-chip handlers; ending with no chip, stone or chain
// calls OnFree.
void Cell::ReportQueueEnd(const CellJob& finished)
{
    if ((chipChanged || chipAtQueueStart.empty()) && chip)
    {
        chipChanged = false;
        chipAtQueueStart.clear();
        CallAll(OnNewChipHandlers, finished.IsUserMove());
        return;
    }
    chipAtQueueStart.clear();
    if (!chip && !stone && !chain)
        OnFree();
}

// Goes through both finishing steps, so the next job starts and the handlers run as after a normal
// end. A job that is not queued is ignored.
void Cell::RemoveJob(CellJob& job)
{
    if (std::find(jobs.begin(), jobs.end(), &job) == jobs.end())
        return;
    OnJobFinishBegin(job);
    OnJobFinishEnd(job);
}

// Keeps the queue right when a job's component is removed directly and not through RemoveJob. A
// component that is no queued job is ignored.
void Cell::OnComponentRemoved(Components::IComponent& component)
{
    const auto place = std::find_if(jobs.begin(), jobs.end(), [&component](CellJob* job)
                                    { return static_cast<Components::IComponent*>(job) == &component; });
    if (place == jobs.end())
        return;
    CellJob& job = **place;
    // During destruction only the pointer is dropped: no next job starts and no handler hears of
    // it.
    if (IsDestroying())
    {
        jobs.erase(place);
        return;
    }
    OnJobFinishBegin(job);
    OnJobFinishEnd(job);
}

void Cell::ClearJobs()
{
    // Walks a copy, since each removal may start, remove or add other jobs. A pointer is used only
    // after it was found in the live queue again, and jobs added meanwhile stay.
    const Jobs queued = jobs;
    for (CellJob* job : queued)
        if (std::find(jobs.begin(), jobs.end(), job) != jobs.end())
            RemoveJob(*job);
}

CellJob* Cell::GetJob(const std::string& typeName) const
{
    for (CellJob* job : jobs)
        if (job->Named::GetName() == typeName)
            return job;
    return nullptr;
}

// The cell owns the job until TakeUnqueuedJob hands it over. The returned pointer stays good when
// the list grows, since only the owning pointers move.
CellJob* Cell::KeepUnqueuedJob(std::unique_ptr<CellJob> job)
{
    unqueuedJobs.push_back(std::move(job));
    return unqueuedJobs.back().get();
}

std::unique_ptr<CellJob> Cell::TakeUnqueuedJob(CellJob& job)
{
    for (auto place = unqueuedJobs.begin(); place != unqueuedJobs.end(); ++place)
    {
        if (place->get() == &job)
        {
            // Moved out before the erase, which would otherwise destroy the job. A job not kept
            // here gives null.
            std::unique_ptr<CellJob> taken = std::move(*place);
            unqueuedJobs.erase(place);
            return taken;
        }
    }
    return nullptr;
}

// --- Movement ---

CellSlideItem* Cell::MoveChip(const Vector& dpos, float velocity, bool doBackSlide, bool userMove)
{
    // Null is returned for an empty slot, for a velocity that cannot be used, and when a start
    // handler has removed the new job.
    if (!chip)
    {
        GetLog()->WriteError("Cell \"" + GetName() + "\": MoveChip needs a chip");
        return nullptr;
    }
    if (!IsUsableVelocity(velocity))
    {
        GetLog()->WriteError("Cell \"" + GetName() + "\": a chip cannot slide at the velocity " +
                             std::to_string(velocity));
        return nullptr;
    }
    CellJob* job = AddJob(std::unique_ptr<CellJob>(new CellSlideItem(*this, doBackSlide, userMove, dpos, velocity)),
                          "MoveChip");
    // An ordinary slide sets the bounce flag and a back slide clears it, so a bounce is marked as
    // not to bounce again.
    if (chip) // the queue's hooks may have taken it
        chip->SetCanBounce(!doBackSlide);
    // Keeps the direction of the fall through a bounce: a back slide of (0, -20) is stored as (0,
    // 20). OnFallDown reads it.
    lastChipDPos = doBackSlide ? -dpos : dpos;
    return static_cast<CellSlideItem*>(job);
}

// Exchanges the chips at once and then slides each into its new cell; dpos is the way the chip
// arriving in this cell travels. Either slot may be empty.
void Cell::SwapChips(Cell& other, const Vector& dpos, float velocity, bool userMove)
{
    // Selection belongs to the cell, so a chip is deselected before it leaves for the other one.
    if (selected && chip)
        chip->OnDeselect();
    if (other.selected && other.chip)
        other.chip->OnDeselect();
    std::swap(chip, other.chip);
    chipChanged = true;
    other.chipChanged = true;
    // Attaching, moving and queuing run hooks that may change either chip: each step reads the
    // chip it moves again.
    const ObjectPtr self = LockSelf();
    const ObjectPtr keepOther = other.LockSelf();
    if (const boost::shared_ptr<Chip> arrived = chip)
    {
        Adopt(arrived);
        // The chip already belongs to its new cell, so it is set back by the way it came and then
        // slides in. From 0 with dpos (60, 0) it starts at -60 and ends at 0; the other chip
        // starts at 60 and slides by -60.
        if (Components::Transform* transform = arrived->GetTransform())
            transform->SetPositionBy(-dpos);
        if (chip)
            MoveChip(dpos, velocity, false, userMove);
    }
    if (const boost::shared_ptr<Chip> arrived = other.chip)
    {
        other.Adopt(arrived);
        if (Components::Transform* transform = arrived->GetTransform())
            transform->SetPositionBy(dpos);
        if (other.chip)
            other.MoveChip(-dpos, velocity, false, userMove);
    }
    // Only a swap with an empty slot frees a place, and the cell that gave its chip away reports
    // it.
    if (chip && !other.chip)
        other.OnFree();
    else if (!chip && other.chip)
        OnFree();
}

void Cell::OnFallDown(float velocity, bool userMove)
{
    if (!chip)
    {
        GetLog()->WriteError("Cell \"" + GetName() + "\": OnFallDown needs a chip");
        return;
    }
    // Only a mostly downward move bounces: one at most 45 degrees to either side of straight down.
    const float angle = lastChipDPos.GetAngle();
    const float tolerance = 1e-5f; // an exact diagonal must not fall out by rounding
    if (angle < Pi / 4 - tolerance || angle > 3 * Pi / 4 + tolerance)
        return;
    const bool straight = lastChipDPos.x == 0 && lastChipDPos.y > 0;
    // A straight fall bounces back a quarter of its way, a slanted one an eighth of its height:
    // (0, 80) gives -20 and (80, 80) gives -10. Half the background's height is the limit, so with
    // a height of 30 the first becomes -15. Without a background the bounce is zero.
    float bounce = lastChipDPos.y * (straight ? -0.25f : -0.125f);
    const float limit = (background ? GetSizeWithChildren(background).y : 0) / 2;
    if (std::fabs(bounce) > limit)
        bounce = -limit;
    MoveChip(Vector(0, bounce), velocity, true, userMove);
    CallAll(OnChipFallDownHandlers);
}

// --- Reactions ---

// The handlers and the items' state changes run hooks that may change the items: each item is
// read again after them, and only the item that was matched leaves its slot.
void Cell::OnMatch(bool applyBackExceptions)
{
    // One match removes one layer: a stone takes it alone, then a chain, and only a cell with
    // neither has its back and chip matched.
    const ObjectPtr self = LockSelf();
    CallAll(OnMatchHandlers);
    if (const boost::shared_ptr<Stone> matched = stone)
    {
        DetachItem(matched);
        if (stone == matched)
            stone.reset();
        CallIfSet(onStoneRemoved);
        return;
    }
    if (const boost::shared_ptr<Chain> matched = chain)
    {
        matched->OnMatch();
        // A state index below zero means that the chain's last layer is gone. Until then the chain
        // stays, and the chip under it is untouched in both cases.
        if (matched->GetStateIndex() < 0 && chain == matched)
        {
            DetachItem(matched);
            chain.reset();
        }
        OnChainMatch();
        return;
    }
    if (back)
    {
        // With the exceptions on, an "OrbBackKiller" chip or a "BackDirty" back spares the back;
        // the chip is still matched below. Without a chip nothing is spared.
        const bool spared = applyBackExceptions && chip &&
                            (chip->GetName() == "OrbBackKiller" || back->GetName() == "BackDirty");
        if (!spared)
            OnBackMatch();
    }
    // Read only now, as OnBackMatch may have changed it. The chip leaves only if its own OnMatch
    // agrees; the freed place is reported when the queue ends.
    const boost::shared_ptr<Chip> matched = chip;
    if (matched && matched->GetMovementCondition() != MC_FALLDOWNONLY && matched->OnMatch() && chip == matched)
    {
        DetachItem(matched);
        chip.reset();
    }
}

// An idle spawner answers by queuing a chip and the handlers hear nothing. A busy spawner calls
// them, and OnJobFinishEnd queues its chip once the jobs are over.
void Cell::OnFree()
{
    if (!spawn || IsBusy())
    {
        CallAll(OnFreeHandlers);
        return;
    }
    AddJob(std::unique_ptr<CellJob>(new CellSpawnChip(FirstSpawnDelay, *this, std::string())), "SpawnWhenFree");
}

void Cell::SpawnChip(const std::string& name)
{
    // The place may have been filled since the spawn was queued.
    if (!IsFree())
        return;
    std::string model = name;
    if (model.empty())
    {
        if (!spawn)
        {
            GetLog()->WriteError("Cell \"" + GetName() + "\" is not a spawner and was given no chip to spawn");
            return;
        }
        model = spawn->GenerateName();
        // A spawner that cannot make a chip would be asked again whenever the cell is free, so the
        // board would never rest: it stops.
        if (model.empty() || !IsItemModel(model))
        {
            const std::string cell = GetName().empty() ? std::string("A cell") : "Cell \"" + GetName() + "\"";
            GetLog()->WriteError(cell + ": its spawner has no chip model to spawn (" +
                                 (model.empty() ? std::string("the board's \"ChipsForRandom\" names no chip model that exists")
                                                : "there is no chip model \"" + model + "\"") +
                                 "); the spawner stops");
            spawn.reset();
            return;
        }
    }
    if (!HasItemModel(model, "chip"))
        return;
    // The slot is known to be empty, so there is no old chip to detach as in PutChip.
    chip = MakeItem<Chip>(model);
    chipChanged = true;
    CallAll(OnNewChipHandlers, false);
}

void Cell::OnSelect()
{
    // Remembered even without a chip, since SwapChips goes by the cell's flag.
    selected = true;
    if (chip)
        chip->OnSelect();
}

void Cell::OnDeselect()
{
    selected = false;
    if (chip)
        chip->OnDeselect();
}

void Cell::OnMouseEnter()
{
    if (chip)
        chip->OnMouseEnter();
}

void Cell::OnMouseLeave()
{
    if (chip)
        chip->OnMouseLeave();
}

void Cell::CallChipMoveFinishHandlers(bool userMove)
{
    CallAll(OnChipMoveFinishHandlers, userMove);
}

// Handlers may change the lists they are in: the calls walk copies.
void Cell::CallAll(const Handlers& handlers)
{
    const Handlers copy = handlers;
    for (const Handler& handler : copy)
        CallIfSet(handler);
}

void Cell::CallAll(const MoveHandlers& handlers, bool userMove)
{
    const MoveHandlers copy = handlers;
    for (const MoveHandler& handler : copy)
        if (!handler.empty())
            handler(userMove);
}

void Cell::CallIfSet(const Handler& handler)
{
    if (!handler.empty())
    {
        // A handler may replace or clear the very member it is stored in; the copy keeps the
        // running function alive.
        const Handler copy = handler;
        copy();
    }
}

} // namespace Match3
} // namespace Kavo
