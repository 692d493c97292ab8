#pragma once

// What the match-3 benchmarks share: a texture that keeps nothing (they need sizes, not pixels), the
// engine's services for loading levels, and the process's CPU clock.

#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/TextureDecoderList.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"

#include <ctime>

namespace BenchMatch3
{

class NullTexture : public Kavo::RenderTexture
{
public:
    NullTexture(const Kavo::IntegerVector& size, int format, unsigned bits) : RenderTexture(size, format, bits, false) {}
    bool Upload(const Kavo::IntegerVector&, int, unsigned, const void*, unsigned, const void*) override { return true; }
};

// Models, storage (mount the data on it), the object factory and null textures, installed while it
// lives.
struct Services
{
    Services()
    {
        Kavo::GetDataServices().modelManager = &models;
        Kavo::GetDataServices().storage = &storage;
        Kavo::GetTextureServices().decoders = &decoders;
        Kavo::GetTextureServices().createTexture = [](const Kavo::IntegerVector& size, int format, unsigned bits) {
            return new NullTexture(size, format, bits);
        };
        Kavo::SetObjectFactory(&factory);
        Kavo::RegisterObjectTypes(factory);
        Kavo::ScriptManager::GetInstance()->SetStorage(&storage);
    }
    ~Services()
    {
        Kavo::ScriptManager::GetInstance()->SetStorage(nullptr);
        Kavo::SetObjectFactory(nullptr);
        Kavo::GetTextureServices() = Kavo::TextureServices();
        Kavo::GetDataServices().modelManager = nullptr;
        Kavo::GetDataServices().storage = nullptr;
    }
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    Kavo::ModelManager models;
    Kavo::Storage storage;
    Kavo::ObjectFactory factory;
    Kavo::TextureDecoderList decoders;
};

inline double CpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace BenchMatch3
