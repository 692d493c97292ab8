// The Lua class "Cell" in the global table Match3. Calls that need an item the cell does not
// hold raise a Lua error.
#include "Kavo/Gameplays/Match3/Cell.h"
#include "Kavo/Gameplays/Match3/CellSlideItem.h"
#include "Kavo/object/LuaHandle.h"

#include <stdexcept>

namespace Kavo
{

namespace
{

using namespace Match3;

// Throws std::runtime_error, which luabind turns into a Lua error at the script's call. It does
// not return, so callers may use the checked item or pointer right after their test.
[[noreturn]] void Refuse(const Cell& cell, const std::string& what)
{
    throw std::runtime_error("Cell \"" + cell.GetName() + "\": " + what);
}

// The script holds only a raw pointer while the cell owns the waiting job, so ownership is first
// taken back from the cell and then moved into the queue. A job that is not in the cell's waiting
// list yields an empty pointer and raises the error before the queue is touched.
void AddJob(Cell& cell, CellJob* job, const std::string& name)
{
    if (!job)
        Refuse(cell, "AddJob needs a job");
    std::unique_ptr<CellJob> waiting = cell.TakeUnqueuedJob(*job);
    if (!waiting)
        Refuse(cell, "the job is not waiting to be queued on this cell");
    cell.AddJob(std::move(waiting), name);
}

// Unlike AddJob, a nil job is accepted here and does nothing.
void RemoveJob(Cell& cell, CellJob* job)
{
    if (job)
        cell.RemoveJob(*job);
}

// An empty cell gives an empty pointer instead of an error, so scripts may test the result;
// GetBack, GetChain and GetStone raise instead. The pointer is returned by value, so the script
// shares ownership of the chip.
boost::shared_ptr<Chip> GetChip(const Cell& cell) { return cell.GetChip(); }

Spawn GetSpawn(const Cell& cell)
{
    if (!cell.HasSpawn())
        Refuse(cell, "it is not a spawner");
    // The cell holds its spawner in a unique_ptr, so the script receives a copy with its own name
    // generator. That copy stays usable after the cell's spawner is gone.
    return *cell.GetSpawn();
}

// Returning the shared pointer by value keeps the item alive for the script even if the cell drops
// it meanwhile.
boost::shared_ptr<Multilayered> GetBack(const Cell& cell)
{
    if (!cell.HasBack())
        Refuse(cell, "it has no back");
    return cell.GetBack();
}

boost::shared_ptr<Chain> GetChain(const Cell& cell)
{
    if (!cell.HasChain())
        Refuse(cell, "it has no chain");
    return cell.GetChain();
}

boost::shared_ptr<Stone> GetStone(const Cell& cell)
{
    if (!cell.HasStone())
        Refuse(cell, "it has no stone");
    return cell.GetStone();
}

ObjectPtr GetBackground(const Cell& cell) { return cell.GetBackground(); }
Vector GetLastChipDPos(const Cell& cell) { return cell.GetLastChipDPos(); }

void InsertChip(Cell& cell, const boost::shared_ptr<Chip>& chip)
{
    if (!chip)
        Refuse(cell, "InsertChip needs a chip");
    cell.InsertChip(chip);
}

void SetBack(Cell& cell, const std::string& path, int index) { cell.SetBack(path, index); }
void SetChain(Cell& cell, const std::string& path, int index) { cell.SetChain(path, index); }

// The check turns a missing chip into a Lua error, where Cell::MoveChip alone would only log a row
// and return null. A velocity that does not move the chip still comes back as null, so scripts
// must test the result.
CellSlideItem* MoveChip(Cell& cell, const Vector& dpos, float velocity, bool doBackSlide, bool userMove)
{
    if (!cell.HasChip())
        Refuse(cell, "MoveChip needs a chip");
    return cell.MoveChip(dpos, velocity, doBackSlide, userMove);
}

void SwapChips(Cell& cell, Cell& other, const Vector& dpos, float velocity, bool userMove)
{
    // Compares addresses, so only the very same cell is refused, not another cell with equal
    // contents.
    if (&cell == &other)
        Refuse(cell, "SwapChips needs another cell");
    cell.SwapChips(other, dpos, velocity, userMove);
}

void OnFallDown(Cell& cell, float velocity, bool userMove)
{
    if (!cell.HasChip())
        Refuse(cell, "OnFallDown needs a chip");
    cell.OnFallDown(velocity, userMove);
}

void OnBackMatch(Cell& cell)
{
    if (!cell.HasBack())
        Refuse(cell, "OnBackMatch needs a back");
    cell.OnBackMatch();
}

void SpawnChip(Cell& cell, const std::string& name)
{
    // An error needs all three conditions: no name, no spawner and a free cell. A given name needs
    // no spawner, and a nameless call on an occupied cell is passed on to Cell::SpawnChip.
    if (name.empty() && !cell.HasSpawn() && cell.IsFree())
        Refuse(cell, "SpawnChip without a name needs a spawner");
    cell.SpawnChip(name);
}

// A stray finishing step without a queued job changes nothing.
void OnJobFinishBegin(Cell& cell) { cell.OnJobFinishBegin(); }
void OnJobFinishEnd(Cell& cell) { cell.OnJobFinishEnd(); }

void Clear(Cell& cell) { cell.Clear(); }
void ClearJobs(Cell& cell) { cell.ClearJobs(); }

} // namespace

// The static flag lasts for the whole run and is handed to BeginBinder together with the name of
// the base class, which luabind needs registered before a class derived from it. A null state ends
// the call with nothing registered.
void BindCell()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Object"});
    if (!L)
        return;
    using namespace luabind;
    // Cells are held by boost::shared_ptr, so a script's reference shares ownership. Free
    // functions taking the cell as first argument become methods like the direct member bindings;
    // they are used where a check, a copy or an ownership transfer is needed. No constructor is
    // registered for either class.
    module(L, "Match3")[
        class_<Spawn>("Spawn").def("GenerateName", &Spawn::GenerateName),
        class_<Cell, Object, boost::shared_ptr<Cell>>("Cell")
            .def("AddJob", &AddJob)
            .def("RemoveJob", &RemoveJob)
            .def("ClearJobs", &ClearJobs)
            .def("GetJob", &Cell::GetJob)
            .def("IsBusy", &Cell::IsBusy)
            .def("IsFree", &Cell::IsFree)
            .def("HasChip", &Cell::HasChip)
            .def("HasMovableChip", &Cell::HasMovableChip)
            .def("HasSpawn", &Cell::HasSpawn)
            .def("HasBack", &Cell::HasBack)
            .def("HasChain", &Cell::HasChain)
            .def("HasStone", &Cell::HasStone)
            .def("Clear", &Clear)
            .def("GetBackground", &GetBackground)
            .def("GetChip", &GetChip)
            .def("GetSpawn", &GetSpawn)
            .def("GetBack", &GetBack)
            .def("GetChain", &GetChain)
            .def("GetStone", &GetStone)
            .def("InsertChip", &InsertChip)
            .def("SetChip", &Cell::SetChip)
            .def("SetBonusChip", &Cell::SetBonusChip)
            .def("SetBack", &SetBack)
            .def("SetChain", &SetChain)
            .def("SetStone", &Cell::SetStone)
            .def("SetSpawn", &Cell::SetSpawn)
            .def("MoveChip", &MoveChip)
            .def("GetLastChipDPos", &GetLastChipDPos)
            .def("PushChip", &Cell::PushChip)
            .def("SwapChips", &SwapChips)
            .def("OnFallDown", &OnFallDown)
            .def("OnMatch", &Cell::OnMatch)
            .def("OnBackMatch", &OnBackMatch)
            .def("OnFree", &Cell::OnFree)
            .def("SpawnChip", &SpawnChip)
            .def("OnMouseEnter", &Cell::OnMouseEnter)
            .def("OnMouseLeave", &Cell::OnMouseLeave)
            .def("OnSelect", &Cell::OnSelect)
            .def("OnDeselect", &Cell::OnDeselect)
            .def("OnJobFinishBegin", &OnJobFinishBegin)
            .def("OnJobFinishEnd", &OnJobFinishEnd)
    ];
}

} // namespace Kavo
