#pragma once

#include "Kavo/application/LuaBinding.h"
#include "Kavo/resources/DataDriven.h"

namespace Kavo
{

// Lets Lua classes derive from "DataDriven": PullDataFrom and PushData reach the Lua methods of
// those names (or the base operations when the Lua class has none). Save is not dispatched.
class DataDrivenWrapper : public DataDriven, public luabind::wrap_base
{
public:
    DataDrivenWrapper();
    explicit DataDrivenWrapper(const std::string& modelPath);

    bool PullDataFrom(Model& model, bool flag) override;
    bool PushData() override;

    static bool DefaultPullDataFrom(DataDriven* self, Model& model, bool flag);
    static bool DefaultPushData(DataDriven* self);
};

} // namespace Kavo
