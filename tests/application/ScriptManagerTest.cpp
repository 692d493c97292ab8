#include "LuaTestSupport.h"

#include <gtest/gtest.h>

using namespace KavoTest;

TEST(ScriptManager, RunStringReportsErrors)
{
    LuaErrors errors;
    RunLua("x = 1 +");
    ASSERT_EQ(1u, errors.Count());
    EXPECT_EQ(0u, errors.Line().find("Lua run-time error: "));
    EXPECT_EQ(3, Eval<int>("1 + 2"));
}
