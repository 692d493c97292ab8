#include "Kavo/application/GameMain.h"

#include "Kavo/application/ApplicationWin.h"
#include "Kavo/application/DataFolderLock.h"
#include "Kavo/application/IGame.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/UserDataFolder.h"

#include <iostream>

namespace Kavo
{

const char* const ProductPath = "Tolvane/Velmora";
const char* const FrameworkPath = "Libs/Kavo/";

namespace
{

void ReportStartupFailure()
{
    const std::string message = "The game could not start: the render system could not be created";
    GetLog()->WriteError(message);
    std::cerr << message << std::endl;
}

} // namespace

bool CreateApplication(IGame* game, const Application::Words& words, const std::string& frameworkPath,
                       const std::string& productPath)
{
    auto application = std::make_unique<ApplicationWin>();
    DestroyApplication();
    SetApplication(application.get());
    if (!application->Init(game, words, frameworkPath, productPath))
    {
        SetApplication(nullptr);
        application.reset();
        return false;
    }
    application.release();
    return GetApplication() != nullptr;
}

void DestroyApplication()
{
    std::unique_ptr<Application> application(GetApplication());
    // Cleared only after the destructor: the managers' own shut-down still reaches the application.
    application.reset();
    SetApplication(nullptr);
}

bool CreateAndRunGame(int argumentCount, char* arguments[], const std::string& productPath,
                      const GameFactory& createGame)
{
    Application::Words words;
    for (int i = 1; i < argumentCount; ++i)
        words.insert(arguments[i]);
    std::unique_ptr<IGame> game = createGame ? createGame() : nullptr;
    const bool started = CreateApplication(game.get(), words, FrameworkPath, productPath);
    if (started)
        GetApplication()->Run();
    else
        ReportStartupFailure();
    // The application goes before the game it drives.
    DestroyApplication();
    game.reset();
    return started;
}

bool RunSingleInstance(int argumentCount, char* arguments[], const std::string& productPath,
                       const GameFactory& createGame, bool& startedUp)
{
    startedUp = false;
    // The lock is held until the application is destroyed: its workers have finished their saves and
    // the log has its last rows before another game may start on the same folder.
    const DataFolderLock lock(ChooseUserDataFolder(productPath));
    if (lock.IsTakenByAnotherGame())
        return false;
    startedUp = CreateAndRunGame(argumentCount, arguments, productPath, createGame);
    return true;
}

int GameMain(int argumentCount, char* arguments[], const GameFactory& createGame)
{
    bool startedUp = false;
    if (!RunSingleInstance(argumentCount, arguments, ProductPath, createGame, startedUp))
    {
        std::cerr << "Another instance of the game is running" << std::endl;
        return ExitCode::AlreadyRunning;
    }
    return startedUp ? ExitCode::Success : ExitCode::StartupFailed;
}

} // namespace Kavo
