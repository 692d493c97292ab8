#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

using SpriteComponent = Components::Sprite;

// The component's own sprite (a script's changes show), as a handle that raises an error once the
// component is gone or has replaced its sprite; nil when it has none.
luabind::object GetSprite(SpriteComponent& component, lua_State* L)
{
    Kavo::Sprite* sprite = component.GetSprite();
    if (!sprite)
        return luabind::object();
    return luabind::object(
        L, LuaHandle<Kavo::Sprite>(sprite, component.GetLifeline(), component.GetSpriteLifeline()));
}

// The component draws a copy: the script's sprite stays the script's, and the component's sprite
// is never one that Lua owns or could collect. nil removes the sprite.
void SetSprite(SpriteComponent& component, const Kavo::Sprite* sprite)
{
    component.SetSprite(sprite ? new Kavo::Sprite(*sprite) : nullptr);
}

} // namespace

void BindSpriteComponent()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Render", "Sprite"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[namespace_("Components")[
        class_<SpriteComponent, Components::Render>("SpriteComponent")
            .def("SetSprite", &SetSprite)
            .def("GetSprite", &GetSprite)
    ]]];
}

} // namespace Kavo
