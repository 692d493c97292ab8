/*
 * Covers how scripts and web packages meet: a script file served by a web package is refused while
 * its other files stay readable, and Lua code can load, drive and query such a package itself.
 * Both tests use the fixture's fake server; the first also points the shared script host at its
 * own storage.
 */
#include "tests/resources/WebPackageTest.h"

#include "Kavo/application/ScriptManager.h"
#include "Kavo/resources/Storage.h"

#include "tests/application/LuaTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

using namespace Kavo;
using namespace KavoTest;

namespace
{

// Points the script host at a storage while it lives.
class ScriptStorage
{
public:
    // The host gets the address, so the storage must outlive this object; declared after the
    // storage, it is destroyed first.
    explicit ScriptStorage(Storage& storage) { ScriptManager::GetInstance()->SetStorage(&storage); }
    ~ScriptStorage() { ScriptManager::GetInstance()->SetStorage(nullptr); }
};

} // namespace

TEST_F(WebPackageTest, RunFileRefusesScriptsFromAWebPackage)
{
    server.PutResource(Path("Scripts/Web.lua"), "web_script_ran = true");
    server.PutResource(Path("Models/Menu.xml"), "<Model/>");
    server.PutResource(Path("List.xml"), "<List><F>Scripts/Web.lua</F><F>Models/Menu.xml</F></List>");
    TempFolder local = TempFolder::Unique();
    local.WriteFile("Scripts/Local.lua", "local_script_ran = true");
    Storage storage;
    ASSERT_TRUE(storage.Mount(local.Path(), true));
    Storage::PackagePtr web = storage.Mount(Url(), true);
    ASSERT_TRUE(web);
    ScriptStorage scripts(storage);
    ScriptManager* host = ScriptManager::GetInstance();

    LogCapture log;
    host->RunFile("Scripts/Web.lua");
    // The first call finds the script through the storage, this one names its package outright;
    // the two refusals log two errors in all.
    host->RunFile("Scripts/Web.lua", web.get());
    EXPECT_FALSE(host->HasGlobal("web_script_ran"));
    EXPECT_EQ(log.ErrorCount(), 2u);
    EXPECT_TRUE(log.Contains("Scripts/Web.lua"));

    host->RunFile("Scripts/Local.lua");
    EXPECT_TRUE(host->HasGlobal("local_script_ran"));
    EXPECT_EQ(Text(storage.OpenFile("Models/Menu.xml").second), "<Model/>");
}

TEST_F(WebPackageTest, ScriptsSeeAWebPackageWithItsTransactions)
{
    server.AddCollection(Collection);
    LuaErrors errors;
    // Hands the address to the script as a global, which the last line removes again.
    luabind::globals(Lua())["__web_url"] = Url();
    RunLua("local storage = Kavo.Storage()\n"
           "local web = storage:LoadPackage(__web_url, false)\n"
           "web:BeginTransaction(true)\n"
           "web:EndTransaction()\n"
           "__web_ok = web:GetType() == Kavo.PackageType.Web and web:FileExists('List.xml')\n"
           "  and web:DirectoryCreate('Levels') and storage:LoadPackage(web)");
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
    EXPECT_TRUE(Eval<bool>("__web_ok"));
    RunLua("__web_url = nil");
}
