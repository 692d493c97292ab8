#pragma once

#include "Kavo/Gameplays/Match3/Chip.h"

#include <string>

namespace Kavo
{
namespace Match3
{

// A chip that runs a script function ("OnUserSlide", required) after the first player's move
// that moved it: the global function is called with the row and column of the first cell.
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
};

} // namespace Match3
} // namespace Kavo
