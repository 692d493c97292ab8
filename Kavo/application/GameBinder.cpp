/*
 * Gives Lua the running game, the frame step and the desktop's picture, music, document, wallpaper
 * and screen saver services. Small wrappers stand between the two sides: they widen the paths that
 * scripts pass in and turn the folder paths that come back into UTF-8. BindGame registers them
 * together with the Game class.
 */
#include "Kavo/application/DesktopServices.h"
#include "Kavo/application/Game.h"
#include "Kavo/application/GameHost.h"
#include "Kavo/object/LuaHandle.h"

namespace Kavo
{

namespace
{

// Null when no game is set, and also when the current IGame is not a GameBase, since the cast
// checks the real type at run time.
Kavo::GameBase* GetRunningGame()
{
    return dynamic_cast<Kavo::GameBase*>(Kavo::GetGame());
}

float GetTimerDelta()
{
    Kavo::GameBase* game = GetRunningGame();
    // Without a game or a host the step is 0, so a script that multiplies by it stands still.
    return game && game->GetHost() ? game->GetHost()->GetTimerDelta() : 0.0f;
}

// The paths of these functions are widened one byte per character, as they always were.
void SaveToPictures(const std::string& path) { SaveResourceToPicturesFolder(WidenString(path)); }
void SaveToMusic(const std::string& path) { SaveResourceToMusicFolder(WidenString(path)); }
void SaveToDocuments(const std::string& path) { SaveResourceToDocumentsFolder(WidenString(path)); }
void SetScreenSaver(const std::string& path) { SetDesktopScreenSaver(WidenString(path)); }
void SetWallpaper(const std::string& path) { SetDesktopWallpaper(WidenString(path)); }
std::string GetPicturesPath() { return WideToUtf8(GetPicturesFolderPath()); }
std::string GetMusicPath() { return WideToUtf8(GetMusicFolderPath()); }

} // namespace

void BindGame()
{
    static bool done = false;
    // "IGame" is the Lua name of GameBase, which the class_ below names as its base.
    lua_State* L = BeginBinder(done, {"IGame"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<Game, GameBase>("Game")
            .def("SetGrayscaleShaderEnabled", &Game::SetGrayscaleShaderEnabled),
        def("GetGame", &GetRunningGame),
        def("GetTimerDelta", &GetTimerDelta),
        def("SaveResourceToMyPicturesFolder", &SaveToPictures),
        def("GetMyPicturesFolderPath", &GetPicturesPath),
        def("SaveResourceToMyMusicFolder", &SaveToMusic),
        def("GetMyMusicFolderPath", &GetMusicPath),
        def("SaveResourceToMyDocumentsFolder", &SaveToDocuments),
        def("SetSystemScreenSaver", &SetScreenSaver),
        def("SetSystemWallpaper", &SetWallpaper)
    ];
}

} // namespace Kavo
