/*
 * Keeps the set of function types that scripts make and checks callbacks against it.
 */
#include "Kavo/application/ScriptMadeFunctions.h"

#include <stdexcept>
#include <typeindex>
#include <unordered_set>

namespace Kavo
{
namespace ScriptMadeFunctions
{

namespace
{

std::unordered_set<std::type_index>& Registered()
{
    // Built on the first call, so a registration made during another file's static initialisation
    // still finds a constructed set.
    static std::unordered_set<std::type_index> types;
    return types;
}

} // namespace

void Register(const std::type_info& type)
{
    // Adding a type that is already there changes nothing.
    Registered().insert(std::type_index(type));
}

bool IsRegistered(const std::type_info& type)
{
    return Registered().count(std::type_index(type)) != 0;
}

void RefuseEngineMade(const boost::function_base& callback)
{
    if (!Holds(callback))
        throw std::runtime_error("A function the engine made for itself cannot be copied by a script");
}

} // namespace ScriptMadeFunctions
} // namespace Kavo
