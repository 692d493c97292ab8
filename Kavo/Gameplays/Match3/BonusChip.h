#pragma once

#include "Kavo/Gameplays/Match3/Chip.h"
#include "Kavo/application/LuaFunctionName.h"

#include <string>

namespace Kavo
{
namespace Match3
{

// A chip that calls a script function after the first player's move that moved it: the model's
// "OnUserSlide" (required) names a global function ("F", or "Table.F"), which is called with the
// row and column of the chip's new cell. Any other value is an error row, and nothing runs; so is
// a name from a model of a web package that the scripts did not list (LuaFunctionName.h).
class BonusChip : public Chip
{
public:
    explicit BonusChip(const std::string& modelPath);

    bool PullDataFrom(Model& model, bool withBase) override;
    bool OnMatch() override;
    void OnUserSlideFinish(int i1, int j1, int i2, int j2) override;

    const std::string& GetOnUserSlide() const { return onUserSlide; }

private:
    void LoadSlideKey(Model& model);

    std::string onUserSlide;
    NameSource onUserSlideSource = NameSource::LocalContent;
    bool slideHeard = false;
};

} // namespace Match3
} // namespace Kavo
