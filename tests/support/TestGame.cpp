#include "tests/support/TestGame.h"

#include "Kavo/object/ObjectCreation.h"

namespace KavoTest
{

namespace
{

Kavo::ObjectPtr MakeRoot(const char* name)
{
    Kavo::ObjectPtr root = Kavo::CreateEmptyObject();
    root->SetName(name);
    return root;
}

} // namespace

TestGame::TestGame()
{
    Kavo::SetGame(this);
    sceneRoot = MakeRoot("Root");
    utilityRoot = MakeRoot("Utility");
    cursorsRoot = MakeRoot("Cursors");
}

TestGame::~TestGame()
{
    underMouse = nullptr;
    sceneRoot.reset();
    utilityRoot.reset();
    cursorsRoot.reset();
    Kavo::SetGame(nullptr);
}

void TestGame::InvalidateRenderLists()
{
    ++renderInvalidations;
    sceneDrawList.Invalidate();
    utilityDrawList.Invalidate();
    cursorsDrawList.Invalidate();
}

void TestGame::InvalidateSpatialLists()
{
    ++spatialInvalidations;
    sceneHitTestList.Invalidate();
    utilityHitTestList.Invalidate();
}

void TestGame::ResetSpatialComponentUnderMouse()
{
    ++mouseResets;
    underMouse = nullptr;
}

void TestGame::SetKeyDown(Kavo::KeyCode::Type key, bool down)
{
    if (down)
        keysDown.insert(key);
    else
        keysDown.erase(key);
}

void TestGame::Update(float dt)
{
    Kavo::RunUpdatePipe(sceneRoot, dt);
    Kavo::RunUpdatePipe(utilityRoot, dt);
    Kavo::RunUpdatePipe(cursorsRoot, dt);
}

void TestGame::Render(bool debug)
{
    Kavo::RunRenderPipe(sceneRoot, sceneDrawList, debug, 0xaabbbbbb, 0xaa00bb00);
    Kavo::RunRenderPipe(utilityRoot, utilityDrawList, false, 0xffffffff, 0xffffffff);
    Kavo::RunRenderPipe(cursorsRoot, cursorsDrawList, false, 0xffffffff, 0xffffffff);
}

const Kavo::HitTestList& TestGame::GetSceneHitTestList()
{
    return Kavo::GetHitTestList(sceneRoot, sceneHitTestList);
}

} // namespace KavoTest
