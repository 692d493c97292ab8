/*
 * Builds a throwaway start-up environment for application tests and records what the application
 * asks of its game. StartupLayout fills a unique temporary folder from the fixture and redirects
 * the executable, product and runtime folders into it. StartedApplication owns such a layout,
 * publishes its application globally and then runs Init with a RecordingGame. The order matters:
 * the redirections must be in place before start-up, and RecordingGame::Init finds the application
 * through the global pointer.
 */
#include "tests/application/ApplicationTestSupport.h"

#include "Kavo/application/ApplicationWin.h"
#include "Kavo/application/ExecutableFolder.h"
#include "Kavo/application/GameMain.h"
#include "Kavo/application/InputSystem.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/Localization.h"
#include "Kavo/application/ProfileManager.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/application/UserDataFolder.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace KavoTest
{

namespace fs = boost::filesystem;

void RecordingGame::Init()
{
    Kavo::Application* application = Kavo::GetApplication();
    // True only if the global application already names this game and each getter listed returns
    // something; a null application ends the chain before any getter is called.
    managersAtInit = application && application->GetGame() == this && application->GetStorage() &&
                     application->GetModelManager() && application->GetProfileManager() &&
                     application->GetRenderSystem() && application->GetInputSystem() &&
                     application->GetLocalization() && application->GetObjectFactory() &&
                     application->GetAudioManager() && application->GetTextureDecoders();
    calls.push_back("init");
    Kavo::GetLog()->WriteInfo("Recording game: Init");
    Kavo::ScriptManager::GetInstance()->RunFile("Startup.lua");
    // What the game's start-up does with its title postfix.
    if (application)
        application->SetTitle(application->GetTitle() + L" [dev]");
    if (onInit)
        onInit();
}

void RecordingGame::Shutdown()
{
    Kavo::Application* application = Kavo::GetApplication();
    renderSystemAtShutdown = application && application->GetRenderSystem() && application->GetStorage();
    calls.push_back("shutdown");
}

void RecordingGame::Update(float dt)
{
    steps.push_back(dt);
    TestGame::Update(dt);
}

bool RecordingGame::OnInputEvent(Kavo::InputEvent& event)
{
    events.push_back(event.type);
    return false;
}

StartupLayout::StartupLayout() : folder(TempFolder::Unique())
{
    const fs::path source = fs::path(KAVO_TEST_DATA) / "application" / "startup";
    // The iterator yields a directory before its contents, so a file's target directory already
    // exists when copy_file runs.
    for (fs::recursive_directory_iterator entry(source), end; entry != end; ++entry)
    {
        const fs::path target = folder.Path() / fs::relative(entry->path(), source);
        if (fs::is_directory(entry->path()))
            fs::create_directories(target);
        else
            fs::copy_file(entry->path(), target);
    }
    // The framework's own data beside the fixture's default profile.
    const fs::path data = folder.Path() / "Libs" / "Kavo" / "Data";
    // The links need Libs/Kavo/Data to have come with the fixture, since creating a symlink makes
    // no parent directories.
    for (const char* shared : {"Shaders", "Fonts"})
        fs::create_directory_symlink(fs::path(KAVO_FRAMEWORK_DATA) / shared, data / shared);
    Kavo::SetExecutableFolderOverride(folder.Path().generic_wstring());
    // The lambda holds this, so the source must be unset before the layout dies. The given path
    // replaces the last part of ProductFolder: id 5 with "Product" gives Shell/5/Product.
    Kavo::SetProductFolderSource([this](int folderId, const std::string& productPath) {
        const fs::path product = ProductFolder(folderId).parent_path() / productPath;
        fs::create_directories(product);
        return product;
    });
    // The runtime folder is the layout's too (the game's lock is in its data folder, above), so a
    // running game and the tests never meet.
    setenv("XDG_RUNTIME_DIR", folder.Path().string().c_str(), 1);
}

StartupLayout::~StartupLayout()
{
    Kavo::SetExecutableFolderOverride(std::wstring());
    Kavo::SetProductFolderSource(nullptr);
}

fs::path StartupLayout::ProductFolder(int folderId) const
{
    return folder.Path() / "Shell" / std::to_string(folderId) / "Product";
}

StartedApplication::StartedApplication(const std::function<void(StartupLayout&)>& prepare)
    : application(std::make_unique<Kavo::ApplicationWin>())
{
    if (prepare)
        prepare(layout);
    // Published before Init because the game's Init reads it back through GetApplication().
    Kavo::SetApplication(application.get());
    // Frame time comes from now alone: it starts at 1000.0, so Advance(0.5) makes the next reading
    // 1000.5.
    application->GetTimer().SetClock([this] { return now; });
    started = application->Init(&game, {}, Kavo::FrameworkPath, "Product");
}

StartedApplication::~StartedApplication()
{
    // Runs while the clock value and the game still exist, since members are destroyed only after
    // this body.
    Destroy();
}

void StartedApplication::Destroy()
{
    // The global pointer stays set while the application is being destroyed. A repeated call finds
    // nothing left to delete, so a test may call Destroy itself, but must not use App()
    // afterwards.
    application.reset();
    Kavo::SetApplication(nullptr);
}

} // namespace KavoTest
