// Functions the board makes for itself (its show action's "EndShow", its input callback) sit in
// callbacks that scripts read. A script that copies one onto something that outlives the board
// gets a Lua error and the target stays as it was, so firing the target once the board is gone
// reaches nothing of it (run under the sanitizers in the test build).

#include "Match3TestSupport.h"
#include "tests/support/CaseNames.h"
#include "tests/support/OptionsRecord.h"

#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/application/InputEvent.h"
#include "Kavo/application/LuaCallback.h"
#include "Kavo/application/Options.h"
#include "Kavo/object/Components/CustomInput.h"
#include "Kavo/object/Components/Update/Audio.h"
#include "tests/object/ObjectTestSupport.h"

#include <boost/weak_ptr.hpp>

namespace KavoTest
{
namespace
{

const char* const refusal = "A function the engine made for itself cannot be copied by a script";

struct CopyRoute
{
    const char* name;
    // Copies one of the board's own functions (globals: show, boardInput) onto a target that
    // outlives the board (opts, sound, otherInput, sound's object's update switch).
    const char* copy;
};

const CopyRoute copyRoutes[] = {
    {"show action onto the options", "opts.OnChange = show.OnFinish"},
    {"show action onto a sound", "sound.OnFinish = show.OnFinish"},
    {"show action extended by a script, onto a sound",
     "show.OnFinish:Add(function() end) sound.OnFinish = show.OnFinish"},
    {"show action onto a switch", "sound:GetObject().pipes.update:SetOnChange(show.OnFinish)"},
    {"input callback onto another custom input", "otherInput.OnEvent = boardInput.OnEvent"},
};

class BoardEngineCallbacks : public Match3Fixture, public ::testing::WithParamInterface<CopyRoute>
{
protected:
    BoardEngineCallbacks() : options(CompleteOptionsRecord())
    {
        soundObject = Kavo::CreateEmptyObject();
        sound = soundObject->AddComponent<Kavo::Components::Audio>("Sound");
        otherInput = soundObject->AddComponent<Kavo::Components::CustomInput>("Input");
        soundObject->AttachTo(game.GetRootObject());
        luabind::object globals = luabind::globals(ObjectLua());
        globals["opts"] = &options;
        globals["sound"] = sound;
        globals["otherInput"] = otherInput;
    }
    ~BoardEngineCallbacks() override
    {
        RunObjectLua("opts, sound, otherInput, show, boardInput, test_board, copy, readable, refused = nil "
                     "collectgarbage()");
        soundObject->Detach();
    }

    // Fires every target as the engine would.
    void FireTargets()
    {
        RunObjectLua("opts:SetScreenWidth(100)");
        Kavo::CallIfSet(sound->OnFinish);
        bool handled = false;
        if (!otherInput->OnEvent.empty())
            otherInput->OnEvent(Kavo::InputEvent(), handled);
        soundObject->pipes.update.Set(false);
        soundObject->pipes.update.Set(true);
    }

    Kavo::Options options;
    Kavo::ObjectPtr soundObject;
    Kavo::Components::Audio* sound = nullptr;
    Kavo::Components::CustomInput* otherInput = nullptr;
};

TEST_P(BoardEngineCallbacks, ACopyIsRefusedAndTheBoardsCallIsNeverMadeOnceItIsGone)
{
    boost::weak_ptr<Kavo::Object> watched;
    {
        const Kavo::ObjectPtr board = Kavo::CreateObject("Levels/Full2x2");
        ASSERT_NE(nullptr, boost::dynamic_pointer_cast<Kavo::Match3::Board>(board));
        watched = board;
        luabind::globals(ObjectLua())["test_board"] = board;
    }
    RunObjectLua("show = test_board:GetComponent('Show0')\n"
                 "boardInput = test_board:GetComponent('Kavo::Components::CustomInput')\n"
                 "readable = not show.OnFinish:IsEmpty() and not boardInput.OnEvent:IsEmpty()\n"
                 "copy = function() " +
                 std::string(GetParam().copy) +
                 " end\n"
                 "local ok, message = pcall(copy) refused = not ok and tostring(message) or 'copied'");
    EXPECT_TRUE(Eval<bool>("readable"));
    EXPECT_NE(std::string::npos, Eval<std::string>("refused").find(refusal)) << Eval<std::string>("refused");

    RunObjectLua("show, boardInput, test_board = nil collectgarbage()");
    Kavo::ScriptManager::GetInstance()->CollectGarbage();
    ASSERT_TRUE(watched.expired());
    FireTargets();
    EXPECT_TRUE(
        Eval<bool>("opts.OnChange:IsEmpty() and sound.OnFinish:IsEmpty() and otherInput.OnEvent:IsEmpty()"));
    EXPECT_EQ(0u, log.ErrorCount());
}

INSTANTIATE_TEST_SUITE_P(Routes, BoardEngineCallbacks, ::testing::ValuesIn(copyRoutes),
                         CaseNameOf<CopyRoute>);

} // namespace
} // namespace KavoTest
