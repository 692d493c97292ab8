// An "OrbCloning" chip beside a freed cell copies itself into it.

#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/Gameplays/Match3/CellJob.h"
#include "Kavo/Gameplays/Match3/EffectKeys.h"
#include "Kavo/application/MathHelpers.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/Components/Script.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/resources/Model.h"

namespace Kavo
{
namespace Match3
{

namespace
{

const char* const CloningChipName = "OrbCloning";
// Each cell involved waits this long per hold.
constexpr float CloneHold = 0.7f;
// The distance between cells that the new chip's slide keys were made for.
constexpr float SlideKeysDistance = 50;

struct TimedPair
{
    float time;
    float x;
    float y;
};

struct TimedValue
{
    float time;
    float value;
};

// The cloning chip shakes (positions around its rest) and pulses.
const TimedPair ShakePositions[] = {
    {0, 0, 0},          {0.0333f, 2.5f, 0.25f},    {0.0667f, -2.5f, 0.5f},   {0.1f, 6, 0},
    {0.1333f, -6, 0.25f}, {0.1667f, 9.5f, -0.25f}, {0.2f, -9.5f, -0.25f},    {0.2333f, 17.5f, -0.75f},
    {0.2667f, -21.25f, -0.75f}, {0.3f, 7.25f, -0.25f}, {0.3333f, -3.75f, 0}, {0.3667f, 0, 0},
};
const TimedPair ShakeScales[] = {
    {0, 1, 1},        {0.0667f, 1.2f, 1},  {0.2333f, 1.2f, 1},  {0.3f, 1.2f, 1.2f},  {0.3667f, 1, 1},
    {0.4f, 1, 0.9f},  {0.4333f, 1, 1.1f},  {0.4667f, 1, 0.9f},  {0.5f, 1, 1},        {0.5333f, 1, 1.05f},
    {0.5667f, 1, 0.95f}, {0.6f, 1, 1},     {0.6333f, 1, 1.05f}, {0.6667f, 1, 0.95f}, {0.7f, 1, 1},
};

// The new chip slides out of the cloning chip (distances along the way between the cells), grows
// and fades in.
const TimedValue GrowDistances[] = {
    {0, 0},         {0.2f, 0},      {0.3333f, 17.5f}, {0.3667f, 30.05f}, {0.4f, 40.75f}, {0.4667f, 50.25f},
    {0.5f, 55.95f}, {0.5333f, 44.55f}, {0.5667f, 53.25f}, {0.6f, 47.55f}, {0.6333f, 50},
};
const TimedPair GrowScales[] = {
    {0, 1.2f, 1.1111f},   {0.2f, 2.4f, 2.2222f}, {0.2667f, 0.96f, 0.8889f}, {0.3667f, 1.5f, 1.1667f},
    {0.4f, 1.2f, 1.1111f}, {0.4333f, 1.32f, 1.1111f}, {0.5f, 1, 1}, {0.5667f, 1.2f, 1}, {0.6333f, 1, 1},
};
const TimedValue GrowAlphas[] = {
    {0, 0}, {0.2f, 0}, {0.2667f, 0.8f}, {0.3667f, 1}, {0.4333f, 1}, {0.5f, 0.8f}, {0.5667f, 1}, {0.6333f, 0.9f}, {0.7f, 1},
};

EffectKeys ShakeKeys()
{
    EffectKeys keys;
    keys.ignoreOnPush = true;
    for (const TimedPair& key : ShakePositions)
        keys.positions.push_back({key.time, Vector(key.x, key.y)});
    for (const TimedPair& key : ShakeScales)
        keys.scales.push_back({key.time, Vector(key.x, key.y)});
    return keys;
}

// offset leads from the cloning chip's cell to the new chip's cell. The slide keys are stretched
// to the real distance, so the chip ends at rest in its cell whatever the cell size.
EffectKeys GrowKeys(const Vector& offset)
{
    EffectKeys keys;
    keys.ignoreOnPush = true;
    const float distance = offset.GetLength();
    const Vector along = distance > 0 ? offset / distance : Vector();
    const float stretch = distance / SlideKeysDistance;
    for (const TimedValue& key : GrowDistances)
        keys.positions.push_back({key.time, along * (key.value * stretch) - offset});
    for (const TimedPair& key : GrowScales)
        keys.scales.push_back({key.time, Vector(key.x, key.y)});
    for (const TimedValue& key : GrowAlphas)
        keys.alphas.push_back({key.time, key.value});
    return keys;
}

void Hold(Cell& cell)
{
    cell.AddJob(std::unique_ptr<CellJob>(new CellDoNothing(CloneHold, cell)), "OrbCloningHold");
}

} // namespace

float Board::GetOrbCloningProbability() const
{
    // One look-up: the instance's __index may run any script, the removal of the Script included.
    const Components::Script* script = GetScript();
    const luabind::object value = script ? script->Get("orb_cloning_probability") : luabind::object();
    return LuaTypeOf(value) == LUA_TNUMBER ? luabind::object_cast<float>(value) : 1.0f;
}

bool Board::CloneOrbInto(const CellCoord& c)
{
    const CellPtr target = GetCellSafe(c);
    if (!target || target->IsBusy() || !target->IsFree())
        return false;
    const float probability = GetOrbCloningProbability();
    for (const CellCoord& n : c.GetOrthogonalNeighbours())
    {
        const CellPtr source = GetCellSafe(n);
        if (!source || source->IsBusy() || !source->HasMovableChip() ||
            source->GetChip()->GetName() != CloningChipName || !IsOnScreen(source) || !random_bool(probability))
            continue;
        // One clone fills the cell: a second would replace the first in the middle of its keys.
        CloneOrb(*source, *target, Vector((c.j - n.j) * CellSize, (c.i - n.i) * CellSize));
        return true;
    }
    return false;
}

// Queuing jobs and moving chips run hooks that may change the chips: each is read again after them.
void Board::CloneOrb(Cell& source, Cell& target, const Vector& offset)
{
    const std::string model = source.GetChip()->GetModel().GetPath();
    Hold(source);
    if (const boost::shared_ptr<Chip> cloning = source.GetChip())
        AddEffectKeys(*cloning, CloningChipName, ShakeKeys());
    Hold(source);
    // Held before the chip comes: a new chip is tested for a fall at once, and it must stay.
    Hold(target);
    target.SetChip(model);
    const boost::shared_ptr<Chip> clone = target.GetChip();
    if (!clone)
        return;
    if (Components::Transform* transform = clone->GetTransform())
        transform->SetPositionBy(-offset);
    AddEffectKeys(*clone, CloningChipName, GrowKeys(offset));
}

} // namespace Match3
} // namespace Kavo
