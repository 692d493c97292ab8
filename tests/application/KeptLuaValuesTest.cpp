// Every Lua value that engine memory keeps beyond the call that made it is a value of the main
// thread, taken through the one keep path (Kavo/application/LuaMainThread.h): engine classes, value
// classes that Lua holds, namespace and static variables and the captures of lambdas (kept
// callbacks, queued work) store a Lua value only as a MainThreadLuaValue or in a KeptLuaValue.
// A luabind::object made or handed over in a coroutine refers to the coroutine's thread: stored
// as it is, it goes through freed memory once the coroutine is collected. The test reads the
// engine's sources and fails on any other stored luabind::object, luabind::handle, luabind
// argument or reference, or lua_State*, but in the places listed here with why each is sound.

#include "tests/support/BindingWalk.h"
#include "tests/support/SourceScan.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace KavoTest;

namespace
{

// "<owner>: <declaration>" of each allowed place, and why it holds no coroutine's value.
const std::map<std::string, std::string> allowed = {
    {"MainThreadLuaValue: luabind::object value", "the kept type: it takes its value through KeepOnMainThread"},
    {"KeptLuaValue: luabind::object value",
     "a keeper's entry: made through KeepOnMainThread, lent out and taken back by the keeper on the main thread"},
    {"LuaKeeper: lua_State* state = nullptr", "the main thread (MainThreadOf), for the keeper's token"},
    {"ScriptManager: lua_State* L = nullptr", "the main thread itself: the host makes it and never closes it"},
    {"GlobalFunction: luabind::object function",
     "the answer of a look-up of a global name on the main thread, used at once by its caller"},
    {"Conversion: lua_State* valueOn = nullptr",
     "an exception's conversion on the guard's own frame: the thread that holds the error value, read before "
     "the guard returns"},
};

// A type that refers to a Lua thread, outside parameter lists (a function type that takes one
// stores none).
bool NamesLuaThreadValue(const std::string& declaration)
{
    static const std::regex parameters(R"(\([^()]*\))");
    static const std::regex threadValue(
        R"(\bluabind::(adl::)?(object|handle|argument|weak_ref|table|index_proxy|iterator)\b|\blua_State\s*\*)");
    std::string outside = declaration;
    for (std::string before; before != outside;)
    {
        before = outside;
        outside = std::regex_replace(outside, parameters, "");
    }
    return std::regex_search(outside, threadValue);
}

// A lambda's capture that stores a Lua thread's value: a copy of a variable of such a type, an
// initialised capture that holds one not taken through MainThreadLuaValue, or a parameter pack
// (whose types this reading cannot see) not kept through KeepArgument.
bool CapturesLuaThreadValue(const StoredDeclaration& capture)
{
    if (capture.text[0] == '&')
        return false;
    if (capture.text.find("...") != std::string::npos)
        return capture.text.find("KeepArgument(") == std::string::npos;
    const std::size_t init = capture.text.find('=');
    if (init != std::string::npos)
    {
        const std::string value = capture.text.substr(init + 1);
        return value.find("MainThreadLuaValue(") == std::string::npos &&
               (NamesLuaThreadValue(value) || value.find("KeepOnMainThread") != std::string::npos ||
                value.find("luabind::") != std::string::npos);
    }
    return NamesLuaThreadValue(capture.capturedDeclaration);
}

const char* KindName(StoredDeclaration::Kind kind)
{
    switch (kind)
    {
    case StoredDeclaration::Kind::Member:
        return "member";
    case StoredDeclaration::Kind::Global:
        return "namespace variable";
    case StoredDeclaration::Kind::StaticLocal:
        return "static variable";
    case StoredDeclaration::Kind::Capture:
        return "lambda capture";
    }
    return "";
}

TEST(KeptLuaValues, EngineMemoryStoresLuaValuesOnlyThroughTheMainThreadKeepPath)
{
    const std::vector<StoredDeclaration> declarations = ScanStoredDeclarations(SourceRoot(), {"Kavo", "game"});
    std::vector<std::string> stored;
    std::set<std::string> allowedSeen;
    std::size_t members = 0;
    std::size_t captures = 0;
    for (const StoredDeclaration& declaration : declarations)
    {
        const bool isCapture = declaration.kind == StoredDeclaration::Kind::Capture;
        members += declaration.kind == StoredDeclaration::Kind::Member ? 1 : 0;
        captures += isCapture ? 1 : 0;
        if (isCapture ? !CapturesLuaThreadValue(declaration) : !NamesLuaThreadValue(declaration.text))
            continue;
        const std::string key = declaration.owner + ": " + declaration.text;
        if (!isCapture && allowed.count(key))
        {
            allowedSeen.insert(key);
            continue;
        }
        stored.push_back(declaration.file + ":" + std::to_string(declaration.line) + ": " +
                         KindName(declaration.kind) + " " + (declaration.owner.empty() ? "" : declaration.owner + ": ") +
                         declaration.text +
                         (declaration.capturedDeclaration.empty() ? "" : " (" + declaration.capturedDeclaration + ")"));
    }
    EXPECT_TRUE(stored.empty()) << "Lua values stored past the main thread's keep path (store a MainThreadLuaValue, "
                                   "Kavo/application/LuaMainThread.h):"
                                << Listed(stored);
    for (const auto& entry : allowed)
        EXPECT_TRUE(allowedSeen.count(entry.first)) << "an allowed place that is gone: " << entry.first;
    // The reading sees the engine's classes and lambdas.
    EXPECT_GE(members, 1000u);
    EXPECT_GE(captures, 80u);
}

// The reading itself, on the forms the rule is about.
TEST(KeptLuaValues, TheSourceReadingFindsStoredValuesInEveryForm)
{
    const std::vector<StoredDeclaration> found =
        ScanStoredDeclarations(SourceRoot(), {"tests/data/sources/StoredLuaValues"});
    std::vector<std::string> flagged;
    for (const StoredDeclaration& declaration : found)
    {
        const bool isCapture = declaration.kind == StoredDeclaration::Kind::Capture;
        if (isCapture ? CapturesLuaThreadValue(declaration) : NamesLuaThreadValue(declaration.text))
            flagged.push_back(std::string(KindName(declaration.kind)) + " " + declaration.text);
    }
    const std::vector<std::string> expected = {
        "namespace variable luabind::object lastTable",
        "member luabind::object table",
        "member std::vector<luabind::object> list",
        "member lua_State* thread = nullptr",
        "static variable static luabind::object cached",
        "lambda capture function",
        "lambda capture kept = KeepOnMainThread(function)",
        "lambda capture args...",
        "lambda capture copies = std::make_tuple(args...)",
    };
    EXPECT_EQ(expected, flagged);
}

} // namespace
