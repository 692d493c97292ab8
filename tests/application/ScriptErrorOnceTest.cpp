// Every error is reported once, told by the error value: an error that was reported and handled
// earlier in a file never keeps the file's own later error quiet, whichever way the earlier one
// was handled.

#include "LuaTestSupport.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KavoTest;

namespace
{

// A script instance whose look-up of one field fails, on an object under the scene.
const char* const failingLookUp = R"(
    local o = CreateObject()
    o:AttachTo(GetGame():GetRootObject())
    local script = o:AddComponent('Kavo::Components::Script', 'Script')
    script:SetHandler(setmetatable({}, { __index = function(_, key)
        if key == 'Speed' or key == 'OnDetach' then error('the look-up of ' .. key .. ' fails') end
    end }))
)";

class ScriptErrorOnce : public GuiFixture
{
protected:
    ScriptErrorOnce() { Kavo::ScriptManager::GetInstance()->SetStorage(&storage); }
    ~ScriptErrorOnce() override
    {
        Kavo::ScriptManager::GetInstance()->SetStorage(nullptr);
        ClearScene();
    }
};

TEST_F(ScriptErrorOnce, AHandledLookUpErrorAndTheFilesOwnErrorAreEachReportedOnceInOrder)
{
    struct Route
    {
        const char* name;
        const char* handledBy;
        const char* lookedUp;
    };
    const Route routes[] = {
        {"Script:Get", "script:Get('Speed')", "Speed"},
        {"the engine's OnDetach look-up", "o:Detach()", "OnDetach"},
        {"the script's own pcall", "assert(not pcall(script.GetNumber, script, 'Speed'))", "Speed"},
    };
    for (const Route& route : routes)
    {
        SCOPED_TRACE(route.name);
        folder.WriteFile("Scripts/Fails.lua", std::string(failingLookUp) + route.handledBy +
                                                  "\n__reached = true\nerror('the file fails here')\n__after = true\n");
        RunLua("__reached, __after = nil, nil");
        LuaErrors errors;
        Kavo::ScriptManager::GetInstance()->RunFile("Scripts/Fails.lua");

        EXPECT_TRUE(Eval<bool>("__reached == true and __after == nil"));
        ASSERT_EQ(2u, errors.Count()) << errors.Line(0) << "\n" << errors.Line(1) << "\n" << errors.Line(2);
        EXPECT_NE(std::string::npos, errors.Line(0).find(std::string("the look-up of ") + route.lookedUp + " fails"))
            << errors.Line(0);
        EXPECT_NE(std::string::npos, errors.Line(1).find("Scripts/Fails.lua:")) << errors.Line(1);
        EXPECT_NE(std::string::npos, errors.Line(1).find("the file fails here")) << errors.Line(1);
        ClearScene();
    }
}

} // namespace
