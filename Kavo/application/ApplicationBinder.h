#pragma once

#include "Kavo/application/LuaBinding.h"

namespace Kavo
{

// Pieces of the "Application" binder, each in a file of its own.
luabind::scope FileSystemBindings(); // the table boost.filesystem
luabind::scope CallbackBindings();   // "boost_function_base" and the callback classes
luabind::scope ApplicationClassBindings(); // "Application", "CheatLevel", "GetApplication", "LogMemoryUsage"

} // namespace Kavo
