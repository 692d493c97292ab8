#pragma once

// A walk of every binding luabind knows once the binders have run: every bound class's methods and
// its properties' getters and setters, and every luabind function reachable from the globals
// through tables, each overload with the signature luabind prints for it ("R name(A,B)").

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

namespace luabind::detail
{
class class_rep;
}

namespace KavoTest
{

// One overload of a bound function: where it was found and its signature.
struct Overload
{
    enum class Kind
    {
        Method,
        Getter,
        Setter,
        Function
    };

    // "Class.name" for a class's member, the path from the globals ("Kavo.Name") for a function.
    std::string where;
    std::string signature;
    std::string name;
    // The bound class's Lua name; empty for a function.
    std::string className;
    Kind kind = Kind::Function;
    // Found in the class's table of default implementations (luabind's "default table").
    bool inDefaultTable = false;
};

// The engine classes luabind lists (no script classes).
std::vector<const luabind::detail::class_rep*> BoundClasses(lua_State* L);
bool DerivesFrom(const luabind::detail::class_rep& type, const std::string& baseName);

// The methods and the property accessors in the class table on top of the stack.
void WalkClassTable(lua_State* L, const std::string& className, std::vector<Overload>& found,
                    bool inDefaultTable = false);

// The Lua path from the globals ("Kavo.Match3.Board") of every bound class that has one.
std::map<std::string, std::string> ClassPaths(lua_State* L);

// Every overload of every luabind function: the classes' methods and accessors (but those of the
// skipped classes), then the free functions reachable from the globals through tables.
std::vector<Overload> AllOverloads(lua_State* L, const std::set<std::string>& skippedClasses = {});

// Pushes the luabind function the overload belongs to (an accessor itself for a getter or a
// setter), or nil when it is no longer there.
void PushOverloadFunction(lua_State* L, const Overload& overload);

// "R name(A,B)" as its result and its parameters.
std::vector<std::string> TypesOf(const Overload& overload);

// A type as luabind prints it, without "const", "&" and "*"; indirect says whether "&" or "*" was there.
std::string BaseType(std::string type, bool& indirect);
std::string BaseType(const std::string& type);

// The Lua names of the callback classes (those derived from "boost_function_base").
std::set<std::string> CallbackClassNames(lua_State* L);

// The engine classes that luabind lists: their Lua names and C++ names.
std::vector<std::pair<std::string, std::string>> ClassNames(lua_State* L);

// Lines, each on a new line after two spaces, for a failure message.
std::string Listed(const std::vector<std::string>& lines);

} // namespace KavoTest
