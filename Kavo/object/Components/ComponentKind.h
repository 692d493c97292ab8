#pragma once

#include <cstdint>

namespace Kavo
{
namespace Components
{

// What an object keeps track of for a component besides its map entry. A component class states
// its kinds in its constructor (IComponent::AddKind); the object reads them when the component is
// added, so it never asks for the dynamic type.
//
// Cached kinds: the object keeps a pointer to the component of that kind added last
// (Object::GetCached). Listed kinds: the object keeps every component of that kind, in adding
// order (Object::GetComponentList).
enum class ComponentKind : std::uint8_t
{
    Transform,
    Render,
    RenderOrder,
    RenderClipping,
    Input,
    Script,
    ChildControl,
    Update,
    Spatial,
    Audio,
};

constexpr int CachedKindCount = 7;
constexpr int ListedKindFirst = static_cast<int>(ComponentKind::Update);
constexpr int ListedKindCount = 3;

constexpr std::uint16_t KindBit(ComponentKind kind)
{
    return std::uint16_t(1u << static_cast<unsigned>(kind));
}

} // namespace Components
} // namespace Kavo
