#pragma once

#include <luabind/object.hpp>

#include <cstddef>
#include <string>

struct lua_State;

namespace Kavo
{

class Model;

// Content (a model's value, a package's file, a server's reply) names a script function by its
// global name: one Lua identifier ("BonusFired"), or identifiers joined by dots for a function kept
// in a table ("Bonuses.Fire"). The name is never made into Lua source, so no code in it can run,
// and it reaches only what the game's scripts defined:
// - at most MaxScriptNameBytes long;
// - followed from the globals through plain tables with raw reads: no metamethod runs, and a
//   userdata (an engine class) or a field only an __index would give ends the walk;
// - never through the standard library's tables ("os", "io", "debug", "_G", ...);
// - ending at a Lua function that is not the engine's own (the text-only loaders): a C function
//   (the standard library, the engine's bindings) is refused.
constexpr std::size_t MaxScriptNameBytes = 256;

// The chunk name of the Lua code the engine itself runs in the state (LoadEngineChunk, the
// text-only loaders of ScriptManager.cpp): its functions are the engine's.
constexpr const char* EngineChunkName = "=engine";

// Loads Lua code of the engine's own (text only) under EngineChunkName, leaving the chunk on the
// stack; std::logic_error when it does not compile.
void LoadEngineChunk(lua_State* L, const char* text);

// Where a name was read. A model from a web package is data only: it names only the functions and
// classes that the game's scripts listed in the global table WebContentMayName, as keys whose
// value is true (`WebContentMayName = { ["Bonuses.Fire"] = true }`, read with raw access; without
// the table nothing is listed), and no script file at all.
enum class NameSource
{
    LocalContent,
    WebContent,
};
constexpr const char* WebContentNamesTable = "WebContentMayName";

// True for such a name's spelling: at most MaxScriptNameBytes, ASCII letters, digits and "_", no
// piece empty, starting with a digit or being a Lua keyword.
bool IsLuaFunctionName(const std::string& name);

struct GlobalFunction
{
    // The Lua value the name leads to; an empty object when there is none.
    luabind::object function;
    // Why there is none, for the caller's error row (which names where the name came from).
    std::string problem;
};

// A function the game's scripts defined, as described above.
GlobalFunction FindGlobalFunction(const std::string& name, NameSource source);

// A maker of script instances (a script component's class): such a function, a class the scripts
// declared (luabind's "class 'Name'", never one of the engine's classes), or a plain table whose
// metatable's own "__call" is such a function.
GlobalFunction FindScriptClass(const std::string& name, NameSource source);

// The source of the names a model holds: WebContent when the model, or a model it inherits from,
// was read from a web package (Model::IsWebContent).
NameSource NameSourceOf(const Model& model);
// Empty when content of that source may name a script file to run; else why not, for the
// caller's error row.
std::string ScriptFileProblem(NameSource source);

// The name for an error row, in quotes: at most MaxScriptNameBytes of it, marked when cut.
std::string QuoteScriptName(const std::string& name);

} // namespace Kavo
