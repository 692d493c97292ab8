/*
 * Makes Sprite usable from Lua scripts through luabind. Small free functions stand between the
 * scripts and the class: they single out one overload, turn plain numbers into Sprite's enums,
 * hand back copies in place of references, or check a vertex index first. BindSprite then
 * registers them next to the Sprite methods that need no such adapting. No state about a sprite is
 * kept here, so a script's call goes straight through to the object.
 */
#include "Kavo/application/Color.h"
#include "Kavo/application/LuaBinding.h"
#include "Kavo/render/Sprite.h"
#include "Kavo/resources/Model.h"

#include <stdexcept>

namespace Kavo
{

namespace
{

// Scripts hear about a vertex index outside the quad as a Lua error instead of writing past it.
int CheckedVertex(int vertex)
{
    // Sprite ignores a bad index and reads it as 0, which would hide a script's mistake. Here
    // indices 0 to 3 pass, while 4 or -1 throws with the number in the message.
    if (!Sprite::IsVertexIndex(vertex))
        throw std::out_of_range("sprite vertex index " + std::to_string(vertex) + " is outside 0..3");
    return vertex;
}

// SetColorTo has four overloads, so its bare address would be ambiguous in a def. One function
// name for each overload settles which is meant without a cast.
void SetColorToAll(Sprite& sprite, std::uint32_t color) { sprite.SetColorTo(color); }
void SetColorToVertex(Sprite& sprite, std::uint32_t color, int vertex) { sprite.SetColorTo(color, CheckedVertex(vertex)); }
void SetColorToAllFromColor(Sprite& sprite, const Color& color) { sprite.SetColorTo(color); }
void SetColorToVertexFromColor(Sprite& sprite, const Color& color, int vertex)
{
    sprite.SetColorTo(color, CheckedVertex(vertex));
}
// Sprite's SetColorBy has an empty body, so this call leaves the colours as they are.
void SetColorByAll(Sprite& sprite, const Color& color) { sprite.SetColorBy(color); }
// Changes no colour either, but an index outside the quad still raises the error, because
// CheckedVertex runs before the call.
void SetColorByVertex(Sprite& sprite, const Color& color, int vertex) { sprite.SetColorBy(color, CheckedVertex(vertex)); }
std::uint32_t GetColor(const Sprite& sprite, int vertex) { return sprite.GetColor(CheckedVertex(vertex)); }

void Render(Sprite& sprite, const Vector& position) { sprite.Render(position); }
void RenderRotated(Sprite& sprite, const Vector& position, const Vector& anchor, float angle, const Scale& scale,
                   float alpha)
{
    sprite.Render(position, anchor, angle, scale, alpha);
}
void SetHotSpot(Sprite& sprite, const Vector& hotSpot) { sprite.SetHotSpot(hotSpot); }
void SetHotSpotByLayout(Sprite& sprite, int layoutX, int layoutY)
{
    // Lua passes numbers, so the layouts arrive as ints. Scripts use the constants registered
    // below: HL_CENTER (1) with VL_BOTTOM (2) puts the hot spot at the middle of the bottom edge.
    sprite.SetHotSpot(static_cast<Sprite::LayoutX>(layoutX), static_cast<Sprite::LayoutY>(layoutY));
}
void SetColorBlendMode(Sprite& sprite, int mode) { sprite.SetColorBlendMode(static_cast<Sprite::ColorBlendMode>(mode)); }
// The enum converts to int by itself; UNKNOWN reaches the script as -1.
int GetColorBlendMode(const Sprite& sprite) { return sprite.GetColorBlendMode(); }
void SetAlphaBlendMode(Sprite& sprite, int mode) { sprite.SetAlphaBlendMode(static_cast<Sprite::AlphaBlendMode>(mode)); }
int GetAlphaBlendMode(const Sprite& sprite) { return sprite.GetAlphaBlendMode(); }
// Returned by value because Sprite gives a reference; the script's copy does not depend on how
// long the sprite lives.
IntegerVector GetTextureSize(const Sprite& sprite) { return sprite.GetTextureSize(); }
// A handle of its own (a counted copy): a reference into the sprite would dangle once the sprite goes.
TextureHandle GetTexture(const Sprite& sprite) { return sprite.GetTexture(); }

// Lua owns the new sprite until whoever receives it (a sprite component, for instance) takes it
// over with luabind::adopt.
Sprite* CreateSprite(const TextureHandle& texture) { return new Sprite(texture); }

// Sprites do not intersect: the answer is always (false, (0, 0)), as the table {first, second}.
luabind::object TestIntersection(lua_State* L, const Sprite&, const Sprite&, float, float, const Scale&, const Scale&,
                                 const Vector&)
{
    // luabind supplies the Lua state itself, so a script passes the seven other arguments.
    luabind::object pair = luabind::newtable(L);
    pair["first"] = false;
    pair["second"] = Vector();
    return pair;
}

} // namespace

void BindSprite()
{
    // Outlives the call, so BeginBinder sees on a later call what an earlier one left in it. It
    // gets DataDriven by name because luabind needs a base class registered before a class derived
    // from it.
    static bool done = false;
    lua_State* L = BeginBinder(done, {"DataDriven"});
    if (!L)
        return;
    using namespace luabind;
    // Entries with the same name are overloads that luabind picks by argument count and type:
    // SetColorTo takes a number or a Color, with or without a vertex. The enum values become
    // fields of the class, such as Sprite.COLOR_ADD.
    module(L)[
        class_<Sprite, DataDriven>("Sprite")
            .def(constructor<const std::string&>())
            .def(constructor<const TextureHandle&>())
            .def(constructor<const TextureHandle&, const IntRect&>())
            .def(constructor<const Sprite&>())
            .def("Render", &Render)
            .def("Render", &RenderRotated)
            .def("RenderStretch", &Sprite::RenderStretch)
            .def("Render4V", &Sprite::Render4V)
            .def("SetTexture", &Sprite::SetTexture)
            .def("SetTextureRect", &Sprite::SetTextureRect)
            .def("GetTexture", &GetTexture)
            .def("GetTextureSize", &GetTextureSize)
            .def("GetTextureRect", &Sprite::GetTextureRect)
            .def("GetSize", &Sprite::GetSize)
            .def("SetColorTo", &SetColorToAll)
            .def("SetColorTo", &SetColorToVertex)
            .def("SetColorTo", &SetColorToAllFromColor)
            .def("SetColorTo", &SetColorToVertexFromColor)
            .def("SetColorBy", &SetColorByAll)
            .def("SetColorBy", &SetColorByVertex)
            .def("GetColor", &GetColor)
            .def("SetColorBlendMode", &SetColorBlendMode)
            .def("GetColorBlendMode", &GetColorBlendMode)
            .def("SetAlphaBlendMode", &SetAlphaBlendMode)
            .def("GetAlphaBlendMode", &GetAlphaBlendMode)
            .def("SetHotSpot", &SetHotSpot)
            .def("SetHotSpot", &SetHotSpotByLayout)
            .def("GetHotSpot", &Sprite::GetHotSpot)
            .def("TestPoint", &Sprite::TestPoint)
            .enum_("constants")[
                value("UNKNOWN", Sprite::UNKNOWN), value("COLOR_MUL", Sprite::COLOR_MUL),
                value("COLOR_ADD", Sprite::COLOR_ADD), value("ALPHA_BLEND", Sprite::ALPHA_BLEND),
                value("ALPHA_ADD", Sprite::ALPHA_ADD), value("HL_LEFT", Sprite::HL_LEFT),
                value("HL_CENTER", Sprite::HL_CENTER), value("HL_RIGHT", Sprite::HL_RIGHT),
                value("VL_TOP", Sprite::VL_TOP), value("VL_MIDDLE", Sprite::VL_MIDDLE),
                value("VL_BOTTOM", Sprite::VL_BOTTOM)
            ],
        def("CreateSprite", &CreateSprite, adopt(result)),
        def("TestIntersection", &TestIntersection)
    ];
}

} // namespace Kavo
