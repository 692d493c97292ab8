// The engine's collection of objects that only scripts hold (ScriptManager::CollectGarbage).
//
// bench_script_collection shapes: one engine collection with 10^3, 10^4 and 10^5 script-only
// objects, each with a script instance and a detach hook that names the object: in a chain (each
// instance names the next object), named from one table, and in trees of ten (a root, a child, eight
// leaves below it, each naming its root). Prints the time per object of a collection that keeps
// them (a variable names them) and of the one that frees them.
//
// bench_script_collection frames [frames]: the frame's safe point (CollectRequestedGarbage) after a
// script frame that starts an effect (an object given a detach hook and a parent) and detaches the
// effect of ten frames before (which asks for a collection), with a small script heap and with
// 100 MB of script tables, without and with four failing finalizers a frame, at 60 frames a
// second (each frame sleeps out the rest of its 1/60 s). Prints the median, mean and worst time of
// the script frame and the safe point, and the engine collections run.

#include "bench/BunnyGame.h"

#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"

#include <luabind/luabind.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

Kavo::ScriptManager* Scripts() { return Kavo::ScriptManager::GetInstance(); }

const char* const Shapes = R"(
    local function Make(name)
        local object = CreateObject()
        local instance = { name = name }
        function instance:OnDestroy() ended = ended + 1 end
        object:AddComponent('Kavo::Components::Script', 'Script'):SetHandler(instance)
        object:SetOnDetach(function() return object end)
        return object, instance
    end
    function MakeChain(count)
        local first, previous
        for i = 1, count do
            local object, instance = Make(i)
            if previous then previous.next = object else first = object end
            previous = instance
        end
        return first
    end
    function MakeTable(count)
        local all = {}
        for i = 1, count do all[i] = Make(i) end
        return all
    end
    function MakeTrees(count)
        local roots = {}
        for i = 1, math.floor(count / 10) do
            local root = Make(i)
            local middle, instance = Make(i)
            instance.root = root
            middle:AttachTo(root)
            for j = 1, 8 do
                local leaf, leafInstance = Make(j)
                leafInstance.root = root
                leaf:AttachTo(middle)
            end
            roots[i] = root
        end
        return roots
    end
    ended = 0
)";

const char* const Frame = R"(
    effects, failing = {}, false
    function Frame()
        local fx = CreateObject()
        fx:SetOnDetach(function() return fx end)
        fx:AttachTo(sceneRoot)
        effects[#effects + 1] = fx
        if #effects > 10 then table.remove(effects, 1):Detach() end
        if failing then
            for i = 1, 4 do setmetatable({}, { __gc = function() error('finalizer failed') end }) end
        end
    end
)";

const auto FramePeriod = std::chrono::microseconds(16667);

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

double TimeCollection()
{
    const auto started = Clock::now();
    Scripts()->CollectGarbage();
    return Seconds(Clock::now() - started);
}

void RunShapes()
{
    std::printf("%-6s %8s %16s %16s\n", "shape", "objects", "kept us/object", "freed us/object");
    for (const char* make : {"MakeChain", "MakeTable", "MakeTrees"})
        for (int count : {1000, 10000, 100000})
        {
            Scripts()->RunString("ended = 0 shape = " + std::string(make) + "(" + std::to_string(count) + ")");
            Scripts()->CollectGarbage();
            const double kept = TimeCollection();
            Scripts()->RunString("shape = nil");
            const double freed = TimeCollection();
            const int ended = Scripts()->GetGlobalInt("ended");
            std::printf("%-6s %8d %16.3f %16.3f%s\n", make + 4, count, kept * 1e6 / count, freed * 1e6 / count,
                        ended == count ? "" : "  (not all freed)");
        }
}

void RunFrames(int frames, bool bigHeap, bool failing)
{
    Scripts()->RunString(bigHeap ? "if not heap then heap = {} local i = 0\n"
                                   "while collectgarbage('count') < 100 * 1024 do i = i + 1 heap[i] = { i } end end"
                                 : "heap = nil");
    Scripts()->RunString(failing ? "failing = true" : "failing = false");
    Scripts()->CollectGarbage();
    const int collectionsBefore = Scripts()->GetCollectionCount();
    std::vector<double> times;
    for (int frame = 0; frame < frames; ++frame)
    {
        const auto started = Clock::now();
        Scripts()->CallFunction("Frame");
        Scripts()->CollectRequestedGarbage();
        times.push_back(Seconds(Clock::now() - started) * 1e3);
        // The rest of a frame at 60 frames a second: the pacing counts time.
        std::this_thread::sleep_until(started + FramePeriod);
    }
    double total = 0;
    for (double time : times)
        total += time;
    std::sort(times.begin(), times.end());
    std::printf("%-7s %-9s %10.3f %10.3f %10.3f %12d %8d\n", bigHeap ? "100 MB" : "small", failing ? "failing" : "none",
                times[times.size() / 2], total / frames, times.back(),
                Scripts()->GetCollectionCount() - collectionsBefore, Scripts()->GetUsedMemory() / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    Kavo::ObjectFactory factory;
    Kavo::SetObjectFactory(&factory);
    Kavo::RegisterObjectTypes(factory);
    Scripts()->SetErrorSink([](const std::vector<std::string>& lines) { std::fprintf(stderr, "%s\n", lines[0].c_str()); });
    {
        Bunnymark::BunnyGame game;
        luabind::globals(Scripts()->GetLuaState())["sceneRoot"] = game.GetRootObject();
        Scripts()->RunString(Shapes);
        Scripts()->RunString(Frame);
        const bool frames = argc > 1 && std::strcmp(argv[1], "frames") == 0;
        if (frames)
        {
            const int count = argc > 2 ? std::atoi(argv[2]) : 600;
            std::printf("%-7s %-9s %10s %10s %10s %12s %8s\n", "heap", "failing", "median ms", "mean ms", "worst ms",
                        "collections", "heap MB");
            for (bool bigHeap : {false, true})
                for (bool failing : {false, true})
                    RunFrames(count, bigHeap, failing);
        }
        else
            RunShapes();
        Scripts()->RunString("heap, shape, effects, sceneRoot = nil, nil, nil, nil");
        Scripts()->CollectGarbage();
    }
    Scripts()->SetErrorSink(nullptr);
    Kavo::SetObjectFactory(nullptr);
    return 0;
}
