#include "LuaTestSupport.h"

#include "Kavo/resources/MemoryPackage.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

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
