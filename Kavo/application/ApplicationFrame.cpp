/*
 * Runs one pass of the application: advance the timer, dispatch the queued input, update the game,
 * do the worker and script chores, then draw. Input goes before the update, so the game's step
 * already reflects the events of this pass. While the application is inactive the whole pass is
 * skipped and only the exit flag is looked at. Frame's result tells the run loop whether to go on.
 */
#include "Kavo/application/Application.h"

#include "Kavo/application/IGame.h"
#include "Kavo/application/InputSystem.h"
#include "Kavo/application/Options.h"
#include "Kavo/application/Profile.h"
#include "Kavo/application/ProfileManager.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/application/WorkerPool.h"
#include "Kavo/render/RenderSystem.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace Kavo
{

namespace
{

// The start-up benchmark's probe: with STARTUP_OUT naming a file, the wall-clock time of the first
// presented frame is appended to it (seconds.nanoseconds) and the application stops.
bool ReportFirstPresent()
{
    const char* out = std::getenv("STARTUP_OUT");
    if (!out || !*out)
        return false;
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    char text[64];
    // The remainder is padded to nine digits, or its leading zeros would be lost: 1000000007 ns is
    // written as 1.000000007.
    std::snprintf(text, sizeof(text), "%lld.%09lld\n", static_cast<long long>(nanoseconds / 1000000000),
                  static_cast<long long>(nanoseconds % 1000000000));
    // The temporary stream closes at the end of this statement, so the row is written out before
    // the caller stops the application.
    std::ofstream(out, std::ios::app) << text;
    return true;
}

} // namespace

bool Application::Frame()
{
    if (active)
    {
        timer.Update();
        DispatchInputEvents();
        if (game)
            game->Update(GetScaledStep());
        workers->StartIdleWorkers();
        workers->RunMainThreadTasks();
        ScriptManager::GetInstance()->CollectRequestedGarbage();
        RenderFrame();
    }
    // Tested after the pass, so an exit requested by the game or by the first present takes effect
    // without another pass.
    if (exiting)
        FireOnExit();
    return !exiting;
}

float Application::GetScaledStep() const
{
    // The factors multiply: a delta of 0.02 becomes 0.002 with Control+S, 0.1 with Control+A and
    // 0.01 with both keys held. The profile's speed multiplier then applies at every cheat level.
    float step = timer.GetDelta();
    if (inputSystem && (cheatLevel == CheatLevel::Test || cheatLevel == CheatLevel::Debug) &&
        inputSystem->IsKeyPressed(KeyCode::Control))
    {
        if (inputSystem->IsKeyPressed(KeyCode::S))
            step *= 0.1f;
        if (inputSystem->IsKeyPressed(KeyCode::A))
            step *= 5.0f;
    }
    if (profileManager && profileManager->GetCurrentProfile())
        step *= profileManager->GetCurrentProfile()->GetOptions()->GetSpeedMultiplier();
    return step;
}

void Application::RenderFrame()
{
    if (!renderSystem)
        return;
    const IntegerVector& design = renderSystem->GetCurrentDesignSize();
    const IntegerVector& viewportSize = renderSystem->GetViewport().size;
    // Stretches design units to the viewport: 800x600 shown in 1600x900 gives (2, 1.5). A zero
    // design side gives 1 instead of a division by zero.
    const Vector scale(design.x ? float(viewportSize.x) / float(design.x) : 1.0f,
                       design.y ? float(viewportSize.y) / float(design.y) : 1.0f);
    renderSystem->SetViewMatrix(Matrix::CreateScale(scale));
    const Vector& offset = renderSystem->GetPixelCenterOffset();
    renderSystem->SetProjectionMatrix(Matrix::CreateTranslation(Vector(offset.x, -offset.y)) *
                                      Matrix::CreateOrthographic(GetScreenSize()));
    // Without a usable device nothing is drawn, and the pass does not count as the first present.
    if (!renderSystem->CheckDevice())
        return;
    if (renderSystem->GetViewportLayout() == ViewportLayout::Fit)
        renderSystem->Clear(HardwareColor::Zero(), 1.0f);
    renderSystem->BeginFrame();
    if (game)
        game->Render();
    renderSystem->EndFrame();
    renderSystem->Present();
    if (!presented)
    {
        presented = true;
        if (ReportFirstPresent())
            Stop();
    }
}

void Application::DispatchInputEvents()
{
    dispatchBuffer.clear();
    // The swap leaves inputQueue empty, so events queued by a handler wait for the next pass and
    // cannot disturb the loop over dispatchBuffer.
    dispatchBuffer.swap(inputQueue);
    bool mouseMoved = false;
    for (InputEvent& event : dispatchBuffer)
    {
        if (renderSystem)
            event.position = renderSystem->WindowToDesignPosition(event.position) / 0.5f;
        // The input system takes the event first, ahead of the Alt test and the game's handler
        // below.
        if (inputSystem)
            inputSystem->OnInputEvent(event);
        mouse.OnInputEvent(event);
        if (event.type == InputEventType::MouseMove)
            mouseMoved = true;
        else if (event.type == InputEventType::MouseDown && mouseMoved && game)
            game->UpdateSpatialComponentUnderMouse();
        if (event.type == InputEventType::KeyUp && event.key == KeyCode::Enter && inputSystem &&
            inputSystem->IsKeyPressed(KeyCode::Alt))
            ToggleFullScreenFromKeys();
        if (game)
            game->OnInputEvent(event);
    }
    dispatchBuffer.clear();
}

void Application::ToggleFullScreenFromKeys()
{
    // Read once before the switch, so the window and the saved profile get the same value.
    const bool fullScreen = !IsFullScreen();
    SetFullScreen(fullScreen);
    if (!profileManager || !profileManager->GetCurrentProfile())
        return;
    const boost::shared_ptr<Profile> profile = profileManager->GetCurrentProfile();
    profile->GetOptions()->SetFullScreen(fullScreen);
    profile->PushData();
    profile->Save();
}

} // namespace Kavo
