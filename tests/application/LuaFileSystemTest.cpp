/*
 * Runs Lua scripts against the boost.filesystem and boost_timer bindings and checks them from C++.
 * Scripts leave their results in Lua globals, which Eval then reads back as typed values. The
 * filesystem tests share a fixture that gives each test its own temporary path and deletes it
 * afterwards.
 */
#include "LuaTestSupport.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace KavoTest;

namespace
{

struct LuaFileSystem : ::testing::Test
{
    // unique_path only makes up a name, so nothing exists on disk yet. The script's
    // create_directory(root) relies on this, as it returns true only for a directory it really
    // created.
    LuaFileSystem() : folder(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path())
    {
        luabind::globals(Lua())["__folder"] = folder.string();
    }
    // Also runs for a test that never created the folder; remove_all on a missing path just
    // removes nothing.
    ~LuaFileSystem() override { boost::filesystem::remove_all(folder); }

    boost::filesystem::path folder;
};

} // namespace

TEST_F(LuaFileSystem, PathsSplitAndJoin)
{
    // replace_extension changes p in place, so it has to come after the checks on level.xml; the
    // last comparison confirms that p itself changed.
    RunLua("local fs = boost.filesystem\n"
           "local p = fs.path('/games/data/level.xml')\n"
           "__path_ok = p:leaf():string() == 'level.xml' and p:branch_path():string() == '/games/data'\n"
           "  and p:extension():string() == '.xml' and p:root_directory():string() == '/'\n"
           "  and p:relative_path():string() == 'games/data/level.xml' and p:is_absolute() and p:is_complete()\n"
           "  and not p:is_relative() and p:has_leaf() and p:has_branch_path() and not fs.path():has_leaf()\n"
           "  and fs.path():empty() and (fs.path('a') / fs.path('b')):generic_string() == 'a/b'\n"
           "  and (fs.path('a') / 'b'):string() == 'a/b' and ('a' / fs.path('b')):string() == 'a/b'\n"
           "  and p:replace_extension(fs.path('.lua')):string() == '/games/data/level.lua'\n"
           "  and p:string() == '/games/data/level.lua'");
    EXPECT_TRUE(Eval<bool>("__path_ok"));
}

TEST_F(LuaFileSystem, OperationsWorkOnTheHostAndFailuresAreLuaErrors)
{
    LuaErrors errors;
    RunLua("local fs = boost.filesystem\n"
           "local root = fs.path(__folder)\n"
           "__created = fs.create_directory(root) and fs.create_directory(root / 'sub') and fs.is_directory(root / 'sub')\n"
           "local file = io.open((root / 'a.txt'):string(), 'w') file:write('x') file:close()\n"
           "fs.copy_file(root / 'a.txt', root / 'b.txt')\n"
           "fs.rename(root / 'b.txt', root / 'sub' / 'c.txt')\n"
           "__moved = fs.exists(root / 'sub' / 'c.txt') and not fs.exists(root / 'b.txt') and not fs.is_empty(root)\n"
           "__complete = fs.complete(fs.path('x')):is_absolute() and fs.current_path():is_absolute()\n"
           "  and fs.initial_path():is_absolute() and fs.system_complete(fs.path('y')):is_absolute()");
    EXPECT_EQ(0u, errors.Count()) << errors.Line();
    EXPECT_TRUE(Eval<bool>("__created and __moved and __complete"));

    // The earlier rename left c.txt in sub, and copy_file refuses to overwrite by default, so this
    // must raise exactly one Lua error.
    RunLua("boost.filesystem.copy_file(boost.filesystem.path(__folder) / 'a.txt', boost.filesystem.path(__folder) / 'sub' / 'c.txt')");
    EXPECT_EQ(1u, errors.Count());
    // remove_all counts the directory and c.txt, giving 2, and adding 1 in Lua shows the result is
    // a usable number.
    EXPECT_EQ(3, Eval<int>("boost.filesystem.remove_all(boost.filesystem.path(__folder) / 'sub') + 1"));
    EXPECT_TRUE(Eval<bool>("boost.filesystem.remove(boost.filesystem.path(__folder) / 'a.txt')"));
}

TEST(LuaTimer, MeasuresWallTime)
{
    RunLua("__timer = boost_timer()");
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // The bound sits 10 ms under the sleep to allow for coarse clocks.
    EXPECT_GE(Eval<double>("__timer:elapsed()"), 0.05);
    // Restarting starts again from zero: less than the 60 ms measured before, whatever the load.
    RunLua("__before = __timer:elapsed(); __timer:restart()");
    EXPECT_LT(Eval<double>("__timer:elapsed()"), Eval<double>("__before"));
    EXPECT_TRUE(Eval<bool>("__timer:elapsed_min() > 0 and __timer:elapsed_max() > 1e6"));
}
