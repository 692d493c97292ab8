/*
 * Keeps one process-wide pointer to the running game, without owning it.
 */
#include "Kavo/application/IGame.h"

namespace Kavo
{

namespace
{
IGame* currentGame = nullptr;
}

IGame* GetGame()
{
    return currentGame;
}

void SetGame(IGame* game)
{
    currentGame = game;
}

} // namespace Kavo
