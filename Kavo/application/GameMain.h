#pragma once

#include "Kavo/application/Application.h"

#include <functional>
#include <memory>
#include <string>

namespace Kavo
{

class IGame;

// Makes the game object; the entry point is told which game to run.
using GameFactory = std::function<std::unique_ptr<IGame>()>;

// Process exit codes of GameMain.
struct ExitCode
{
    enum Type : int
    {
        Success = 0,
        AlreadyRunning = 1, // another instance holds the single-instance lock
        StartupFailed = 2,  // the start-up sequence failed (the log and standard error say why)
    };
};

// The product path: the sub-path of the user-data folder, which holds the single-instance lock.
extern const char* const ProductPath;
// The framework folder, relative to the executable's folder.
extern const char* const FrameworkPath;

// The whole life of the program: one instance, start-up, run loop, shut-down.
int GameMain(int argumentCount, char* arguments[], const GameFactory& createGame);

// Runs the game unless another game holds the lock of its data folder (then false at once).
// The lock is released only after the application is destroyed. `startedUp` tells whether the
// start-up sequence succeeded.
bool RunSingleInstance(int argumentCount, char* arguments[], const std::string& productPath,
                       const GameFactory& createGame, bool& startedUp);

// Makes the game and the application, runs it and destroys both (the application first); false when
// the start-up failed.
bool CreateAndRunGame(int argumentCount, char* arguments[], const std::string& productPath,
                      const GameFactory& createGame);

// Makes the global application and runs its start-up; true when the global application exists
// afterwards.
bool CreateApplication(IGame* game, const Application::Words& words, const std::string& frameworkPath,
                       const std::string& productPath);
// Deletes the global application (if any) and clears the pointer.
void DestroyApplication();

// Tests install their own application (null clears the pointer; the caller keeps ownership).
void SetApplication(Application* application);

} // namespace Kavo
