/*
 * Registers WebPackage with Lua as a Package held by boost::shared_ptr, adding the two transaction
 * calls; without a state from BeginBinder nothing is registered.
 */
#include "Kavo/application/LuaBinding.h"
#include "Kavo/resources/WebPackage.h"

namespace Kavo
{

void BindWebPackage()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Package"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[
        class_<WebPackage, Package, boost::shared_ptr<WebPackage>>("WebPackage")
            .def("BeginTransaction", &WebPackage::BeginTransaction)
            .def("EndTransaction", &WebPackage::EndTransaction)
    ]];
}

} // namespace Kavo
