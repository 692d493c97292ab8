/*
 * Lays a grid of cells, spanned by two offset vectors, over an object and keeps track of which
 * elements cover which cells. UpdateElement turns an element's global position into an anchor
 * cell, and the element is then listed in every grid cell of the block around it. The first update
 * also hooks the element, so later moves and its detaching come back here by themselves. Cell
 * states are read from the listed elements and drive the passability test and the weighted path
 * search. Callbacks hold shared tokens rather than bare pointers, since grid and element may die
 * in either order.
 */
#include "Kavo/object/Components/SpatialGrid.h"

#include "Kavo/application/MathHelpers.h"
#include "Kavo/object/Components/HookGuard.h"
#include "Kavo/object/Components/SpatialGridElement.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectMemory.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/RenderSystemUnits.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataStorage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <queue>

namespace Kavo
{
namespace Components
{

namespace
{

float Cross(const Vector& a, const Vector& b)
{
    // The z part of the cross product: zero when the vectors are parallel, with a sign that tells
    // which way b turns from a.
    return a.x * b.y - a.y * b.x;
}

// Cells this far beyond the grid stand for everything further: no block reaches the grid from
// there, and a block's ends stay inside the int range.
constexpr int FarIndex = 1 << 30;

int ToIndex(float u)
{
    // Converting a float outside the int range is undefined, so such values are replaced by the
    // far index on their side. The caller has already ruled out values that are not finite.
    if (IsIntInRange(u, -FarIndex, FarIndex))
        return int(u);
    return u < 0 ? -FarIndex : FarIndex;
}

int FirstOfBlock(int anchor, int size)
{
    // An odd block is centred on its anchor; an even one has its extra cell on the higher side.
    // Around anchor 5, size 3 covers 4 to 6 and size 4 covers 4 to 7. LastOfBlock must match this.
    return size % 2 ? anchor - (size - 1) / 2 : anchor - size / 2 + 1;
}

int LastOfBlock(int anchor, int size)
{
    return size % 2 ? anchor + (size - 1) / 2 : anchor + size / 2;
}

} // namespace

SpatialGrid::SpatialGrid(Object& owner, const DataStorage& data)
    : IComponent(owner, data), sizeI(CheckedToInt(data.GetInt("SizeI"), 0, MaxSide, 0, DescribeKey("SizeI"))),
      sizeJ(CheckedToInt(data.GetInt("SizeJ"), 0, MaxSide, 0, DescribeKey("SizeJ"))),
      cellOffsetI(data.GetFloat("CellOffsetI_X"), data.GetFloat("CellOffsetI_Y")),
      cellOffsetJ(data.GetFloat("CellOffsetJ_X"), data.GetFloat("CellOffsetJ_Y")),
      token(std::make_shared<SpatialGrid*>(this))
{
    // One cell for each index pair, multiplied as size_t. The methods here never resize the vector
    // afterwards, so the sides must stay as loaded.
    cells.resize(std::size_t(sizeI) * std::size_t(sizeJ));
    // Elements of children loaded before this grid found no grid when they were attached.
    const WeakToken self = token;
    // The function may run after the grid is gone. It shares the token, which the destructor sets
    // to null, and then does nothing.
    owner.DeferUntilComplete(
        [self]()
        {
            if (*self)
                FindGridsBelow((*self)->GetObject());
        });
}

SpatialGrid::~SpatialGrid()
{
    *token = nullptr;
    // The token is cleared before this loop, so a hook that still fires finds no grid. Unhook
    // leaves the map alone, which keeps the iteration valid; the const_cast is needed because the
    // map's keys are pointers to const.
    for (const auto& entry : registered)
        Unhook(*const_cast<SpatialGridElement*>(entry.first));
}

int SpatialGrid::GetUsedmemory() const
{
    int memory = GetBaseUsedMemory() + 2 * int(sizeof(int)) + 2 * int(sizeof(Vector)) + 2 * GetVectorUsedMemory();
    for (const Cell& cell : cells)
        memory += int(sizeof(Cell) + cell.elements.capacity() * sizeof(SpatialGridElement*));
    memory += int(registered.size() * (sizeof(void*) + sizeof(CellIndex) + sizeof(void*)));
    return memory;
}

void SpatialGrid::Save(DataStorage& data) const
{
    // Only the layout is written. Which element stands where is not saved, as it follows from the
    // elements' positions.
    IComponent::Save(data);
    data.Set("SizeI", sizeI);
    data.Set("SizeJ", sizeJ);
    data.Set("CellOffsetI_X", cellOffsetI.x);
    data.Set("CellOffsetI_Y", cellOffsetI.y);
    data.Set("CellOffsetJ_X", cellOffsetJ.x);
    data.Set("CellOffsetJ_Y", cellOffsetJ.y);
}

std::string SpatialGrid::GetType() const
{
    return "Kavo::Components::SpatialGrid";
}

bool SpatialGrid::IsCellExists(const CellIndex& cell) const
{
    return cell.i >= 0 && cell.i < sizeI && cell.j >= 0 && cell.j < sizeJ;
}

bool SpatialGrid::ToCellUnits(const Vector& point, float& u, float& v) const
{
    // Solves point = u * cellOffsetI + v * cellOffsetJ by Cramer's rule. With offsets (32, 16) and
    // (-32, 16) the determinant is 1024, and the point (0, 48) gives u = 1.5 and v = 1.5, the
    // middle of cell (1, 1). Parallel or zero offsets give a determinant of 0 and no answer.
    const float determinant = Cross(cellOffsetI, cellOffsetJ);
    if (determinant == 0 || !std::isfinite(determinant))
        return false;
    u = Cross(point, cellOffsetJ) / determinant;
    v = Cross(cellOffsetI, point) / determinant;
    return std::isfinite(u) && std::isfinite(v);
}

Vector SpatialGrid::DivideByOwnScale(const Vector& point) const
{
    Vector result = point;
    if (const Transform* transform = GetObject().GetTransform())
    {
        const Scale scale = transform->GetScale();
        // An axis with scale 0 is left undivided, which avoids infinite or undefined coordinates.
        if (scale.x != 0)
            result.x /= scale.x;
        if (scale.y != 0)
            result.y /= scale.y;
    }
    return result;
}

// Inside the parallelogram of the whole grid, whichever way the cell vectors turn.
bool SpatialGrid::IsCellExists(const Vector& point) const
{
    float u = 0, v = 0;
    if (!ToCellUnits(DivideByOwnScale(point), u, v))
        return false;
    // The far edges are outside: with sizeI 4, u may be 0 but not 4.
    return u >= 0 && u < float(sizeI) && v >= 0 && v < float(sizeJ);
}

bool SpatialGrid::AreCellsInRangeExist(const CellsRange& range) const
{
    // Testing the two corners is enough for a range whose start is not beyond its finish, since
    // each index in between is then valid too.
    return IsCellExists(range.start) && IsCellExists(range.finish);
}

Vector SpatialGrid::GetPositionByIndex(const CellIndex& cell) const
{
    // The half steps lead to the middle of the cell; without them the result would be its corner.
    return cellOffsetI * (float(cell.i) + 0.5f) + cellOffsetJ * (float(cell.j) + 0.5f);
}

SpatialGrid::CellIndex SpatialGrid::IndexOfUnscaledPoint(const Vector& point) const
{
    float u = 0, v = 0;
    // When the offsets span no area, every point gets (-1, -1), which is never a cell of the grid.
    if (!ToCellUnits(point, u, v))
        return CellIndex(-1, -1);
    return CellIndex(ToIndex(u), ToIndex(v));
}

SpatialGrid::CellIndex SpatialGrid::GetIndexByPosition(const Vector& point) const
{
    return IndexOfUnscaledPoint(DivideByOwnScale(point));
}

const SpatialGrid::Cell& SpatialGrid::GetCell(const CellIndex& cell) const
{
    // The result is a reference, so an index outside the grid needs an object that outlives the
    // call: one shared empty cell. Callers can therefore loop over the elements without checking
    // the index.
    static const Cell outside;
    return IsCellExists(cell) ? cells[CellKey(cell)] : outside;
}

std::vector<char> SpatialGrid::GetCellStates(const CellIndex& cell) const
{
    std::vector<char> states;
    for (const SpatialGridElement* element : GetCell(cell).elements)
    {
        // The element is asked in its own block's coordinates, counted from the block's first
        // cell. A block of 3 by 3 anchored at (5, 5) starts at (4, 4), so grid cell (6, 5) is its
        // cell (2, 1). A state of 0 adds nothing to the list.
        const char state = element->GetCellState(cell - GetElementsRange(element).start);
        if (state != 0)
            states.push_back(state);
    }
    return states;
}

std::vector<char> SpatialGrid::GetRangeStates(const CellsRange& range) const
{
    std::vector<char> states;
    WalkRange(range,
              [&](const CellIndex& cell)
              {
                  const std::vector<char> more = GetCellStates(cell);
                  // States are not merged: an element that covers several cells of the range
                  // contributes once for each of them.
                  states.insert(states.end(), more.begin(), more.end());
              });
    return states;
}

bool SpatialGrid::IsPassable(const CellIndex& cell) const
{
    // One element with state 'x' blocks the cell. A cell outside the grid has no elements and so
    // counts as passable; callers have to check that it exists.
    for (const SpatialGridElement* element : GetCell(cell).elements)
        if (element->GetCellState(cell - GetElementsRange(element).start) == 'x')
            return false;
    return true;
}

SpatialGrid::CellIndex SpatialGrid::GetElementsCellIndex(const SpatialGridElement* element) const
{
    const auto found = registered.find(element);
    return found == registered.end() ? CellIndex(-1, -1) : found->second;
}

SpatialGrid::CellsRange SpatialGrid::RangeAround(const CellIndex& anchor, const SpatialGridElement& element) const
{
    // The block is not cut to the grid, so it can have negative indices or reach past the sides.
    // WalkRange does the cutting.
    const CellIndex size = element.GetSize();
    return CellsRange(CellIndex(FirstOfBlock(anchor.i, size.i), FirstOfBlock(anchor.j, size.j)),
                      CellIndex(LastOfBlock(anchor.i, size.i), LastOfBlock(anchor.j, size.j)));
}

SpatialGrid::CellsRange SpatialGrid::GetElementsRange(const SpatialGridElement* element) const
{
    if (!element)
        return CellsRange(CellIndex(-1, -1), CellIndex(-1, -1));
    return RangeAround(GetElementsCellIndex(element), *element);
}

template <typename Visit> void SpatialGrid::WalkRange(const CellsRange& range, Visit&& visit) const
{
    // Cuts the range to the grid: from -2 to 1 only 0 and 1 are visited, and a range wholly
    // outside gives empty loops. This is what makes it valid to index the cells directly in the
    // visitors.
    const int firstI = std::max(range.start.i, 0);
    const int lastI = std::min(range.finish.i, sizeI - 1);
    const int firstJ = std::max(range.start.j, 0);
    const int lastJ = std::min(range.finish.j, sizeJ - 1);
    for (int i = firstI; i <= lastI; ++i)
        for (int j = firstJ; j <= lastJ; ++j)
            visit(CellIndex(i, j));
}

std::vector<SpatialGrid::CellIndex> SpatialGrid::GetNeighboursCellIndexes(const CellIndex& cell) const
{
    // The order matters to FindPath: neighbours with equal f are expanded in the order in which
    // they were opened, so another order here can change which of several equally cheap paths is
    // found.
    static const CellIndex offsets[8] = {{-1, -1}, {-1, 0}, {0, -1}, {1, 1}, {1, 0}, {0, 1}, {-1, 1}, {1, -1}};
    std::vector<CellIndex> neighbours;
    neighbours.reserve(8);
    for (const CellIndex& offset : offsets)
        if (IsCellExists(cell + offset))
            neighbours.push_back(cell + offset);
    return neighbours;
}

namespace
{

struct PathNode
{
    // Costs are 64 bits wide because a single step can reach 14 times the largest int.
    std::uint64_t g = 0;
    std::uint64_t f = 0;
    std::uint64_t openedAt = 0; // when it was last appended to the open list
    int parent = -1;
    int weight = 1;
    bool created = false;
    bool open = false;
};

// An entry of the open list; one whose node changed since is skipped when it comes up.
struct OpenEntry
{
    std::uint64_t f;
    std::uint64_t openedAt;
    int node;
    bool operator>(const OpenEntry& other) const
    {
        // Used through std::greater, this puts the smallest f on top of the queue and, among
        // equals, the node opened first.
        return f != other.f ? f > other.f : openedAt > other.openedAt;
    }
};

std::uint32_t Estimate(const SpatialGrid::CellIndex& a, const SpatialGrid::CellIndex& b)
{
    const int di = std::abs(a.i - b.i);
    const int dj = std::abs(a.j - b.j);
    // The cost of the straightest way over cells of weight 1, where each diagonal step replaces
    // two straight ones: 14 instead of 20. For distances 3 and 1 this is 40 - 6 = 34, the same as
    // two straight steps and one diagonal.
    return std::uint32_t(10 * (di + dj) - 6 * std::min(di, dj));
}

} // namespace

// The open list is a heap ordered by f and then by the time of appending, which picks the node
// that a scan of the list in appending order would pick; a node whose g improves keeps its place.
SpatialGrid::Path SpatialGrid::FindPath(const CellIndex& from, const CellIndex& to, const CostFunction& cost) const
{
    Path path;
    // Only the target must be passable; a path may start on a blocked cell. An empty path means
    // failure, while equal ends give a path of one cell.
    if (!IsCellExists(from) || !IsCellExists(to) || !IsPassable(to))
        return path;

    // The cost function may run a script that removes the grid or releases its object: both are
    // held, and a grid removed meanwhile ends the search without a path.
    HookGuard guard(const_cast<SpatialGrid&>(*this));
    // Remembered so that only a grid removed during the search ends it; one that was not attached
    // to begin with can still be searched.
    const bool attached = IsAttached();
    // The two lambdas are inverses: with sizeI 10, cell (3, 2) is node 23, and 23 % 10 and 23 / 10
    // lead back to (3, 2).
    const auto key = [this](const CellIndex& cell) { return int(cell.j * sizeI + cell.i); };
    const auto cellOf = [this](int node) { return CellIndex(node % sizeI, node / sizeI); };
    std::vector<PathNode> nodes(std::size_t(sizeI) * std::size_t(sizeJ));
    // -1 means not yet asked. Each answer is kept for the whole search.
    std::vector<std::int8_t> passable(nodes.size(), -1);
    std::priority_queue<OpenEntry, std::vector<OpenEntry>, std::greater<OpenEntry>> open;
    std::uint64_t appended = 0;

    const int start = key(from);
    nodes[start].created = true;
    nodes[start].open = true;
    // The zeros must equal the node's own f and openedAt, or the check for outdated entries would
    // drop the start.
    open.push(OpenEntry{0, appended++, start});

    const int goal = key(to);
    bool reached = false;
    while (!open.empty())
    {
        const OpenEntry entry = open.top();
        open.pop();
        PathNode& current = nodes[entry.node];
        // The heap cannot change an entry in place, so an improved node is pushed again and its
        // old entry stays behind. An entry counts only if the node is still open with the same f
        // and opening time.
        if (!current.open || current.f != entry.f || current.openedAt != entry.openedAt)
            continue;
        current.open = false;
        // The search ends when the goal is taken from the queue, not when it is first seen,
        // because a cheaper way to it may still turn up in between.
        if (entry.node == goal)
        {
            reached = true;
            break;
        }
        const CellIndex here = cellOf(entry.node);
        for (const CellIndex& next : GetNeighboursCellIndexes(here))
        {
            const int id = key(next);
            if (passable[id] < 0)
                passable[id] = IsPassable(next) ? 1 : 0;
            if (!passable[id])
                continue;
            PathNode& node = nodes[id];
            const bool isNew = !node.created;
            if (isNew)
            {
                // Each cost is at most MaxStateCost: the sum of a cell's states fits, kept to the int range.
                std::int64_t weight = 0;
                // The loop runs over a copy of the states, so a cost function that moves elements
                // cannot disturb it. The weight is worked out once, when the node is first met.
                for (char state : GetCellStates(next))
                {
                    weight = std::min<std::int64_t>(weight + cost(state), std::numeric_limits<int>::max());
                    if (attached && !IsAttached())
                        return path;
                }
                node.weight = weight == 0 ? 1 : int(weight);
                node.created = true;
                node.parent = entry.node;
            }
            // The node's weight multiplies the step that enters it: a diagonal step into a cell of
            // weight 3 costs 42. The weight of the start is never used.
            const std::uint64_t step = (next.i == here.i || next.j == here.j) ? 10u : 14u;
            const std::uint64_t g = step * std::uint32_t(node.weight) + nodes[entry.node].g;
            // Only a strictly cheaper way replaces a known one. The start has g 0, so it never
            // gets a parent and the chain of parents has no loop through it.
            if (!isNew && !(g < node.g))
                continue;
            node.parent = entry.node;
            node.g = g;
            node.f = g + Estimate(next, to);
            // A closed node that became cheaper is opened again with a new time, while one still
            // open keeps its time and so its place among equals.
            if (!node.open)
            {
                node.open = true;
                node.openedAt = appended++;
            }
            open.push(OpenEntry{node.f, node.openedAt, id});
        }
    }
    if (!reached)
        return path;
    // Parents lead from the goal back to the start, so the path is collected backwards and then
    // reversed; it includes both ends.
    for (int node = goal; node >= 0; node = nodes[node].parent)
    {
        path.push_back(cellOf(node));
        if (node == start)
            break;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

void SpatialGrid::DebugRender(std::uint32_t)
{
    RenderSystem* renderSystem = GetTextureServices().renderSystem;
    if (!renderSystem)
        return;
    Vector origin;
    Scale scale;
    if (const Transform* transform = GetObject().GetTransform())
    {
        origin = transform->GetGlobalPosition();
        scale = transform->GetGlobalScale();
    }
    // The offsets are copied because Scale would otherwise change the grid's own.
    const Vector stepI = Vector(cellOffsetI).Scale(scale);
    const Vector stepJ = Vector(cellOffsetJ).Scale(scale);
    const HardwareColor colour(255, 255, 255, 128);
    const auto segment = [&](const Vector& a, const Vector& b)
    { renderSystem->DrawSegment(RenderUnits::FromScene(a), RenderUnits::FromScene(b), colour); };
    // Both loops include the upper bound, which draws the closing edge: a 3 by 2 grid takes 4 and
    // 3 segments.
    for (int i = 0; i <= sizeI; ++i)
        segment(origin + stepI * float(i), origin + stepI * float(i) + stepJ * float(sizeJ));
    for (int j = 0; j <= sizeJ; ++j)
        segment(origin + stepJ * float(j), origin + stepJ * float(j) + stepI * float(sizeI));
}

void SpatialGrid::Hook(SpatialGridElement& element)
{
    // The callbacks are stored in the element's object and can outlive grid or element, so each
    // checks both tokens before it touches either. An element without a Transform is hooked only
    // for detaching.
    const WeakToken grid = token;
    const SpatialGridElement::WeakToken weakElement = element.GetWeakToken();
    Object& object = element.GetObject();
    if (Transform* transform = object.GetTransform())
        transform->SetOnPositionChange(
            [grid, weakElement]()
            {
                if (*grid && *weakElement)
                    (*grid)->UpdateElement(**weakElement);
            });
    object.SetOnDetachInternal(
        [grid, weakElement]()
        {
            if (*grid && *weakElement)
                (*grid)->RemoveElement(**weakElement, true);
        });
}

void SpatialGrid::Unhook(SpatialGridElement& element)
{
    Object& object = element.GetObject();
    // The slots are emptied, not set back to an earlier callback.
    if (Transform* transform = object.GetTransform())
        transform->SetOnPositionChange(Transform::Callback());
    object.SetOnDetachInternal(Object::Callback());
}

// The grid's own Transform removes its position, rotation and scale from the element's global
// position; the scale is not divided out a second time.
void SpatialGrid::UpdateElement(SpatialGridElement& element)
{
    Vector point;
    if (const Transform* transform = element.GetObject().GetTransform())
        point = transform->GetGlobalPosition();
    if (const Transform* own = GetObject().GetTransform())
        own->ToLocal(point);
    const CellIndex index = IndexOfUnscaledPoint(point);

    // A new element is hooked, one still in its cell needs nothing, and one that moved first
    // leaves its old cells. That removal has to come before the new index is stored, since it
    // finds the cells through the old one. It keeps the hooks, as one of them may be what is
    // running this call.
    const auto found = registered.find(&element);
    if (found == registered.end())
        Hook(element);
    else if (found->second == index)
        return;
    else
        RemoveElement(element, false);

    // The index is stored even when it lies outside the grid. The element is then listed only in
    // those cells its block still reaches, but stays hooked and is listed again once it moves
    // back.
    registered[&element] = index;
    WalkRange(RangeAround(index, element),
              [&](const CellIndex& cell) { cells[CellKey(cell)].elements.push_back(&element); });
}

void SpatialGrid::RemoveElement(SpatialGridElement& element, bool unhook)
{
    const auto found = registered.find(&element);
    if (found != registered.end())
    {
        // The block is worked out again from the stored index and the element's present size, so
        // the size must be the same as when the element was added; otherwise pointers to it would
        // stay behind in some cells.
        WalkRange(RangeAround(found->second, element),
                  [&](const CellIndex& cell)
                  {
                      std::vector<SpatialGridElement*>& list = cells[CellKey(cell)].elements;
                      list.erase(std::remove(list.begin(), list.end(), &element), list.end());
                  });
        // Erased only after the walk, which still reads the index through this iterator.
        registered.erase(found);
    }
    // Done even for an element that was not registered.
    if (unhook)
        Unhook(element);
}

} // namespace Components
} // namespace Kavo
