// The Lua functions of the standard dialogs, registered by the "IGame" binder.

#include "Kavo/application/Dialogs.h"
#include "Kavo/application/GameBase.h"
#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/LuaCallback.h"
#include "Kavo/object/LuaHandle.h"
#include "Kavo/object/ObjectLuaKeeper.h"

#include <stdexcept>
#include <vector>

namespace Kavo
{

namespace
{

// A null game and one that is not a GameBase both fail the cast and end in the exception, so the
// callers can use the reference without a check.
GameBase& RunningGame()
{
    auto* game = dynamic_cast<GameBase*>(GetGame());
    if (!game)
        throw std::runtime_error("There is no game to open a dialog in");
    return *game;
}

// The script's callbacks of one dialog. They are made before the dialog exists; once it does, their
// functions are kept with it (ObjectLuaKeeper.h), so that a closure naming the dialog does not keep
// a dialog that is gone from the tree and from every script variable.
class DialogCallbacks
{
public:
    // nil (or nothing) gives no callback.
    Dialogs::Action Action(const luabind::object& function) { return Make<void()>(function); }
    Dialogs::TextAction TextAction(const luabind::object& function) { return Make<void(const std::string&)>(function); }

    // Call this only after the callbacks have been made and the dialog built from them. A null
    // dialog is handed back as it is, and the functions are then not moved.
    ObjectPtr KeepWith(ObjectPtr dialog) const
    {
        if (dialog)
            for (const KeptLuaValuePtr& function : functions)
                function->MoveTo(&dialog->GetLuaKeeper());
        return dialog;
    }

private:
    // Wraps one Lua function as a boost::function of the given signature and notes its kept value
    // for KeepWith.
    template <typename Signature> boost::function<Signature> Make(const luabind::object& function)
    {
        // The empty result stands for "no callback", the same value the C++ creators use as their
        // default.
        if (IsLuaAbsent(function))
            return boost::function<Signature>();
        LuaCallback<Signature> callback(function);
        // The callback is about to be copied into the dialog's actions, out of reach from here;
        // this pointer lets KeepWith still find the function.
        functions.push_back(callback.GetKept());
        return callback;
    }

    std::vector<KeptLuaValuePtr> functions;
};

// No script function is involved, so there is nothing to keep with the dialog.
ObjectPtr Info1(const std::string& text)
{
    return Dialogs::CreateInfoDialog(RunningGame(), Utf8ToWide(text));
}

ObjectPtr Info2(const std::string& text, const luabind::object& onClose)
{
    DialogCallbacks callbacks;
    // The argument is evaluated before KeepWith's body runs, so the list of functions is already
    // filled when it is walked.
    return callbacks.KeepWith(Dialogs::CreateInfoDialog(RunningGame(), Utf8ToWide(text), callbacks.Action(onClose)));
}

ObjectPtr YesNo2(const std::string& text, const luabind::object& onYes)
{
    DialogCallbacks callbacks;
    return callbacks.KeepWith(Dialogs::CreateYesNoDialog(RunningGame(), Utf8ToWide(text), callbacks.Action(onYes)));
}

ObjectPtr YesNo3(const std::string& text, const luabind::object& onYes, const luabind::object& onNo)
{
    DialogCallbacks callbacks;
    // C++ does not fix which of the two Action calls runs first. That is harmless, as KeepWith
    // treats the listed functions alike.
    return callbacks.KeepWith(Dialogs::CreateYesNoDialog(RunningGame(), Utf8ToWide(text), callbacks.Action(onYes),
                                                         callbacks.Action(onNo)));
}

ObjectPtr EnterText2(const std::string& text, const luabind::object& onOk)
{
    DialogCallbacks callbacks;
    // The first callback takes a string, so it is made with TextAction; a plain Action would have
    // no way to pass on the entered text.
    return callbacks.KeepWith(
        Dialogs::CreateEnterTextDialog(RunningGame(), Utf8ToWide(text), callbacks.TextAction(onOk)));
}

ObjectPtr EnterText3(const std::string& text, const luabind::object& onOk, const luabind::object& onCancel)
{
    DialogCallbacks callbacks;
    return callbacks.KeepWith(Dialogs::CreateEnterTextDialog(RunningGame(), Utf8ToWide(text),
                                                             callbacks.TextAction(onOk), callbacks.Action(onCancel)));
}

ObjectPtr EnterText4(const std::string& text, const luabind::object& onOk, const luabind::object& onCancel,
                     bool allowEmpty)
{
    DialogCallbacks callbacks;
    // The only form that lets the script choose allowEmpty; the shorter ones leave it at false.
    return callbacks.KeepWith(Dialogs::CreateEnterTextDialog(
        RunningGame(), Utf8ToWide(text), callbacks.TextAction(onOk), callbacks.Action(onCancel), allowEmpty));
}

} // namespace

luabind::scope DialogFunctions()
{
    using namespace luabind;
    // Functions of one name are overloads told apart by their arguments. The yes/no and text
    // dialogs have no form with the text alone: the script must pass at least the first function,
    // though it may be nil.
    return def("CreateInfoDialog", &Info1), def("CreateInfoDialog", &Info2),
           def("CreateYesNoDialog", &YesNo2), def("CreateYesNoDialog", &YesNo3),
           def("CreateEnterTextDialog", &EnterText2), def("CreateEnterTextDialog", &EnterText3),
           def("CreateEnterTextDialog", &EnterText4);
}

} // namespace Kavo
