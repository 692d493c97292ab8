#pragma once

#include "Kavo/resources/ResourceDescriptor.h"

namespace Kavo
{

class RenderTexture;

// The resource cache loads textures through the texture loader and frees them with it.
template <> struct ResourceTraits<RenderTexture>
{
    static RenderTexture* Load(const std::string& path);
    static void Delete(RenderTexture* texture);
};

// What sprites, fonts and scripts hold instead of a RenderTexture (the Lua class "Texture").
using TextureHandle = ResourceDescriptor<RenderTexture>;

} // namespace Kavo
