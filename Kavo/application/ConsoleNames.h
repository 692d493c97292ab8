#pragma once

#include "Kavo/application/ConsoleText.h"

struct lua_State;

namespace Kavo
{

class Storage;

namespace ConsoleText
{

// The string keys of the Lua table the word leads to from the globals, following its pieces
// between "." and ":" while they name tables; none when the word ends with a separator that
// leads nowhere.
Words GetLuaNames(lua_State* state, const std::string& word);
// Every model file of the mounted packages as a quoted Lua string of its model path
// ("Dialogs/Info.xml" gives "\"Dialogs/Info\""), sorted, without duplicates.
Words GetModelPathNames(const Storage& storage);

} // namespace ConsoleText
} // namespace Kavo
