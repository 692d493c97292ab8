#include "Kavo/application/ApplicationBinder.h"

#include "Kavo/application/LuaCallback.h"

namespace Kavo
{

luabind::scope CallbackBindings()
{
    return RegisterCallbackBase(),
           RegisterVoidCallback(),
           RegisterCallback<void(int)>("boost_function_void_int"),
           RegisterCallback<void(float)>("boost_function_void_float");
}

} // namespace Kavo
