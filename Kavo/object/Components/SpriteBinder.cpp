#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

Kavo::Sprite* GetSprite(Components::Sprite& component)
{
    return component.GetSprite();
}

} // namespace

void BindSpriteComponent()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Render", "Sprite"});
    if (!L)
        return;
    using namespace luabind;
    using SpriteComponent = Components::Sprite;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<SpriteComponent, Components::Render>("SpriteComponent")
            .def("SetSprite", &SpriteComponent::SetSprite, adopt(_2))
            .def("GetSprite", &GetSprite)
    ]]];
}

} // namespace Kavo
