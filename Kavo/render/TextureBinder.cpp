#include "Kavo/application/LuaCall.h"
#include "Kavo/application/LuaMainThread.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/Package.h"

namespace Kavo
{

namespace
{

RenderTexture* GetHandler(const TextureHandle& handle) { return handle.GetHandler(); }
bool IsLoaded(const std::string& path) { return TextureHandle::IsLoaded(path); }

luabind::object GetTextureExtensions(lua_State* L)
{
    luabind::object table = luabind::newtable(L);
    int key = 1;
    for (const std::string& extension : GetTextureFileExtensions())
        table[key++] = extension;
    return table;
}

std::vector<std::string> GetTexturesPaths(const std::string& folder, const Package* package)
{
    return GetTexturesPathsInFolder(folder, package);
}

// The function gets a table of handles at keys 1 to n. The callback holding it lives and dies on the
// main thread (LoadTexturesInParallel keeps it away from the worker).
void LoadInParallel(const std::vector<std::string>& paths, const luabind::object& function)
{
    LoadTexturesInParallel(paths, [function = MainThreadLuaValue(function)](const std::vector<TextureHandle>& textures) {
        luabind::object table = luabind::newtable(function.Get().interpreter());
        for (std::size_t i = 0; i < textures.size(); ++i)
            table[i + 1] = textures[i];
        CallLuaFunction(function.Get(), table);
    });
}

} // namespace

void BindTexture()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"RenderTexture"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<TextureHandle>("Texture")
            .def(constructor<const std::string&>())
            .def(constructor<const TextureHandle&>())
            .def(constructor<RenderTexture*, const std::string&>())
            .def(constructor<RenderTexture*>())
            // The texture lives while a handle counts it: the returned texture keeps its handle alive.
            .def("GetHandler", &GetHandler, dependency(result, _1))
            .def("GetPath", &TextureHandle::GetPath),
        def("IsLoaded", &IsLoaded),
        def("GetTextureExtensions", &GetTextureExtensions),
        def("GetTexturesPathsInFolder", &GetTexturesPaths),
        def("LoadTexturesInParallel", &LoadInParallel)
    ];
}

} // namespace Kavo
