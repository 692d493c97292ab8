/*
 * Finds lines of matching chips on the board and turns them into jobs on their cells. When a cell
 * or a swapped pair comes to rest, TestMatchAndProceed looks for a line with FindMatch, asks the
 * hooks through RequestProceedMatch and then queues one CellProceedMatch job per cell, each a step
 * later than the one before. Neighbour stones, ApplyMatch and BlowCell queue the same type of job.
 * Match conditions, hooks and attaching can run scripts, so cells and chips are held by shared
 * pointers and components are looked up again after such calls.
 */
#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/Gameplays/Match3/BoardHooks.h"
#include "Kavo/Gameplays/Match3/CellJob.h"
#include "Kavo/Gameplays/Match3/EffectKeys.h"
#include "Kavo/object/AfterEffectsComposition.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Update/SpriteAnimation.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/ObjectList.h"
#include "Kavo/resources/Model.h"

#include <algorithm>

namespace Kavo
{
namespace Match3
{

// Steps away from the centre by (di, dj) and returns the matching cells nearest first, without the
// centre itself. Each candidate is tested against the whole run gathered so far, not just against
// its neighbour. From (4, 3) with step (0, -1) the result can be (4, 2), (4, 1); JoinSides relies
// on that order.
std::vector<CellCoord> Board::WalkMatching(bool userSwap, const CellCoord& centre, int di, int dj) const
{
    std::vector<CellCoord> found;
    std::vector<CellPtr> run{GetCellSafe(centre)};
    CellCoord p(centre.i + di, centre.j + dj);
    while (IsCellExists(p))
    {
        // Held: the match conditions run scripts.
        const CellPtr cell = Cells[p.i][p.j];
        // A busy cell ends the walk even if its chip would match, since its queued jobs may still
        // change that chip. Testing this first also spares the scripts a needless question.
        if (cell->IsBusy() || !AllCellsMatch(cell, run, userSwap))
            break;
        found.push_back(p);
        run.push_back(cell);
        p = CellCoord(p.i + di, p.j + dj);
    }
    return found;
}

namespace
{

// The two sides of a line through the centre, joined in board order when their chips match
// each other; else only the longer side (the lower or right one on a tie).
std::deque<CellCoord> JoinSides(const Board& board, bool userSwap, const CellCoord& centre,
                                const std::vector<CellCoord>& before, const std::vector<CellCoord>& after)
{
    // With an empty side the loops never run, so the sides count as compatible and the other side
    // is kept whole. After the first mismatch the && stops asking further pairs.
    bool compatible = true;
    for (const CellCoord& a : before)
        for (const CellCoord& b : after)
            compatible = compatible && AreCellsMatching(board.GetCellSafe(a), board.GetCellSafe(b), userSwap);
    // The side before the centre comes nearest first, so pushing it to the front restores board
    // order: centre (2, 3) with (2, 2), (2, 1) becomes (2, 1), (2, 2), (2, 3).
    std::deque<CellCoord> line{centre};
    // Exactly one side is kept when they do not match each other. Sides of 2 and 1 keep the first,
    // a line of 3 with the centre; sides of 1 and 1 keep the second, a line of 2, which FindMatch
    // then rejects.
    const bool keepBefore = compatible || before.size() > after.size();
    const bool keepAfter = compatible || !keepBefore;
    if (keepBefore)
        for (const CellCoord& c : before)
            line.push_front(c);
    if (keepAfter)
        for (const CellCoord& c : after)
            line.push_back(c);
    return line;
}

} // namespace

// Returns an empty match when the cell or its chip is missing, or when neither line reaches three
// cells. Only one line is ever taken, so where a row and a column cross, the shorter one is left
// out. Whether the centre itself is idle is left to RequestProceedMatch.
PossibleMatch Board::FindMatch(bool userSwap, const CellCoord& c) const
{
    PossibleMatch match;
    const CellPtr centre = GetCellSafe(c);
    if (!centre || !centre->HasChip())
        return match;
    const std::deque<CellCoord> column =
        JoinSides(*this, userSwap, c, WalkMatching(userSwap, c, -1, 0), WalkMatching(userSwap, c, 1, 0));
    const std::deque<CellCoord> row =
        JoinSides(*this, userSwap, c, WalkMatching(userSwap, c, 0, -1), WalkMatching(userSwap, c, 0, 1));
    // The row wins a tie: 3 and 3 gives the row, while a row of 2 and a column of 4 gives the
    // column. Sizes include the centre, so 3 means two matching cells beside it.
    const std::deque<CellCoord>& longer = row.size() >= column.size() ? row : column;
    if (longer.size() >= 3)
        match.coords = longer;
    return match;
}

// True only when a line was found, all its cells were idle and the hook agreed; otherwise no match
// job has been queued.
bool Board::TestMatchAndProceed(bool userSwap, const CellCoord& c)
{
    const PossibleMatch match = FindMatch(userSwap, c);
    return !match.IsEmpty() && RequestProceedMatch(match);
}

void Board::TestAllCellsForMatches()
{
    // The coordinates are collected before the first test, because matches started in the loop run
    // scripts. A later cell of a line already taken finds its neighbours busy, so the line is not
    // queued twice.
    const std::vector<CellCoord> coords = GetNonEmptyCellCoords();
    for (const CellCoord& c : coords)
        TestMatchAndProceed(false, c);
}

// Called when the cell's queue has run empty. The fall test comes first: if it gives the cell a
// new job, the swap test below waits and RequestProceedMatch turns down a line through this cell.
// Matches are looked for in game mode 0 only, but the notice and the hook at the end come in every
// mode.
void Board::OnCellJobsFinish(const CellCoord& c, bool userMove)
{
    TestChipFallDownPossibility(c, userMove);
    if (GameMode == 0)
    {
        // A swap is tested as a pair once both its cells are idle; each pair for its own run.
        auto settling = std::find_if(SettlingSwaps.begin(), SettlingSwaps.end(), [&](const CellCoordsPair& p) {
            return p.coord1 == c || p.coord2 == c;
        });
        if (settling != SettlingSwaps.end())
        {
            // Copied and erased before the pair is tested: erasing ends the iterator, and the test
            // may queue jobs whose end leads back into this function.
            const CellCoordsPair pair = *settling;
            const CellPtr a = GetCellSafe(pair.coord1);
            const CellPtr b = GetCellSafe(pair.coord2);
            // The first cell of the pair to finish finds its partner still busy and leaves the
            // pair in the list; the second one then tests both. A cell that no longer exists
            // counts as idle, so it cannot hold the pair up.
            if (!(a && a->IsBusy()) && !(b && b->IsBusy()))
            {
                SettlingSwaps.erase(settling);
                OnUserSwapSettled(pair);
            }
        }
        else if (std::none_of(PendingSwaps.begin(), PendingSwaps.end(), [&](const CellCoordsPair& p) {
                     // A cell named in a pending swap gets no match test of its own here.
                     return p.coord1 == c || p.coord2 == c;
                 }))
            TestMatchAndProceed(false, c);
    }
    NotifyStateChanged();
    CallHook("OnCellJobsFinish", c);
}

// Both ends are tested as a user's swap. If the first match already takes in the second cell, that
// cell is busy by then and its own test is refused.
void Board::OnUserSwapSettled(const CellCoordsPair& pair)
{
    TestMatchAndProceed(true, pair.coord1);
    TestMatchAndProceed(true, pair.coord2);
}

// Every cell must exist and be idle before the hook is asked, and the hook may still refuse. No
// job is queued until both have passed, so a refused match leaves the cells without new jobs.
bool Board::RequestProceedMatch(const PossibleMatch& match)
{
    for (const CellCoord& c : match.coords)
    {
        const CellPtr cell = GetCellSafe(c);
        if (!cell || cell->IsBusy())
            return false;
    }
    if (!AskHook("ProceedMatchRequest", match))
        return false;
    ProceedMatch(match);
    return true;
}

// The effects list has one entry per existing cell, in match order, with a null entry for a
// chained cell, so scripts can pair effects with cells by position.
void Board::ProceedMatch(const PossibleMatch& match)
{
    float delay = 0;
    std::vector<ObjectPtr> effects;
    for (const CellCoord& c : match.coords)
    {
        const CellPtr cell = GetCellSafe(c);
        if (!cell)
            continue;
        // A chained cell waits at least one second, but the running delay is not raised with it.
        // With a CellMatchDelay of 0.1 and the second of three cells chained, the waits are 0, 1
        // and 0.2.
        const bool chained = cell->HasChain();
        const float wait = chained ? std::max(delay, 1.0f) : delay;
        // The effect copies the chip, so it is made before the job is queued, while no start
        // handler has yet had a chance to change that chip. A chained cell loses its chain layer
        // and keeps its chip, so there is nothing to show falling.
        effects.push_back(chained ? ObjectPtr() : CreateFallingEffect(delay, c));
        cell->AddJob(std::unique_ptr<CellJob>(new CellProceedMatch(wait, *cell, true)), "CellProceedMatch");
        delay += CellMatchDelay;
    }
    // Walks a copy, since a handler may add or remove handlers.
    const auto handlers = ProceedMatchHandlers;
    for (const MatchFunction& handler : handlers)
        if (handler)
            handler(match);
    CallHook("OnProceedMatch", match, MakeObjectList(ScriptManager::GetInstance()->GetLuaState(), &effects));
}

namespace
{

// How long a blown cell stays held for its falling effect.
constexpr float BlowHoldTime = 0.3f;
// The model of the object that marks a blown cell.
const char* const ExplosionModel = "Explosion";

// The pop and fade of a matched chip's copy, starting after the delay.
EffectKeys PopAndFade(float d, const Vector& s, float a)
{
    EffectKeys keys;
    keys.ignoreOnPush = true;
    keys.scales = {{0.f, s}};
    keys.alphas = {{0.f, a}};
    keys.angles = {{0.f, 0.f}};
    // A second key with the same value holds the look until the delay is over; otherwise the pop
    // would already begin at time 0. Without a delay it would only repeat the first key.
    if (d > 0)
    {
        keys.scales.push_back({d, s});
        keys.alphas.push_back({d, a});
        keys.angles.push_back({d, 0.f});
    }
    // The sizes are multiples of the copy's own scale. With a delay of 0.2 it reaches 1.25 at
    // 0.255, 1 at 0.31 and 1.35 at 0.3925; it starts to fade at 0.475.
    keys.scales.push_back({d + 0.055f, s * 1.25f});
    keys.scales.push_back({d + 0.11f, s});
    keys.scales.push_back({d + 0.1925f, s * 1.35f});
    keys.alphas.push_back({d + 0.275f, a});
    // The fade ends 0.55 after the delay. CreateFallingEffect detaches the copy after the same
    // time, so the two numbers must change together.
    keys.alphas.push_back({d + 0.55f, 0.f});
    return keys;
}

// Returns the first sprite animation among the components, or null. The pointer is only good while
// that component stays on the object, so callers ask again after hooks.
Components::SpriteAnimation* FindSpriteAnimation(const Object& object)
{
    for (const auto& entry : object.GetComponentMap())
        if (auto* animation = dynamic_cast<Components::SpriteAnimation*>(entry.second.get()))
            return animation;
    return nullptr;
}

// The copy plays its composition once and leaves when it ends: a looping one would never end.
void EndWithComposition(const ObjectPtr& effect)
{
    Object::AfterEffectsCompositionUglyStructureWorkaround* composition = effect->GetAnimation();
    if (!composition)
        return; // a hook took it away
    composition->SetCyclic(false);
    composition->SetLoop(false);
    // Held weakly, so that a callback stored in the effect's own composition does not keep the
    // effect alive.
    boost::weak_ptr<Object> weakEffect = effect;
    composition->onFinish = [weakEffect] {
        if (ObjectPtr ended = weakEffect.lock())
            ended->Detach();
    };
}

} // namespace

// Shows a copy of the chip's picture that belongs to the board, so it can stay after the chip has
// left its cell. The blow type decides how it ends: type 2 with its sprite animation, type 3 with
// its composition, type 0 by a timer. The delay is used for type 0 only. Returns null when there
// is nothing to copy or nothing that would end the copy.
ObjectPtr Board::CreateFallingEffect(float delay, const CellCoord& c)
{
    const CellPtr cell = GetCellSafe(c);
    // Only the blow types that take their copy away again get one.
    if (!cell || !cell->HasChip() || (CellBlowType != 0 && CellBlowType != 2 && CellBlowType != 3))
        return ObjectPtr();
    // A copy: making and attaching the effect run scripts that may change the cell's chip.
    const boost::shared_ptr<Chip> chip = cell->GetChip();
    // The matched look is preferred; the current one stands in when the chip has none.
    ObjectPtr source = chip->GetMatchedState() ? chip->GetMatchedState() : chip->GetCurrentState();
    if (!source || source->GetModel().IsDefault())
        return ObjectPtr();
    ObjectPtr effect = CreateObject(source->GetModel().GetPath(), false);
    if (!effect)
        return ObjectPtr();
    // Checked before attaching, so that a copy that is turned down never enters the board.
    Components::SpriteAnimation* animation = FindSpriteAnimation(*effect);
    if (CellBlowType == 2 && !animation)
        return ObjectPtr(); // nothing would take it away
    // Without a composition the copy would leave at once: it is not shown at all.
    if (CellBlowType == 3 && !effect->GetAnimation())
        return ObjectPtr();
    // A chip named "OrbIce" gives "FallingOrbIce".
    effect->SetName("Falling" + chip->GetName());
    if (!effect->GetTransform())
        effect->AddComponent<Components::Transform>();
    // Attaching and every setter below run hooks that may remove the effect's components: each is
    // looked up again after them.
    effect->AttachTo(shared_from_this());
    SetIgnoreOnPush(effect, true);
    if (Components::Transform* sourceTransform = source->GetTransform())
    {
        // Global values, because the copy hangs from the board and the source from elsewhere. Both
        // are read before the first setter, whose hooks might remove the source's transform.
        const Vector position = sourceTransform->GetGlobalPosition();
        const Scale scale = sourceTransform->GetGlobalScale();
        if (Components::Transform* transform = effect->GetTransform())
            transform->SetGlobalPosition(position);
        if (Components::Transform* transform = effect->GetTransform())
            transform->SetGlobalScale(scale);
    }
    animation = FindSpriteAnimation(*effect);
    if (animation)
        animation->enabled.Set(true);
    if (CellBlowType == 2)
    {
        if ((animation = FindSpriteAnimation(*effect)))
            animation->SetDetachObjectOnFinish(true);
        return effect;
    }
    if (CellBlowType == 3)
    {
        EndWithComposition(effect);
        return effect;
    }
    // Read after the global scale was set, so the keys start from the size the copy really has. If
    // a hook removed the transform, scale 1 and full alpha stand in.
    const Components::Transform* transform = effect->GetTransform();
    const Vector scale = transform ? transform->GetScale().GetVector() : Vector(1, 1);
    AddEffectKeys(*effect, std::string(), PopAndFade(delay, scale, transform ? transform->GetAlpha() : Alpha(1)));
    // If the copy has been released before the time is up, the call does nothing.
    boost::weak_ptr<Object> weakEffect = effect;
    AddDelayedCall(delay + 0.55f, [weakEffect] {
        if (ObjectPtr gone = weakEffect.lock())
            gone->Detach();
    }, "FallingEffectEnd");
    return effect;
}

// Breaks stones beside a matched cell. A centre with a stone or chain breaks none: the match is
// then spent on that layer and its chip is not matched.
void Board::BreakNeighbourStones(const CellCoord& c)
{
    const CellPtr centre = GetCellSafe(c);
    if (!centre || centre->HasStone() || centre->HasChain())
        return;
    // Empty when the centre has no chip; the lava and ice stones below are then spared.
    const std::string chipName = centre->HasChip() ? centre->GetChip()->GetName() : std::string();
    const float delay = GetModel().GetInheritedFloat("NeighbourStoneDeleteDelay", 0);
    for (const CellCoord& n : c.GetOrthogonalNeighbours())
    {
        const CellPtr cell = GetCellSafe(n);
        // A stone already busy is skipped, so two matched cells beside the same stone do not queue
        // it twice.
        if (!cell || cell->IsBusy() || !cell->HasStone())
            continue;
        const std::string stoneName = cell->GetStone()->GetName();
        // "StoneLava" yields only to "OrbIce" and "StoneIce" only to "OrbFire"; a stone of another
        // name breaks beside any chip.
        if (stoneName == "StoneLava" && chipName != "OrbIce")
            continue;
        if (stoneName == "StoneIce" && chipName != "OrbFire")
            continue;
        cell->AddJob(std::unique_ptr<CellJob>(new CellProceedMatch(delay, *cell, false)), "CellProceedMatch");
    }
}

// The order is fixed for scripts: the first hook runs before any stone is queued or effect made,
// the second after both, and the handlers come last.
void Board::OnCellMatch(const CellCoord& c)
{
    CallHook("OnCellMatchBefore", c);
    BreakNeighbourStones(c);
    // Looked up only now, since the hook and the stones' jobs may have changed the board.
    const CellPtr cell = GetCellSafe(c);
    if (cell && GetModel().Has("EffectOnCellMatch"))
        if (ObjectPtr effect =
                GetModel().GetDataHolding("EffectOnCellMatch").CreateObjectFromValue<Object>("EffectOnCellMatch"))
            effect->AttachTo(cell);
    CallHook("OnCellMatch", c);
    const auto handlers = CellMatchHandlers;
    for (const CoordFunction& handler : handlers)
        if (handler)
            handler(c);
}

// Queues a match without asking the hook or checking that the cell is idle; the job waits behind
// those already there. True means that the cell exists, not that the match has happened.
bool Board::ApplyMatch(int i, int j)
{
    const CellPtr cell = GetCellSafe(i, j);
    if (!cell)
        return false;
    cell->AddJob(std::unique_ptr<CellJob>(new CellProceedMatch(0.3f, *cell, false)), "CellProceedMatch");
    return true;
}

// Refuses a missing cell and a chip that may only fall down, which Cell::OnMatch would leave in
// its place too.
bool Board::BlowCell(const CellCoord& c, float delay)
{
    const CellPtr cell = GetCellSafe(c);
    if (!cell || (cell->HasChip() && cell->GetChip()->GetMovementCondition() == MC_FALLDOWNONLY))
        return false;
    CellJob* job =
        cell->AddJob(std::unique_ptr<CellJob>(new CellProceedMatch(delay, *cell, false)), "CellProceedMatch");
    // The job is null when a start handler has already removed it; the result is true all the
    // same.
    if (job)
    {
        boost::weak_ptr<Object> weakSelf = shared_from_this();
        job->SetFinishFunction([this, weakSelf, c] {
            if (weakSelf.lock())
                OnBlowCell(c);
        });
    }
    return true;
}

// Runs as the blown cell's match begins, while its chip is still there: the chip leaves with its
// falling effect, and the cell is held a moment so that nothing falls into it before the effect
// has shown. An "Explosion" object marks the cell in every case.
void Board::OnBlowCell(const CellCoord& c)
{
    const CellPtr cell = GetCellSafe(c);
    if (!cell)
        return;
    if (cell->HasChip())
    {
        // Queued behind the running match job, so when that one ends the queue is not empty and
        // the cell does not report itself idle. It comes before the effect, whose scripts then see
        // the cell held.
        CellJob* hold = cell->AddJob(CreateCellDoNothing(*cell), "BlowHold");
        if (!cell->HasChain())
            CreateFallingEffect(0, c);
        if (hold)
        {
            // The job may be removed and the cell released before the time is up, so both are held
            // weakly. RemoveJob ends the hold like a finished job, which lets the cell report its
            // idle state.
            const boost::weak_ptr<Components::IComponent> weakHold = hold->LockSelf();
            const boost::weak_ptr<Cell> weakCell = cell;
            AddDelayedCall(BlowHoldTime, [weakHold, weakCell] {
                const boost::shared_ptr<Components::IComponent> held = weakHold.lock();
                const CellPtr holder = weakCell.lock();
                if (held && holder)
                    holder->RemoveJob(static_cast<CellJob&>(*held));
            }, "BlowHoldEnd");
        }
    }
    ObjectPtr explosion = CreateObject(ExplosionModel);
    if (!explosion)
        return;
    explosion->AttachTo(shared_from_this());
    SetIgnoreOnPush(explosion, true);
    if (!explosion->GetTransform())
        explosion->AddComponent<Components::Transform>();
    if (Components::Transform* place = cell->GetTransform())
        explosion->GetTransform()->SetPosition(place->GetPosition());
}

} // namespace Match3
} // namespace Kavo
