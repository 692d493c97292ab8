/*
 * Runs short scripts against the vector classes bound to Lua. A script leaves its verdict in a
 * global such as __vector_ok, which the test reads back with Eval, while LuaErrors counts the
 * errors the scripts raise.
 */
#include "LuaTestSupport.h"

#include <gtest/gtest.h>

using namespace KavoTest;

TEST(LuaVector, ElementsAreReachedByCheckedIndex)
{
    LuaErrors errors;
    RunLua("local v = vector_string()\n"
           "v:push_back('a') v:push_back('b')\n"
           "v:set(1, 'B')\n"
           "local copy = vector_string(v)\n"
           "copy:push_back('c')\n"
           "local joined = ''\n"
           "for s in v:get_iterator() do joined = joined .. s end\n"
           "__vector_ok = joined == 'aB' and v:size() == 2 and copy:size() == 3 and v:at(0) == 'a'\n"
           "  and v:get(1) == 'B' and v:back() == 'B' and not v:empty() and vector_string():empty()");
    EXPECT_TRUE(Eval<bool>("__vector_ok"));
    EXPECT_EQ(0u, errors.Count());

    const char* outside[] = {"vector_string():at(0)", "vector_string():get(0)", "vector_string():back()",
                             "vector_char():back()", "vector_string():set(0, 'x')", "vector_Vector():get_ref(0)",
                             "local v = vector_Vector() v:push_back(Vector()) v:get(1)", "vector_string():at(-1)"};
    for (const char* line : outside)
    {
        // Declared inside the loop, so every bad access is counted alone and must raise exactly
        // one error, -1 and an index equal to the size included.
        LuaErrors outsideErrors;
        RunLua(line);
        EXPECT_EQ(1u, outsideErrors.Count()) << line;
    }
}

TEST(LuaVector, GetRefChangesTheElementWhileGetCopies)
{
    // x = 10 goes to a copy, so v keeps 1; x = 20 goes through the reference.
    RunLua("local v = vector_Vector()\n"
           "v:push_back(Vector(1, 2))\n"
           "v:get(0).x = 10\n"
           "__after_get = v:at(0).x\n"
           "v:get_ref(0).x = 20\n"
           "__after_ref = v:at(0).x");
    EXPECT_EQ(1, Eval<int>("__after_get"));
    EXPECT_EQ(20, Eval<int>("__after_ref"));
}
