/*
 * Tells a script function, named by the chip's model, about the player's first move of this chip.
 * The name and its source are read at construction and on each data pull, but the function is
 * looked up only when a slide ends.
 */
#include "Kavo/Gameplays/Match3/BonusChip.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/LuaCall.h"
#include "Kavo/resources/Model.h"

namespace Kavo
{
namespace Match3
{

BonusChip::BonusChip(const std::string& modelPath) : Chip(modelPath)
{
    LoadSlideKey(GetModel());
}

bool BonusChip::PullDataFrom(Model& model, bool withBase)
{
    if (withBase)
        Chip::PullDataFrom(model, withBase);
    LoadSlideKey(model);
    return true;
}

void BonusChip::LoadSlideKey(Model& model)
{
    onUserSlide = model.GetConstValue("OnUserSlide").GetString();
    onUserSlideSource = NameSourceOf(model);
    // New data arms the call again.
    slideHeard = false;
}

bool BonusChip::OnMatch()
{
    return Chip::OnMatch();
}

// The model's value names a function the game's scripts defined (LuaFunctionName.h); it is looked
// up, never run as code.
void BonusChip::OnUserSlideFinish(int i1, int j1, int, int)
{
    if (slideHeard)
        return;
    // Set before the lookup, so a missing function is reported once and a handler cannot be called
    // again from within itself.
    slideHeard = true;
    const GlobalFunction handler = FindGlobalFunction(onUserSlide, onUserSlideSource);
    if (IsLuaAbsent(handler.function))
    {
        GetLog()->WriteError("Bonus chip \"" + GetModel().GetPath() + "\": OnUserSlide " +
                             QuoteScriptName(onUserSlide) + " " + handler.problem);
        return;
    }
    CallLuaFunction(handler.function, i1, j1);
}

} // namespace Match3
} // namespace Kavo
