#include "Kavo/object/Components/Render.h"

#include "Kavo/application/IGame.h"

namespace Kavo
{
namespace Components
{

namespace
{

void InvalidateRenderLists()
{
    if (IGame* game = GetGame())
        game->InvalidateRenderLists();
}

} // namespace

Render::Render(Object& owner) : Spatial(owner)
{
    AddKind(ComponentKind::Render);
    InvalidateRenderLists();
}

Render::Render(Object& owner, const DataStorage& data) : Spatial(owner, data)
{
    AddKind(ComponentKind::Render);
    InvalidateRenderLists();
}

Render::~Render()
{
    InvalidateRenderLists();
}

void Render::Draw()
{
    if (enabled.Get())
        DrawComponent();
}

} // namespace Components
} // namespace Kavo
