#pragma once

#include "Kavo/render/Texture.h"
#include "Kavo/render/TextureDecoder.h"

#include <string>
#include <vector>

namespace Kavo
{

class WorkerPool;

// Decodes every texture below the folder named like the model (the package that holds the model
// file lists it) on all processors, then makes the textures on the calling thread and enters them
// into the texture cache. The handles keep them there until the caller drops them: a texture that
// nothing else took by then goes again. Names the cache holds already are skipped. Main thread only.
std::vector<TextureHandle> PreloadModelTextures(const std::string& modelPath);

// One record per name, in order (each name tried with the texture extensions in their order); a
// name that the cache holds or that does not decode gets a record without pixels. The calling
// thread and up to processorCount - 1 workers of the pool take names from the list, each writing
// only the records of the names it took; with no pool or one processor (or none known) the calling
// thread decodes them all. Returns when every name is done.
std::vector<TextureDecoder::TextureInfo> DecodeTextures(const std::vector<std::string>& names,
                                                        WorkerPool* pool, unsigned processorCount);

} // namespace Kavo
