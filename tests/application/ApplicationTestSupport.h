#pragma once

#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestGame.h"

#include "Kavo/application/Application.h"
#include "Kavo/application/InputEvent.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KavoTest
{

// A game that records what the application asks of it, and what it finds when it is asked.
class RecordingGame : public TestGame
{
public:
    void Init() override;
    void Shutdown() override;
    void Update(float dt) override;
    void OnFocusLost() override { calls.push_back("focus lost"); }
    void OnFocusGain() override { calls.push_back("focus gain"); }
    bool OnInputEvent(Kavo::InputEvent& event) override;
    void ReloadFonts() override { ++fontReloads; }

    std::vector<std::string> calls;
    std::vector<float> steps;
    std::vector<Kavo::InputEventType::Type> events;
    int fontReloads = 0;
    bool managersAtInit = false;
    bool renderSystemAtShutdown = false;
    // Runs at the end of Init.
    std::function<void()> onInit;
};

// An executable's folder made of the start-up fixture (tests/data/application/startup: a framework
// default profile naming the resource folder "Resources", which holds a default profile of its own)
// with the framework's shaders and fonts linked in, and per-user folders of its own: the running
// executable's folder and the shell folders point into it while the layout lives.
class StartupLayout
{
public:
    StartupLayout();
    ~StartupLayout();

    const boost::filesystem::path& Folder() const { return folder.Path(); }
    // The product folder that stands for a shell folder id.
    boost::filesystem::path ProductFolder(int folderId) const;

private:
    TempFolder folder;
};

// A layout with an application made and started on it (the global application while it lives).
class StartedApplication
{
public:
    // The preparation may change the layout's files before the start-up reads them.
    explicit StartedApplication(const std::function<void(StartupLayout&)>& prepare = nullptr);
    ~StartedApplication();

    Kavo::Application& App() { return *application; }
    // Destroys the application (the game stays, as in the entry functions).
    void Destroy();
    // Steps the frame timer by exactly this many seconds at the next frame.
    void Advance(double seconds) { now += seconds; }

    StartupLayout layout;
    LogCapture log;
    RecordingGame game;
    bool started = false;

private:
    std::unique_ptr<Kavo::Application> application;
    double now = 1000.0;
};

} // namespace KavoTest
