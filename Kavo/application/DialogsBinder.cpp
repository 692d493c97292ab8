// The Lua functions of the standard dialogs, registered by the "IGame" binder.

#include "Kavo/application/Dialogs.h"
#include "Kavo/application/GameBase.h"
#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/LuaCallback.h"
#include "Kavo/object/LuaHandle.h"

#include <stdexcept>

namespace Kavo
{

namespace
{

GameBase& RunningGame()
{
    auto* game = dynamic_cast<GameBase*>(GetGame());
    if (!game)
        throw std::runtime_error("There is no game to open a dialog in");
    return *game;
}

// nil (or nothing) gives no callback.
Dialogs::Action ToAction(const luabind::object& function)
{
    if (IsLuaAbsent(function))
        return Dialogs::Action();
    return LuaCallback<void()>(function);
}

Dialogs::TextAction ToTextAction(const luabind::object& function)
{
    if (IsLuaAbsent(function))
        return Dialogs::TextAction();
    return LuaCallback<void(const std::string&)>(function);
}

ObjectPtr Info1(const std::string& text)
{
    return Dialogs::CreateInfoDialog(RunningGame(), Utf8ToWide(text));
}

ObjectPtr Info2(const std::string& text, const luabind::object& onClose)
{
    return Dialogs::CreateInfoDialog(RunningGame(), Utf8ToWide(text), ToAction(onClose));
}

ObjectPtr YesNo2(const std::string& text, const luabind::object& onYes)
{
    return Dialogs::CreateYesNoDialog(RunningGame(), Utf8ToWide(text), ToAction(onYes));
}

ObjectPtr YesNo3(const std::string& text, const luabind::object& onYes, const luabind::object& onNo)
{
    return Dialogs::CreateYesNoDialog(RunningGame(), Utf8ToWide(text), ToAction(onYes), ToAction(onNo));
}

ObjectPtr EnterText2(const std::string& text, const luabind::object& onOk)
{
    return Dialogs::CreateEnterTextDialog(RunningGame(), Utf8ToWide(text), ToTextAction(onOk));
}

ObjectPtr EnterText3(const std::string& text, const luabind::object& onOk, const luabind::object& onCancel)
{
    return Dialogs::CreateEnterTextDialog(RunningGame(), Utf8ToWide(text), ToTextAction(onOk), ToAction(onCancel));
}

ObjectPtr EnterText4(const std::string& text, const luabind::object& onOk, const luabind::object& onCancel,
                     bool allowEmpty)
{
    return Dialogs::CreateEnterTextDialog(RunningGame(), Utf8ToWide(text), ToTextAction(onOk), ToAction(onCancel),
                                          allowEmpty);
}

} // namespace

luabind::scope DialogFunctions()
{
    using namespace luabind;
    return def("CreateInfoDialog", &Info1), def("CreateInfoDialog", &Info2),
           def("CreateYesNoDialog", &YesNo2), def("CreateYesNoDialog", &YesNo3),
           def("CreateEnterTextDialog", &EnterText2), def("CreateEnterTextDialog", &EnterText3),
           def("CreateEnterTextDialog", &EnterText4);
}

} // namespace Kavo
