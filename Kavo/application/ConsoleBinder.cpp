/*
 * Gives Lua scripts access to the console: a print function, a method on the console class, and a
 * function that puts a model's object into the scene. BindConsole registers them when BeginBinder
 * hands it a Lua state. The game and its console are looked up again at each call, so the
 * functions hold no pointer that could outlive either.
 */
#include "Kavo/application/Console.h"
#include "Kavo/application/IGame.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/LuaExceptionBarrier.h"
#include "Kavo/object/LuaHandle.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/Model.h"
#include "Kavo/resources/ModelManager.h"

namespace Kavo
{

namespace
{

// Print(value): the value as the Lua global "tostring" gives it, into the console (the log's
// information rows while there is none).
int LuaPrint(lua_State* L)
{
    // The conversion runs before a C++ object with a destructor exists, since a __tostring
    // metamethod may raise a Lua error that leaves the function at once.
    std::size_t length = 0;
    const char* text = luaL_tolstring(L, 1, &length);
    const std::string line(text, length);
    IGame* game = GetGame();
    if (Console* console = game ? game->GetConsole() : nullptr)
        console->Print(line);
    else
        GetLog()->WriteInfo(line);
    return 0;
}

// Unlike LuaPrint, this drops the line when there is no console.
void Report(const std::string& line)
{
    IGame* game = GetGame();
    if (Console* console = game ? game->GetConsole() : nullptr)
        console->Print(line);
}

// Add(modelPath): an object of the model, attached to the scene root.
void Add(const std::string& path)
{
    IGame* game = GetGame();
    ModelManager* models = GetDataServices().modelManager;
    ObjectFactory* factory = GetObjectFactory();
    if (!models || !models->HasModel(path))
    {
        Report("Model " + path + " not found");
        return;
    }
    const std::string type = models->GetModel(path).GetType();
    if (!factory || !factory->IsRegistered(type))
    {
        Report("Cannot load " + path + ", " + type + " is not registered in factory");
        return;
    }
    ObjectPtr object = factory->CreateShared<Object>(type, path);
    // Without a root the object stays unattached, and this function's hold on it ends at the
    // return.
    ObjectPtr root = game ? game->GetRootObject() : ObjectPtr();
    if (object && root)
        object->AttachTo(root);
}

} // namespace

void BindConsole()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<Console>("Console")
            .def("Print", &Console::Print),
        def("Add", &Add)
    ];
    lua_register(L, "Print", &LuaExceptionBarrier::Guarded<&LuaPrint>);
}

} // namespace Kavo
