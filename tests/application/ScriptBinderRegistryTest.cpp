/*
 * Checks a registry that maps names to binder callables. Require runs a named binder at once and
 * tells whether the name was known, while RunPending works through what is left in registration
 * order. A binder may call Require for its bases while it is running, so bases finish first. The
 * last test looks at the names that the engine's own binders leave in Lua.
 */
#include "LuaTestSupport.h"

#include "Kavo/application/BinderRegistry.h"

#include <gtest/gtest.h>

using Kavo::BinderRegistry;
using namespace KavoTest;

namespace
{

// Binders that record their runs and, like the engine's, run once and require their bases first.
struct Recorder
{
    BinderRegistry registry;
    std::vector<std::string> runs;
    std::map<std::string, bool> done;

    // The callable keeps a pointer to this Recorder, which must therefore stay alive and in place
    // while the registry can still run it. The name and bases are copied.
    BinderRegistry::Binder Binder(const std::string& name, std::vector<std::string> bases = {})
    {
        return [this, name, bases] {
            if (done[name])
                return;
            // Set before the bases are required, so that binders naming each other would stop here
            // instead of recursing without end.
            done[name] = true;
            for (const std::string& base : bases)
                registry.Require(base);
            runs.push_back(name);
        };
    }
};

} // namespace

TEST(BinderRegistry, RunsInRegistrationOrderWithBasesFirstAndEachOnce)
{
    Recorder r;
    r.registry.Add("Game", r.Binder("Game", {"IGame"}));
    r.registry.Add("Anchor", r.Binder("Anchor", {"Vector"}));
    r.registry.Add("IGame", r.Binder("IGame"));
    r.registry.Add("Vector", r.Binder("Vector"));
    r.registry.RunPending();
    // Game pulls in IGame before recording itself, and Anchor does the same with Vector, so their
    // own later turns add nothing.
    EXPECT_EQ((std::vector<std::string>{"IGame", "Game", "Vector", "Anchor"}), r.runs);

    // Afterwards the names are forgotten and nothing is pending.
    EXPECT_FALSE(r.registry.Require("Game"));
    r.registry.RunPending();
    EXPECT_EQ(4u, r.runs.size());
}

TEST(BinderRegistry, TheFirstRegistrationOfANameWins)
{
    Recorder r;
    bool secondCalled = false;
    r.registry.Add("Vector", r.Binder("Vector"));
    r.registry.Add("Vector", [&] { secondCalled = true; });
    // Require runs the first callable; the duplicate must not stay queued for RunPending either.
    EXPECT_TRUE(r.registry.Require("Vector"));
    EXPECT_FALSE(r.registry.Require("Unknown"));
    r.registry.RunPending();
    EXPECT_FALSE(secondCalled);
    EXPECT_EQ((std::vector<std::string>{"Vector"}), r.runs);
}

TEST(BinderRegistry, TheFirstUseOfTheLuaStateBindsTheEngine)
{
    for (const char* name : {"Vector", "Segment", "IntegerVector", "Scale", "Angle", "Alpha", "Anchor", "Rect",
                             "IntRect", "Math", "Log2Table", "ScriptProxy", "ScriptManager", "boost_timer",
                             "boost_function_void", "vector_string", "vector_char", "vector_Vector",
                             "from_string_to_number", "round", "get_math", "GetScriptManager",
                             "do_resource_map_parent_file"})
        EXPECT_TRUE(Eval<bool>(std::string(name) + " ~= nil")) << name;
    // These names live in nested tables, so a missing parent would raise a Lua error rather than
    // compare equal to nil.
    for (const char* name : {"Kavo.Polygon", "Kavo.VideoMode", "boost.filesystem.path", "boost.algorithm.clamp"})
        EXPECT_TRUE(Eval<bool>(std::string(name) + " ~= nil")) << name;
}
