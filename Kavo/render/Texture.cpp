/*
 * Sends the resource cache's loading and deleting of a RenderTexture to the texture loader, whose
 * functions do the work.
 */
#include "Kavo/render/Texture.h"

#include "Kavo/render/TextureLoader.h"

namespace Kavo
{

RenderTexture* ResourceTraits<RenderTexture>::Load(const std::string& path)
{
    return LoadTexture(path);
}

void ResourceTraits<RenderTexture>::Delete(RenderTexture* texture)
{
    DeleteRenderTexture(texture);
}

} // namespace Kavo
