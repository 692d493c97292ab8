#include "Kavo/application/LuaCallback.h"

namespace Kavo
{

namespace
{

// Calls the callback it extends (when set), then the added Lua function.
class ChainedCallback
{
public:
    ChainedCallback(boost::function<void()> previous, const luabind::object& function)
        : previous(std::move(previous)), added(function)
    {
    }

    void operator()() const
    {
        CallIfSet(previous);
        added();
    }

private:
    boost::function<void()> previous;
    LuaCallback<void()> added;
};

void Add(boost::function<void()>& callback, const luabind::object& function)
{
    callback = ChainedCallback(callback, function);
}

} // namespace

luabind::scope RegisterCallbackBase()
{
    return luabind::class_<boost::function_base>("boost_function_base")
        .def("IsEmpty", &LuaCallbackDetail::IsEmpty);
}

luabind::scope RegisterVoidCallback()
{
    return luabind::class_<boost::function<void()>, boost::function_base>("boost_function_void")
        .def("Set", &LuaCallbackDetail::Set<void()>)
        .def("Clear", &LuaCallbackDetail::Clear<void()>)
        .def("Add", &Add);
}

} // namespace Kavo
