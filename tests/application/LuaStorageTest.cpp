/*
 * Checks how memory packages behave when Lua scripts hold and save them, once directly and once
 * through a worker pool. Each test hands a shared pointer to the script as a global, runs a
 * snippet, then compares the Lua results with what is on the disk. For the background save the
 * test pumps the pool itself, because the script's function is called from a main-thread task.
 */
#include "LuaTestSupport.h"

#include "Kavo/application/WorkerPool.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/MemoryPackage.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <thread>

using namespace KavoTest;

TEST(LuaStorage, AMemoryPackageReachedAsAPackageKeepsBothInterfaces)
{
    namespace fs = boost::filesystem;
    fs::path file = fs::temp_directory_path() / fs::unique_path("%%%%-%%%%.pkgm");
    boost::shared_ptr<Kavo::Package> package = boost::make_shared<Kavo::MemoryPackage>(file, false);
    luabind::globals(Lua())["__memory"] = package;
    LuaErrors errors;
    RunLua("__memory_ok = __memory:GetType() == Kavo.PackageType.Memory and __memory:DirectoryCreate('a/b')\n"
           "  and __memory:GetDirectoryFilesCount('') == 0 and __memory:SaveToFile()");
    luabind::globals(Lua())["__memory"] = luabind::nil;
    EXPECT_EQ(0u, errors.Count()) << errors.Line();
    EXPECT_TRUE(Eval<bool>("__memory_ok"));
    EXPECT_TRUE(fs::exists(file));
    fs::remove(file);
}

// A script learns whether its background save is on the disk: its function is called once, on the
// main thread, with true only for a file renamed into place, and false for a write that failed.
TEST(LuaStorage, ABackgroundSaveTellsTheScriptItsOutcome)
{
    namespace fs = boost::filesystem;
    const KavoTest::TempFolder folder = KavoTest::TempFolder::Unique();
    folder.WriteFile("Blocked", "a file where the folder should be");
    // Blocked is a regular file, so no path can be created beneath it and that save has to fail.
    const std::pair<fs::path, bool> cases[] = {{folder.Path() / "Profiles" / "0m", true},
                                               {folder.Path() / "Blocked" / "0m", false}};
    Kavo::WorkerPool pool(1);
    // The global services hold a raw pointer to this local pool, so it is set back to null before
    // the pool goes out of scope.
    Kavo::GetDataServices().workers = &pool;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first.string());
        KavoTest::LogCapture log;
        luabind::globals(Lua())["__package"] = boost::make_shared<Kavo::MemoryPackage>(c.first, false);
        LuaErrors errors;
        RunLua("__told = {}\n"
               "__queued = Kavo.MemoryPackage.SaveToFileInParallel(__package, function(saved)\n"
               "  __told[#__told + 1] = saved end)\n"
               "__package = nil");
        EXPECT_EQ(Eval<int>("#__told"), 0) << "told before the write ended";
        // RunMainThreadTasks delivers the callback on this thread, so waiting without pumping
        // would never fill __told.
        while (Eval<int>("#__told") == 0)
        {
            pool.StartIdleWorkers();
            pool.RunMainThreadTasks();
            std::this_thread::yield();
        }
        EXPECT_EQ(0u, errors.Count()) << errors.Line();
        EXPECT_TRUE(Eval<bool>("__queued"));
        EXPECT_EQ(Eval<int>("#__told"), 1);
        EXPECT_EQ(Eval<bool>("__told[1]"), c.second);
        EXPECT_EQ(fs::exists(c.first), c.second);
        EXPECT_EQ(log.ErrorCount(), c.second ? 0u : 1u);
    }
    Kavo::GetDataServices().workers = nullptr;
    // Collects the packages dropped by the script now, not during some later test.
    RunLua("__told = nil collectgarbage()");
}
