/*
 * Runs script files through the ScriptManager singleton from a storage with three mounted folders.
 * The fixture mounts base, mod and patch in that order, hands the storage to the manager and
 * clears the global __chain, to which the chain scripts append their names. The tests then check
 * which version of a file runs, how a file reaches its parent version, what counts as already
 * included and how failures are reported. The manager outlives each test, so its storage pointer
 * has to be set and cleared around it.
 */
#include "LuaTestSupport.h"
#include "tests/support/LogCapture.h"

#include "Kavo/resources/Storage.h"

#include <gtest/gtest.h>

using namespace KavoTest;
using Kavo::ScriptManager;

namespace
{

const std::string scripts = std::string(KAVO_TEST_DATA) + "/scripts/";

// The script host reading from three mounted folders: base, then mod, then patch.
struct RunFileTest : ::testing::Test
{
    // Index 0 is base, 1 is mod and 2 is patch. The vector keeps plain pointers, which are of use
    // only while the storage keeps the packages mounted.
    RunFileTest()
    {
        for (const char* folder : {"base", "mod", "patch"})
            packages.push_back(storage.Mount(scripts + folder, true).get());
        Scripts()->SetStorage(&storage);
        RunLua("__chain = ''");
    }
    // The storage is a member and dies with the fixture; without this reset the singleton would
    // keep a dangling pointer to it.
    ~RunFileTest() override { Scripts()->SetStorage(nullptr); }

    static ScriptManager* Scripts() { return ScriptManager::GetInstance(); }

    Kavo::Storage storage;
    std::vector<Kavo::Package*> packages;
};

} // namespace

TEST_F(RunFileTest, ParentFilesRunDownTheMountOrder)
{
    Scripts()->RunFile("Common/Scripts/Chain.lua");
    // The last mount wins, so patch starts, then runs mod, which runs base. "mod done;" comes last
    // because mod continues after its parent returns.
    EXPECT_EQ("patch;mod;base;mod done;", Eval<std::string>("__chain"));
    // The record names the last file started: the base version.
    EXPECT_EQ("Common/Scripts/Chain.lua", Scripts()->GetCurrentScript().path);
    EXPECT_EQ(packages[0], Scripts()->GetCurrentScript().package);

    RunLua("__chain = ''");
    // Naming a package starts the chain there, so the patch version is left out.
    Scripts()->RunFile("Common/Scripts/Chain.lua", packages[1]);
    EXPECT_EQ("mod;base;mod done;", Eval<std::string>("__chain"));
}

TEST_F(RunFileTest, IncludeFileRunsEachSpellingOnce)
{
    RunLua("__helpers_runs = 0");
    Scripts()->IncludeFile("Common/Scripts/Helpers.lua");
    RunLua("GetScriptManager():IncludeFile('Common/Scripts/Helpers.lua')");
    EXPECT_EQ(1, Eval<int>("__helpers_runs"));
    // The doubled slash reaches the same file but is a different string, and the record of
    // included files goes by the string. The count therefore rises from 1 to 2.
    Scripts()->IncludeFile("Common//Scripts/Helpers.lua");
    EXPECT_EQ(2, Eval<int>("__helpers_runs"));
}

TEST_F(RunFileTest, AMissingFileIsLoggedAndNothingRuns)
{
    LogCapture log;
    LuaErrors errors;
    Scripts()->RunFile("Common/Scripts/BaseOnly.lua");
    Scripts()->RunFile("Common/Scripts/Nowhere.lua");
    // The file exists in base, yet a run that names the patch package does not fall back to lower
    // mounts. This is the second of the two warnings; Nowhere.lua gives the first.
    Scripts()->RunFile("Common/Scripts/BaseOnly.lua", packages[2]);
    EXPECT_EQ(2u, log.WarningCount());
    EXPECT_TRUE(log.Contains("Common/Scripts/Nowhere.lua"));
    EXPECT_EQ(0u, errors.Count());
    // The two failed runs leave the record at the last file that did start, BaseOnly.lua from
    // base.
    EXPECT_EQ(packages[0], Scripts()->GetCurrentScript().package);
}

// Each error names the file and the line, in the message and in the traceback.
TEST_F(RunFileTest, ErrorsOfFilesAreReportedOnceEachUnderTheFilesPath)
{
    LuaErrors errors;
    Scripts()->RunFile("Common/Scripts/Syntax.lua");
    ASSERT_EQ(1u, errors.Count());
    // A find result of 0 means that the message begins with this text, not merely that it contains
    // it.
    EXPECT_EQ(0u, errors.Line(0).find("Lua run-time error: Common/Scripts/Syntax.lua:2:")) << errors.Line(0);
    EXPECT_FALSE(Scripts()->HasGlobal("__syntax_before"));

    // The inner file's failure is reported by its own run; the outer file goes on and its own
    // later failure is reported too.
    Scripts()->RunFile("Common/Scripts/OuterFailure.lua");
    // The count is cumulative: one from Syntax.lua, one from the inner file and one from the outer
    // file.
    ASSERT_EQ(3u, errors.Count());
    EXPECT_EQ("Lua run-time error: Common/Scripts/InnerFailure.lua:1: inner failure", errors.Line(1));
    EXPECT_EQ("Lua run-time error: Common/Scripts/OuterFailure.lua:3: outer failure", errors.Line(2));
    EXPECT_TRUE(errors.Mentions(1, "Common/Scripts/OuterFailure.lua:1: in main chunk")) << errors.Line(1);
    EXPECT_TRUE(Eval<bool>("__outer_went_on"));
}

TEST_F(RunFileTest, AScriptBuildsValuesMountsAFolderAndReadsItsFiles)
{
    LuaErrors errors;
    // The script gets the absolute folder through a global, since the path depends on where the
    // test data lies.
    luabind::globals(Lua())["__files_folder"] = scripts + "base/Files";
    Scripts()->RunFile("Common/Scripts/StorageDemo.lua");
    ASSERT_EQ(0u, errors.Count()) << errors.Line();
    EXPECT_EQ(17, Eval<int>("__demo.corner"));
    EXPECT_EQ(7, Eval<int>("__demo.cellRight"));
    EXPECT_EQ(0, Eval<int>("__demo.type"));
    EXPECT_EQ(2, Eval<int>("__demo.count"));
    EXPECT_EQ(13, Eval<int>("__demo.size"));
    for (const char* flag : {"found", "same", "notAnArchive", "byPath", "unloaded", "afterUnload"})
        EXPECT_TRUE(Eval<bool>(std::string("__demo.") + flag)) << flag;
    EXPECT_EQ(2, Eval<int>("Kavo.PackageType.Memory"));
}
