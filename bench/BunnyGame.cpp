#include "bench/BunnyGame.h"

#include "Kavo/object/ObjectCreation.h"

namespace Bunnymark
{

BunnyGame::BunnyGame()
{
    Kavo::SetGame(this);
    root = Kavo::CreateEmptyObject();
    root->SetName("Root");
}

BunnyGame::~BunnyGame()
{
    // The Render components below the root tell the game of their end.
    root.reset();
    Kavo::SetGame(nullptr);
}

void BunnyGame::RunFrame(float dt)
{
    Kavo::RunUpdatePipe(root, dt);
    Kavo::RunRenderPipe(root, drawList, false, 0xFFFFFFFFu, 0xFFFFFFFFu);
}

} // namespace Bunnymark
