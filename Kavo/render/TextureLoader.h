#pragma once

#include "Kavo/render/Texture.h"
#include "Kavo/render/TextureDecoder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kavo
{

class Package;
class RenderSystem;
class TextureDecoderList;

// Makes an empty device texture of a size, pixel format and depth; null when it cannot.
using TextureFactory = std::function<RenderTexture*(const IntegerVector& size, int pixelFormat, unsigned bitsPerPixel)>;

// What textures and sprites reach besides the storage: the application's decoder list and its render
// system, which makes the textures and draws the sprites. The application fills them in at start-up;
// tests set their own, and may make textures with a factory of their own instead.
struct TextureServices
{
    const TextureDecoderList* decoders = nullptr;
    RenderSystem* renderSystem = nullptr;
    TextureFactory createTexture;
};

TextureServices& GetTextureServices();

// The bytes of every texture in the texture cache.
std::uint64_t GetTextureMemoryUsage();

// ".png", ".jpg", ".dds", ".tga", ".dib", ".bmp": the order in which a path without extension is tried.
const std::vector<std::string>& GetTextureFileExtensions();

// A new texture of the file, or null. A path with an extension is opened as it is; one without
// takes the first extension that some package holds. Main thread only.
RenderTexture* LoadTexture(const std::string& path);
void DeleteRenderTexture(RenderTexture* texture);
// The image of path + the first texture extension that some package holds; no pixels when there is
// none or it does not decode. Any thread.
TextureDecoder::TextureInfo DecodeTextureFile(const std::string& path);
// A texture holding the image's pixels, or null. Main thread only.
RenderTexture* CreateTextureFromInfo(const TextureDecoder::TextureInfo& info);

// Sorted paths, without extension, of the texture files below the folder in the package (in every
// mounted package when it is null). Extensions match exactly: ".PNG" is not a texture.
std::vector<std::string> GetTexturesPathsInFolder(const std::string& folder, const Package* package);

// Receives one handle per requested path, in request order; a path that did not load has a handle
// without texture.
using TexturesLoadedCallback = std::function<void(const std::vector<TextureHandle>& textures)>;

// Finds and decodes the files (paths are always tried with the extensions) on the pool's workers, then
// makes the textures and calls back during a later RunMainThreadTasks. Textures the cache already
// holds are reused. The callback is called and destroyed on the main thread only. Without a
// worker pool everything happens before the call returns.
void LoadTexturesInParallel(const std::vector<std::string>& paths, TexturesLoadedCallback onLoaded);

} // namespace Kavo
