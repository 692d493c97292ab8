/*
 * Extends the base game's start-up and reacts to focus changes by muting and restoring the sounds
 * of the scene. Init depends on its order: data is mounted before the base builds its roots and
 * console, the scripts run before the globals they define are read, and errors are shown last.
 * Focus loss walks the scene and fills savedVolumes; focus gain walks it again and empties the
 * entries it finds. Without a host the steps that need its storage, texts, renderer or title do
 * nothing, while the scripts still run.
 */
#include "Kavo/application/Game.h"

#include "Kavo/application/Console.h"
#include "Kavo/application/GameHost.h"
#include "Kavo/application/Localization.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/LogErrorRows.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/Components/Update/Audio.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/Shader.h"
#include "Kavo/resources/FileSystemPackage.h"
#include "Kavo/resources/Storage.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>

using namespace Kavo;

namespace
{

const char* const TextsPath = "Text/Text.xml";

// Included in array order, so a later script can use what an earlier one defined.
const char* const StartupScripts[] = {
    "Common/Scripts/System.lua",   "Common/Scripts/Constants.lua", "Common/Scripts/Bind.lua",
    "Common/Scripts/Debug.lua",    "Common/Scripts/BuildID.lua",   "Common/Scripts/Bindings.lua",
    "Common/Scripts/Helpers.lua",
};

const char* const CursorModels[] = {
    "Cursors/Default",  "Cursors/MagnifyingGlass", "Cursors/Hand",    "Cursors/Gears",    "Cursors/Lips",
    "Cursors/LinkLeft", "Cursors/LinkRight",       "Cursors/LinkUp", "Cursors/LinkDown",
};

// Sounds of the scene are audio components; anything else under the audio kind keeps its volume.
Game::VolumeAccess AudioComponentVolumeAccess()
{
    // Both functions check the type themselves: a component of another class reads as 0 and
    // ignores a write, so the tree walks need no check of their own.
    Game::VolumeAccess access;
    access.get = [](Components::IComponent& component) {
        auto* audio = dynamic_cast<Components::Audio*>(&component);
        return audio ? audio->GetVolume() : 0.0f;
    };
    access.set = [](Components::IComponent& component, float volume) {
        if (auto* audio = dynamic_cast<Components::Audio*>(&component))
            audio->SetVolume(volume);
    };
    return access;
}

Game::VolumeAccess& VolumeAccessSlot()
{
    // Built on first use and shared by every Game. SetVolumeAccess replaces it for all of them,
    // and an empty get or set turns off the walk that needs it.
    static Game::VolumeAccess access = AudioComponentVolumeAccess();
    return access;
}

// The number or text of a global as text; empty for any other value.
std::string GlobalAsText(const std::string& name)
{
    // The Lua type is looked at first, so a table, a boolean or an undefined global gives an empty
    // string and is not passed to a getter.
    luabind::object value = ScriptManager::GetInstance()->GetGlobal(name);
    switch (LuaTypeOf(value))
    {
    case LUA_TSTRING:
        return ScriptManager::GetInstance()->GetGlobalString(name);
    case LUA_TNUMBER:
        return std::to_string(ScriptManager::GetInstance()->GetGlobalInt(name));
    default:
        return std::string();
    }
}

} // namespace

Game::Game() = default;

Game::~Game()
{
    grayscaleShader.reset();
    savedVolumes.clear();
}

void Game::SetVolumeAccess(const VolumeAccess& access)
{
    VolumeAccessSlot() = access;
}

void Game::Init()
{
    // Counted before any step runs, so that errors from the mounting and the base start-up are
    // included. The host may name an earlier row: with 5 rows now and the host's first at 2, the
    // rows from 2 on are shown at the end.
    const std::size_t firstErrorRowNow = GetLogErrorCount();
    const std::size_t firstErrorRow =
        GetHost() ? std::min(firstErrorRowNow, GetHost()->GetFirstStartupErrorRow()) : firstErrorRowNow;
    MountDataV();
    GameBase::Init();
    // The callback covers later language changes only, so the texts are also loaded once directly
    // below.
    if (GetHost())
        GetHost()->SetOnLocalizationChange([this] { LoadTexts(); });
    LoadTexts();
    LoadGrayscaleShader();
    RunStartupScripts();
    const std::string buildId = GlobalAsText("BUILD_ID");
    if (ScriptManager::GetInstance()->HasGlobal("BUILD_ID"))
        GetLog()->WriteInfo("Build: " + buildId);
    // Runs before the debug level and the title postfix are read, so this script can still set or
    // change both globals.
    RunOptionalScript("Common/Scripts/BuildSpecific.lua");
    ReadDebugLevel();
    ReadTitlePostfix();
    AddCursors();
    // The roots, the console and the cursors exist by now, so this script can use them and choose
    // another cursor than the default.
    RunOptionalScript("Common/Scripts/Init.lua");
    ShowStartupErrors(firstErrorRow);
}

void Game::ShowStartupErrors(std::size_t firstErrorRow)
{
    // The count is one past the last row: with a first row of 3, a count of 3 means nothing new,
    // and a count of 5 shows rows 3 and 4.
    if (GetLogErrorCount() > firstErrorRow)
        ShowErrorRows(firstErrorRow);
}

// The application is destroyed before the game: a shader deleted by the destructor would reach a
// device that is gone.
void Game::Shutdown()
{
    ReleaseGrayscaleShader();
    GameBase::Shutdown();
}

// The device forgets a deleted shader that it was using.
void Game::ReleaseGrayscaleShader()
{
    grayscaleShader.reset();
}

void Game::MountDataV()
{
    GameHost* host = GetHost();
    Storage* storage = host ? host->GetStorage() : nullptr;
    if (!storage)
        return;
    const boost::filesystem::path folder = host->GetExecutableFolder() / "DataV";
    // With an error code the check reports a failure without throwing, so an unreadable path does
    // not stop the start-up.
    boost::system::error_code error;
    if (!boost::filesystem::exists(folder, error))
        return;
    Storage::PackagePtr package = storage->Mount(folder, true, PackageType::FileSystem);
    // Only a package of this class has a file cache to build; a null package or one of another
    // class fails the cast and is passed over.
    if (auto* directory = dynamic_cast<FileSystemPackage*>(package.get()))
        directory->BuildFileCache();
}

void Game::LoadTexts()
{
    if (Localization* texts = GetHost() ? GetHost()->GetLocalization() : nullptr)
        texts->AddText(TextsPath);
}

void Game::LoadGrayscaleShader()
{
    RenderSystem* renderSystem = GetHost() ? GetHost()->GetRenderSystem() : nullptr;
    if (!renderSystem)
        return;
    // The old shader goes before the new one is loaded, so a failed load leaves no shader rather
    // than a stale one.
    ReleaseGrayscaleShader();
    grayscaleShader.reset(renderSystem->LoadShader("poscolortex_grayscale"));
    if (grayscaleShader)
        grayscaleShader->SetParameters({"view_proj"});
}

void Game::SetGrayscaleShaderEnabled(bool enabled)
{
    if (RenderSystem* renderSystem = GetHost() ? GetHost()->GetRenderSystem() : nullptr)
        renderSystem->SetShader(enabled ? grayscaleShader.get() : nullptr);
}

void Game::RunStartupScripts()
{
    ScriptManager* scripts = ScriptManager::GetInstance();
    for (const char* path : StartupScripts)
        scripts->IncludeFile(path);
}

void Game::RunOptionalScript(const std::string& path)
{
    // A file that no mounted package holds is skipped silently, unlike the start-up scripts, which
    // are included without this check.
    Storage* storage = ScriptManager::GetInstance()->GetStorage();
    if (storage && storage->GetPackageContainingFile(path))
        ScriptManager::GetInstance()->RunFile(path);
}

void Game::ReadDebugLevel()
{
    ScriptManager* scripts = ScriptManager::GetInstance();
    if (!GetHost() || !scripts->HasGlobal("DEBUG_LEVEL"))
        return;
    const int level = scripts->GetGlobalInt("DEBUG_LEVEL", CheatLevel::None);
    // Clamped before the cast: a number below None becomes None and one above Debug becomes Debug,
    // so a script can't produce a level outside the range.
    GetHost()->SetCheatLevel(CheatLevel::Type(std::min(std::max(level, int(CheatLevel::None)), int(CheatLevel::Debug))));
}

// Appended to the title found now; the application puts the localized "TITLE" in front of it once
// the start-up is done.
void Game::ReadTitlePostfix()
{
    ScriptManager* scripts = ScriptManager::GetInstance();
    if (!GetHost() || !scripts->HasGlobal("APPLICATION_TITLE_POSTFIX"))
        return;
    GetHost()->SetTitle(GetHost()->GetTitle() + Utf8ToWide(scripts->GetGlobalString("APPLICATION_TITLE_POSTFIX")));
}

void Game::AddCursors()
{
    // Needs the cursors root made by GameBase::Init. The list holds model paths, while SetCursor
    // compares object names.
    for (const char* model : CursorModels)
        AddCursor(model);
    SetCursor("Default");
}

void Game::OnFocusLost()
{
    // The base goes first, so a volume that the script's OnFocusLost sets is the one saved here.
    GameBase::OnFocusLost();
    ForgetDeadSounds();
    if (GetRootObject() && VolumeAccessSlot().get && VolumeAccessSlot().set)
        MuteScene(*GetRootObject());
}

void Game::OnFocusGain()
{
    GameBase::OnFocusGain();
    ForgetDeadSounds();
    // Only the setter is needed here, since the volumes come from savedVolumes.
    if (GetRootObject() && VolumeAccessSlot().set)
        RestoreScene(*GetRootObject());
}

// Sounds destroyed since the last focus change are gone from the map: a new sound made at the
// same address never gets their volume.
void Game::ForgetDeadSounds()
{
    // The map orders its keys by ownership, not by address, so an expired key keeps its place and
    // can be erased during the walk.
    for (auto entry = savedVolumes.begin(); entry != savedVolumes.end();)
        entry = entry->first.expired() ? savedVolumes.erase(entry) : std::next(entry);
}

void Game::MuteScene(Object& object)
{
    const VolumeAccess& access = VolumeAccessSlot();
    for (const Object::ComponentPtr& sound : object.WalkComponents(Components::ComponentKind::Audio))
    {
        // The volume is read before it is overwritten: a sound at 0.8 leaves 0.8 in the map and
        // plays at 0 until RestoreScene gives the 0.8 back.
        savedVolumes[ComponentKey(sound)] = access.get(*sound);
        access.set(*sound, 0.0f);
    }
    for (const ObjectPtr& child : object.WalkChildren())
        MuteScene(*child);
}

void Game::RestoreScene(Object& object)
{
    const VolumeAccess& access = VolumeAccessSlot();
    for (const Object::ComponentPtr& sound : object.WalkComponents(Components::ComponentKind::Audio))
    {
        auto saved = savedVolumes.find(ComponentKey(sound));
        // A sound made or attached while the window was in the background has no entry and keeps
        // its own volume.
        if (saved == savedVolumes.end())
            continue;
        // Copied out first, because erasing the entry invalidates the iterator.
        const float volume = saved->second;
        savedVolumes.erase(saved);
        access.set(*sound, volume);
    }
    for (const ObjectPtr& child : object.WalkChildren())
        RestoreScene(*child);
}
