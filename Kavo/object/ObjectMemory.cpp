/*
 * Estimates the bytes an object tree takes and writes the result to the log. MeasureTree first
 * turns the tree into MemoryNode records, summing the subtrees, because the percentages need the
 * grand total before the first row is written. LogTree then prints those nodes, and SumByType
 * walks the objects a second time to group component bytes by type. The nodes point at the objects
 * without owning them, so the tree must stay alive until the rows are written.
 */
#include "Kavo/object/ObjectMemory.h"

#include "Kavo/application/Log.h"
#include "Kavo/object/AfterEffectsComposition.h"
#include "Kavo/object/Components/IComponent.h"
#include "Kavo/resources/Model.h"

#include <map>
#include <sstream>

namespace Kavo
{

namespace
{

// Heap bytes of a string: its buffer when it outgrew the inline one, plus a fixed overhead.
int StringMemory(const std::string& text)
{
    const int overhead = 8;
    // A capacity of 15 counts as no heap buffer and gives 8; a capacity of 31 gives 8 + 32 = 40,
    // the extra byte being the terminator.
    return overhead + (text.capacity() > 15 ? int(text.capacity()) + 1 : 0);
}

template <typename Vector> int VectorMemory(const Vector& vector)
{
    const int overhead = 8;
    // Capacity counts, not size, so reserved room shows up; heap memory that the elements
    // themselves own is not included.
    return overhead + int(vector.capacity() * sizeof(typename Vector::value_type));
}

const int MapEntryShare = 48; // the node's links and colour, and the stored value
const int SetEntryShare = 40;

struct MemoryNode
{
    const Object* object = nullptr;
    int own = 0;
    int total = 0;
    std::vector<MemoryNode> children;
};

MemoryNode MeasureTree(const Object& object)
{
    MemoryNode node;
    node.object = &object;
    node.own = object.GetUsedMemory();
    node.total = node.own;
    if (const Object::Children* children = object.GetChildren())
        for (const ObjectPtr& child : *children)
        {
            node.children.push_back(MeasureTree(*child));
            node.total += node.children.back().total;
        }
    return node;
}

std::string FormatPercent(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

void LogTree(const MemoryNode& node, const std::string& prefix, int grandTotal, bool isRoot)
{
    // A child whose subtree takes 50 bytes of a grand total of 200 gets 25.
    std::string percent =
        isRoot ? std::string("100") : FormatPercent(double(node.total) * 100.0 / grandTotal);
    std::string row = prefix + " " + percent + "% " + std::to_string(node.own) + "b (" +
                      std::to_string(node.total) + "b) [" + node.object->GetName() + "]";
    if (node.object->GetModel().IsNotDefault())
        row += " " + node.object->GetModel().GetPath();
    GetLog()->WriteInfo(row);
    for (const MemoryNode& child : node.children)
        LogTree(child, prefix + "----", grandTotal, false);
}

void SumByType(const Object& object, std::map<std::string, int>& byType)
{
    for (const auto& entry : object.GetComponentMap())
        byType[entry.second->GetType()] += entry.second->GetUsedmemory();
    if (const Object::Children* children = object.GetChildren())
        for (const ObjectPtr& child : *children)
            SumByType(*child, byType);
}

} // namespace

int Object::GetUsedMemory() const
{
    int bytes = int(sizeof(Object)) + StringMemory(name);
    for (const ComponentList& list : lists)
        bytes += VectorMemory(list.GetItems());
    for (const auto& entry : components)
        bytes += MapEntryShare + StringMemory(entry.first) + entry.second->GetUsedmemory();
    for (const auto* callback : {&onAttach, &onDetach, &onDetachInternal})
        if (*callback)
            bytes += GetCallbackUsedMemory();
    if (ignoredComponents)
        bytes += int(ignoredComponents->size()) * SetEntryShare;
    if (animation)
        bytes += animation->GetUsedMemory();
    if (children)
    {
        // Only the list of children is counted here. MeasureTree adds the bytes of the child
        // objects, so adding them here as well would count them twice.
        bytes += int(sizeof(ChildrenRecord)) + VectorMemory(children->list.GetItems());
        if (children->ignoredChildren)
            bytes += int(children->ignoredChildren->size()) * SetEntryShare;
    }
    return bytes;
}

void LogMemoryUsage(const ObjectPtr& root)
{
    if (!root)
        return;
    MemoryNode tree = MeasureTree(*root);
    LogTree(tree, "|", tree.total, true);
    GetLog()->WriteInfo("Memory usage by component type:");
    std::map<std::string, int> byType;
    // The divisor below is the whole tree's total, which also holds bytes that belong to no
    // component, so these percentages need not add up to 100.
    SumByType(*root, byType);
    for (const auto& entry : byType)
        GetLog()->WriteInfo(FormatPercent(double(entry.second) * 100.0 / tree.total) + "% " +
                            std::to_string(entry.second) + "b " + entry.first);
}

} // namespace Kavo
