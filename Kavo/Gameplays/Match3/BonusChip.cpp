#include "Kavo/Gameplays/Match3/BonusChip.h"

#include "Kavo/application/ScriptManager.h"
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
}

bool BonusChip::OnMatch()
{
    return Chip::OnMatch();
}

void BonusChip::OnUserSlideFinish(int i1, int j1, int, int)
{
    if (onUserSlide.empty())
        return;
    const std::string call = onUserSlide + "(" + std::to_string(i1) + "," + std::to_string(j1) + ")";
    onUserSlide.clear();
    ScriptManager::GetInstance()->RunString(call);
}

} // namespace Match3
} // namespace Kavo
