// The Lua classes of the cell jobs, in the global table Match3.
#include "Kavo/Gameplays/Match3/Cell.h"
#include "Kavo/Gameplays/Match3/CellSlideItem.h"
#include "Kavo/application/Log.h"
#include "Kavo/object/LuaHandle.h"

#include <cmath>

namespace Kavo
{

namespace
{

using namespace Match3;

// The job waits in the cell, owned by it, until a script queues it with Cell:AddJob.
CellDoNothing* MakeDoNothing(Cell& cell, float duration)
{
    // The cast relies on KeepUnqueuedJob handing back the very job it was given, which was created
    // here as a CellDoNothing.
    return static_cast<CellDoNothing*>(cell.KeepUnqueuedJob(CreateCellDoNothing(cell, duration)));
}
// A function pointer carries no default arguments, so the call without a duration needs an
// overload of its own.
CellDoNothing* MakeEndlessDoNothing(Cell& cell) { return MakeDoNothing(cell, CellDoNothing::WithoutLifetime); }
bool HasEndlessDoNothing(const Cell& cell) { return HasDoNothingJobWithoutLifetime(cell); }

// Returns a copy of the distance left: a script that changes x on the result must assign the whole
// vector back.
Vector GetSlidingDPos(const CellSlideItem& job) { return job.sliding_dpos.Get(); }
// Sets the distance left to travel; the return leg of a back slide is built from the saved offset
// instead.
void SetSlidingDPos(CellSlideItem& job, const Vector& value) { job.sliding_dpos.Set(value); }
float GetVelocity(const CellSlideItem& job) { return job.velocity; }

// 0 or less stops the chip where it is and the job waits; only a value that is not a number is
// refused.
void SetVelocity(CellSlideItem& job, float value)
{
    // Infinities are refused as well as NaN, and the job keeps its previous velocity.
    if (!std::isfinite(value))
    {
        GetLog()->WriteError("CellSlideItem: a chip cannot slide at the velocity " + std::to_string(value));
        return;
    }
    job.velocity = value;
}

} // namespace

void BindCellJob()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Update", "Named"});
    if (!L)
        return;
    using namespace luabind;
    // No constructor is registered, so scripts can use a job they are given but cannot build one
    // from the class.
    module(L, "Match3")[
        class_<CellJob, bases<Components::Update, Named>>("CellJob")
            .def("SetLocked", &CellJob::SetLocked)
            .def("IsLocked", &CellJob::IsLocked)
    ];
}

void BindCellDoNothing()
{
    static bool done = false;
    // CellJob is named as the base class and Cell as the argument type of the functions below.
    lua_State* L = BeginBinder(done, {"CellJob", "Cell"});
    if (!L)
        return;
    using namespace luabind;
    // The two functions under one name form a luabind overload set, chosen by whether a duration
    // is passed.
    module(L, "Match3")[
        class_<CellDoNothing, CellJob>("CellDoNothing"),
        def("CreateCellDoNothing", &MakeDoNothing),
        def("CreateCellDoNothing", &MakeEndlessDoNothing),
        def("HasDoNothingJobWithoutLifetime", &HasEndlessDoNothing)
    ];
}

void BindCellProceedMatch()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"CellJob"});
    if (!L)
        return;
    using namespace luabind;
    // The field is written directly and read at the next update, so setting it to 0 makes the cell
    // match then.
    module(L, "Match3")[class_<CellProceedMatch, CellJob>("CellProceedMatch").def_readwrite("delay", &CellProceedMatch::delay)];
}

void BindCellSlideItem()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"CellJob"});
    if (!L)
        return;
    using namespace luabind;
    // do_back_slide is tested when a leg ends, so a script can still turn the return leg on or off
    // while the chip is moving.
    module(L, "Match3")[
        class_<CellSlideItem, CellJob>("CellSlideItem")
            .property("sliding_dpos", &GetSlidingDPos, &SetSlidingDPos)
            .property("velocity", &GetVelocity, &SetVelocity)
            .def_readwrite("do_back_slide", &CellSlideItem::do_back_slide)
            .def_readwrite("do_bounce", &CellSlideItem::do_bounce)
    ];
}

} // namespace Kavo
