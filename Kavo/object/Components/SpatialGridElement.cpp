/*
 * Keeps an element tied to the nearest grid among its object's ancestors. Both constructors end by
 * registering: a callback waits for the object to be attached, and an object that already has a
 * parent is looked up at once. The lookup stores the grid's token and asks that grid to place the
 * element; the destructor takes it off again. FindGridsBelow covers the reverse order, when the
 * grid appears after the elements beneath it.
 */
#include "Kavo/object/Components/SpatialGridElement.h"

#include "Kavo/application/MathHelpers.h"
#include "Kavo/object/ObjectMemory.h"
#include "Kavo/resources/DataStorage.h"

#include <algorithm>

namespace Kavo
{
namespace Components
{

SpatialGridElement::SpatialGridElement(Object& owner)
    : IComponent(owner), token(std::make_shared<SpatialGridElement*>(this))
{
    RegisterInGrid();
}

SpatialGridElement::SpatialGridElement(Object& owner, const DataStorage& data)
    : IComponent(owner, data),
      sizeI(CheckedToInt(data.GetInt("SizeI", 1), 1, SpatialGrid::MaxSide, 1, DescribeKey("SizeI"))),
      sizeJ(CheckedToInt(data.GetInt("SizeJ", 1), 1, SpatialGrid::MaxSide, 1, DescribeKey("SizeJ"))),
      token(std::make_shared<SpatialGridElement*>(this))
{
    // States and sizes must be in place before RegisterInGrid, because registering can put the
    // block on the grid's cells straight away.
    if (data.Has("CellsStates"))
        states.reset(new std::vector<std::string>(data.GetArray("CellsStates")));
    RegisterInGrid();
}

SpatialGridElement::~SpatialGridElement()
{
    *token = nullptr;
    // The callbacks stay set on the object, hence false: they hold the token cleared above and do
    // nothing once it is null.
    if (SpatialGrid* current = GetGrid())
        current->RemoveElement(*this, false);
}

int SpatialGridElement::GetUsedmemory() const
{
    int memory = GetBaseUsedMemory() + 2 * int(sizeof(int)) + 2 * GetVectorUsedMemory();
    if (states)
        for (const std::string& row : *states)
            memory += int(sizeof(std::string) + row.capacity());
    return memory;
}

void SpatialGridElement::Save(DataStorage& data) const
{
    IComponent::Save(data);
    data.Set("SizeI", sizeI, 1);
    data.Set("SizeJ", sizeJ, 1);
    if (!states)
    {
        data.Remove("CellsStates");
        return;
    }
    std::vector<std::string> rows;
    // Writes the whole block whatever the length of the loaded list, with a space for each cell
    // without a state. With SizeJ 3, a row "x" is saved as "x" followed by two spaces.
    for (int i = 0; i < sizeI; ++i)
    {
        std::string row(std::size_t(sizeJ), ' ');
        for (int j = 0; j < sizeJ; ++j)
        {
            const char state = GetCellState(SpatialGrid::CellIndex(i, j));
            row[std::size_t(j)] = state ? state : ' ';
        }
        rows.push_back(row);
    }
    data.SetArray("CellsStates", rows);
}

std::string SpatialGridElement::GetType() const
{
    return "Kavo::Components::SpatialGridElement";
}

// A state list shorter than the block gives 0 for the cells it leaves out.
char SpatialGridElement::GetCellState(const SpatialGrid::CellIndex& local) const
{
    if (!states || local.i < 0 || local.j < 0 || local.i >= sizeI || local.j >= sizeJ)
        return 0;
    if (std::size_t(local.i) >= states->size())
        return 0;
    const std::string& row = (*states)[std::size_t(local.i)];
    return std::size_t(local.j) < row.size() ? row[std::size_t(local.j)] : 0;
}

void SpatialGridElement::RegisterInGrid()
{
    // The callback holds a copy of the shared token instead of this, so it can outlive the element
    // and still find out that the element is gone.
    const WeakToken self = token;
    GetObject().SetOnAttach(
        [self]()
        {
            if (*self)
                (*self)->FindGrid();
        });
    if (GetObject().GetParentPointer())
        FindGrid();
}

void SpatialGridElement::FindGrid()
{
    // The walk starts at the parent, so a grid on the element's own object is not considered, and
    // the innermost grid wins. The exact type name is what makes the static_cast below valid.
    for (Object* ancestor = GetObject().GetParentPointer(); ancestor; ancestor = ancestor->GetParentPointer())
        for (const auto& entry : ancestor->GetComponentMap())
            if (entry.second && entry.second->GetType() == "Kavo::Components::SpatialGrid")
            {
                SpatialGrid& found = static_cast<SpatialGrid&>(*entry.second);
                grid = found.GetWeakToken();
                found.UpdateElement(*this);
                return;
            }
}

namespace
{

void FindGridsBelow(Object& object, int depth)
{
    const Object::Children* children = object.GetChildren();
    if (!children || depth > Object::MaxTreeDepth)
        return;
    // The copy holds the children by ObjectPtr and keeps the loop valid if the child list changes
    // while elements register.
    const Object::Children snapshot = *children;
    for (const ObjectPtr& child : snapshot)
    {
        // The cast gives null for empty entries and other component types alike, so both are
        // skipped.
        for (const auto& entry : child->GetComponentMap())
            if (auto* element = dynamic_cast<SpatialGridElement*>(entry.second.get()))
                if (!element->GetGrid())
                    element->FindGrid();
        // Descends below nested grids too. An element there still gets the nearer grid, because
        // FindGrid searches upwards from the element.
        FindGridsBelow(*child, depth + 1);
    }
}

} // namespace

void FindGridsBelow(Object& object)
{
    FindGridsBelow(object, 0);
}

} // namespace Components
} // namespace Kavo
