#include "Kavo/application/LuaCallback.h"

#include <boost/make_shared.hpp>

namespace Kavo
{

namespace
{

// Calls the callback it extends (when set), then the added Lua function. A function of the chain
// may clear or replace the engine member that holds the chain; the links stay alive until the
// call that runs them ends. Copies share the links, except a copy made for another object
// (KeepCopiesWith), whose links are its own; such a copy is refused when the callback it extends
// is a function the engine made for itself (a script's "Add" on the board's own action).
class ChainedCallback
{
public:
    ChainedCallback(boost::function<void()> previous, const luabind::object& function, LuaKeeper* keeper)
        : links(boost::make_shared<const Links>(Links{std::move(previous), LuaCallback<void()>(function, keeper)}))
    {
        ScriptMadeFunctions::RegisterOnFirstUse<ChainedCallback>();
    }
    ChainedCallback(const ChainedCallback& other) : links(CopyLinks(other.links)) {}
    ChainedCallback& operator=(const ChainedCallback& other)
    {
        links = ChainedCallback(other).links;
        return *this;
    }

    void operator()() const
    {
        const boost::shared_ptr<const Links> running = links;
        CallIfSet(running->previous);
        running->added();
    }

private:
    struct Links
    {
        boost::function<void()> previous;
        LuaCallback<void()> added;
    };

    static boost::shared_ptr<const Links> CopyLinks(const boost::shared_ptr<const Links>& links)
    {
        if (!KeepCopiesWith::IsActive())
            return links;
        ScriptMadeFunctions::RefuseEngineMade(links->previous);
        return boost::make_shared<const Links>(*links);
    }

    boost::shared_ptr<const Links> links;
};

void Add(const luabind::object& self, const luabind::object& function)
{
    LuaKeeper* keeper = nullptr;
    boost::function<void()>& callback = LuaCallbackDetail::FindCallback<void()>(self, keeper);
    if (IsLuaAbsent(function))
        return;
    callback = ChainedCallback(callback, function, keeper);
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
