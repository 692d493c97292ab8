// The Lua classes of the cell items: "ICellItem", "IMatchable", "MatchCondition", "Multilayered",
// "Chain" and "Stone" in the global table Components, "Chip" global, "BonusChip" in Match3.
#include "Kavo/Gameplays/Match3/BonusChip.h"
#include "Kavo/Gameplays/Match3/Multilayered.h"
#include "Kavo/object/LuaHandle.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"

#include <stdexcept>

namespace Kavo
{

namespace
{

using namespace Match3;

// An empty type that gives luabind a class to hang the match condition constants on; scripts read
// them as fields of Components.MatchCondition.
struct MatchConditionConstants
{
};

// Turns an index beyond the layers into a script error, where the item itself would only write a
// log row. With 3 layers, 2 shows the last one, 3 throws, and -1 passes and leaves no layer shown.
void SetStateIndex(Multilayered& item, int index)
{
    if (index >= item.GetLayerCount())
        throw std::runtime_error("SetStateIndex: \"" + item.GetName() + "\" has " +
                                 std::to_string(item.GetLayerCount()) + " layers");
    item.SetStateIndex(index);
}

// The range check relies on the enum running from 0 to 4 without gaps, so 5 throws. A condition
// added after DeterminedByScript would be refused until the upper bound is changed.
void SetMatchCondition(IMatchable& item, int value)
{
    if (value < MatchCondition::Forbidden || value > MatchCondition::DeterminedByScript)
        throw std::runtime_error("SetMatchCondition: no match condition " + std::to_string(value));
    item.SetMatchCondition(MatchCondition::Type(value));
}

// Same rule as for match conditions, with 0 to 3 allowed; without it the cast would store a number
// that names no movement condition.
void SetMovementCondition(Chip& chip, int value)
{
    if (value < MC_STATIC || value > MC_FALLDOWNONLY)
        throw std::runtime_error("SetMovementCondition: no movement condition " + std::to_string(value));
    chip.SetMovementCondition(MovementCondition(value));
}

// Returning int gives scripts a plain number that they can compare with the bound constants.
int GetMatchCondition(const IMatchable& item) { return item.GetMatchCondition(); }
int GetMovementCondition(const Chip& chip) { return chip.GetMovementCondition(); }
// An item of a missing model would have none of its keys: the script gets an error instead.
template <typename T> boost::shared_ptr<T> MakeItem(const std::string& path, const char* className)
{
    // Asked before the item is made, so a wrong path throws without creating an object; the class
    // name serves the message alone.
    if (GetModelManager().GetModel(path).GetData().IsEmpty())
        throw std::runtime_error(std::string(className) + ": there is no model \"" + path + "\"");
    return CreateObject<T>(path);
}
boost::shared_ptr<Chain> MakeChain(const std::string& path) { return MakeItem<Chain>(path, "Chain"); }
boost::shared_ptr<Stone> MakeStone(const std::string& path) { return MakeItem<Stone>(path, "Stone"); }

} // namespace

void BindICellItem()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Object"});
    if (!L)
        return;
    using namespace luabind;
    // luabind needs the base class registered before the derived one; the list passed to
    // BeginBinder names that base, here as in the other binders.
    module(L, "Components")[class_<ICellItem, Object, boost::shared_ptr<ICellItem>>("ICellItem")];
}

void BindIMatchable()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"ICellItem"});
    if (!L)
        return;
    using namespace luabind;
    // The match condition goes through the free functions above for the range check, while the
    // events bind the virtual members, so a script's call reaches a subclass's override.
    module(L, "Components")[
        class_<IMatchable, ICellItem, boost::shared_ptr<IMatchable>>("IMatchable")
            .def("GetMatchCondition", &GetMatchCondition)
            .def("SetMatchCondition", &SetMatchCondition)
            .def("IsMatching", &IMatchable::IsMatching)
            .def("OnMouseEnter", &IMatchable::OnMouseEnter)
            .def("OnMouseLeave", &IMatchable::OnMouseLeave)
            .def("OnSelect", &IMatchable::OnSelect)
            .def("OnDeselect", &IMatchable::OnDeselect)
            .def("OnMoveStart", &IMatchable::OnMoveStart)
            .def("OnMoveFinish", &IMatchable::OnMoveFinish)
            .def("OnMatched", &IMatchable::OnMatched)
            .def("GetCurrentState", &IMatchable::GetCurrentState)
            .def("GetNotSelectedState", &IMatchable::GetNotSelectedState),
        class_<MatchConditionConstants>("MatchCondition")
            .enum_("constants")[value("Forbidden", MatchCondition::Forbidden),
                                value("SameName", MatchCondition::SameName), value("Any", MatchCondition::Any),
                                value("AnyOnUserSwap", MatchCondition::AnyOnUserSwap),
                                value("DeterminedByScript", MatchCondition::DeterminedByScript)]
    ];
}

void BindChip()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"IMatchable"});
    if (!L)
        return;
    using namespace luabind;
    // No constructor is bound here, so scripts work on chips made elsewhere and cannot make one by
    // calling the class.
    module(L)[
        class_<Chip, IMatchable, boost::shared_ptr<Chip>>("Chip")
            .enum_("constants")[value("MC_STATIC", MC_STATIC), value("MC_ONMATCH", MC_ONMATCH),
                                value("MC_FREE", MC_FREE), value("MC_FALLDOWNONLY", MC_FALLDOWNONLY)]
            .def("IsMatching", &Chip::IsMatching)
            .def("OnMatch", &Chip::OnMatch)
            .def("OnStartMoving", &Chip::OnStartMoving)
            .def("OnFinishMoving", &Chip::OnFinishMoving)
            .def("GetMovementCondition", &GetMovementCondition)
            .def("SetMovementCondition", &SetMovementCondition)
            .def("CanBounce", &Chip::CanBounce)
            .def("SetCanBounce", &Chip::SetCanBounce)
            .def("OnUserSlideFinish", &Chip::OnUserSlideFinish)
    ];
}

void BindBonusChip()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Chip"});
    if (!L)
        return;
    using namespace luabind;
    // The base Chip is global while this class goes into the Match3 table; inheritance follows the
    // C++ types, not the table.
    module(L, "Match3")[
        class_<BonusChip, Chip, boost::shared_ptr<BonusChip>>("BonusChip")
            .def("IsMatching", &BonusChip::IsMatching)
            .def("OnMatch", &BonusChip::OnMatch)
            .def("OnUserSlideFinish", &BonusChip::OnUserSlideFinish)
    ];
}

void BindMultilayered()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"ICellItem"});
    if (!L)
        return;
    using namespace luabind;
    // SetStateIndex is the checked function above, not the member. OnMatch needs no such check,
    // since it only counts down from the index already set.
    module(L, "Components")[
        class_<Multilayered, ICellItem, boost::shared_ptr<Multilayered>>("Multilayered")
            .def("GetStateIndex", &Multilayered::GetStateIndex)
            .def("SetStateIndex", &SetStateIndex)
            .def("OnMatch", &Multilayered::OnMatch)
    ];
}

void BindChain()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"Multilayered"});
    if (!L)
        return;
    using namespace luabind;
    // Class and function share a name, and the function comes second so that
    // Components.Chain(path) runs MakeChain with its model check.
    module(L, "Components")[
        class_<Chain, Multilayered, boost::shared_ptr<Chain>>("Chain"),
        def("Chain", &MakeChain)
    ];
}

void BindStone()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {"ICellItem"});
    if (!L)
        return;
    using namespace luabind;
    // Stone derives from ICellItem directly, so the layer functions of Multilayered are not
    // available on it; the shared name works as for Chain.
    module(L, "Components")[
        class_<Stone, ICellItem, boost::shared_ptr<Stone>>("Stone"),
        def("Stone", &MakeStone)
    ];
}

} // namespace Kavo
