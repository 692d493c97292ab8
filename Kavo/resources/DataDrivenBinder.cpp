/*
 * Exposes DataDriven to Lua as a class that scripts can instantiate and derive from, with free
 * functions adapting some calls.
 */
#include "Kavo/resources/DataDrivenWrapper.h"
#include "Kavo/resources/Model.h"

namespace Kavo
{

namespace
{

// A script gets a shared holder, so a model it keeps stays alive.
ModelPtr GetModel(DataDriven& object) { return object.GetModel().GetShared(); }
bool PullData(DataDriven& object, bool flag) { return object.PullData(flag); }
// The qualified name bypasses virtual dispatch, so overrides of Save are not run.
void Save(const DataDriven& object) { object.DataDriven::Save(); }

} // namespace

void BindDataDriven()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<DataDriven, DataDrivenWrapper>("DataDriven")
            .def(constructor<>())
            .def(constructor<const std::string&>())
            .def("GetModel", &GetModel)
            .def("PullData", &PullData)
            .def("PullDataFrom", &DataDriven::PullDataFrom, &DataDrivenWrapper::DefaultPullDataFrom)
            .def("PushData", &DataDriven::PushData, &DataDrivenWrapper::DefaultPushData)
            .def("Save", &Save)
    ];
}

} // namespace Kavo
