#include "Kavo/resources/DataDrivenWrapper.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/LuaCall.h"
#include "Kavo/resources/Model.h"

namespace Kavo
{

namespace
{

// A Lua override that answers no boolean answers as the base operation would.
bool AnswerOf(const luabind::object& result, bool baseAnswer)
{
    return luabind::type(result) == LUA_TBOOLEAN ? luabind::object_cast<bool>(result) : baseAnswer;
}

} // namespace

DataDrivenWrapper::DataDrivenWrapper() = default;

DataDrivenWrapper::DataDrivenWrapper(const std::string& modelPath) : DataDriven(modelPath) {}

// The script may keep the model it is given: the model crosses as a shared holder, never as a
// reference that could outlive it.
bool DataDrivenWrapper::PullDataFrom(Model& model, bool flag)
{
    bool baseAnswer = DataDriven::PullDataFrom(model, flag);
    ModelPtr shared = model.weak_from_this().lock();
    if (!shared)
    {
        GetLog()->WriteError("PullDataFrom of a Lua class is not called: model \"" + model.GetPath() +
                             "\" is not held by the engine");
        return baseAnswer;
    }
    return ProtectedLuaCall("PullDataFrom", baseAnswer, [&] {
        return AnswerOf(call<luabind::object>("PullDataFrom", shared, flag), baseAnswer);
    });
}

bool DataDrivenWrapper::PushData()
{
    bool baseAnswer = DataDriven::PushData();
    return ProtectedLuaCall("PushData", baseAnswer,
                            [&] { return AnswerOf(call<luabind::object>("PushData"), baseAnswer); });
}

// A script may call the base implementations with nil for self ("DataDriven.PushData(nil)").
bool DataDrivenWrapper::DefaultPullDataFrom(DataDriven* self, Model& model, bool flag)
{
    return self && self->DataDriven::PullDataFrom(model, flag);
}

bool DataDrivenWrapper::DefaultPushData(DataDriven* self) { return self && self->DataDriven::PushData(); }

} // namespace Kavo
