/*
 * Tears the engine's managers down in a fixed order and carries focus, option, cursor and language
 * changes to the parts they concern. The managers are owned here; PublishServices lends raw
 * pointers to them to engine-wide tables, and WithdrawServices takes these back before
 * ReleaseManagers destroys the owners. Display and cursor choices live in the current profile's
 * options, which are looked up through CurrentOptions at each use. Focus and language changes
 * reach the game first and the matching callback second.
 */
#include "Kavo/application/Application.h"

#include "Kavo/application/IGame.h"
#include "Kavo/application/InputSystem.h"
#include "Kavo/application/Localization.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/Options.h"
#include "Kavo/application/Profile.h"
#include "Kavo/application/ProfileManager.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/application/Window.h"
#include "Kavo/application/WorkerPool.h"
#include "Kavo/object/Object.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/ObjectMemory.h"
#include "Kavo/render/AudioManager.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/TextureDecoderList.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/FileSystemPackage.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"

#include "platform/theoraplayer/TheoraVideoManager.h"

#include <boost/make_shared.hpp>

#include <sstream>

namespace Kavo
{

namespace
{

// Not owned: SetApplication only stores the pointer, so whoever deletes the application must also
// reset this.
Application* globalApplication = nullptr;

// Default stream formatting keeps six significant digits, so 12345.678 seconds are logged as
// 12345.7.
std::string SessionSeconds(std::chrono::steady_clock::duration elapsed)
{
    std::ostringstream text;
    text << std::chrono::duration<double>(elapsed).count();
    return text.str();
}

} // namespace

Application* GetApplication()
{
    return globalApplication;
}

void SetApplication(Application* application)
{
    globalApplication = application;
}

std::wstring Localize(const std::string& alias)
{
    Application* application = GetApplication();
    Localization* localization = application ? application->GetLocalization() : nullptr;
    // Each byte is widened by itself, without UTF-8 decoding, which suits ASCII aliases: "Play"
    // becomes "#Play".
    if (!localization)
        return L"#" + std::wstring(alias.begin(), alias.end());
    return localization->GetText(alias);
}

// The worker pool is made here and not during start-up, so the destructor can shut it down even if
// Init never ran.
Application::Application()
    : startTime(std::chrono::steady_clock::now()), workers(std::make_unique<WorkerPool>())
{
}

Application::~Application()
{
    // Background saves finish before anything they may touch goes away.
    workers->Shutdown();
    // With the callbacks emptied first, a focus or language change during the game's Shutdown
    // calls no listener.
    OnFocusGain.clear();
    OnFocusLost.clear();
    OnExit.clear();
    OnLocalizationChange.clear();
    // These locks act on switches of the game's cursor objects, so they are let go while the game
    // is still up.
    cursorLocks.clear();
    if (game)
        game->Shutdown();
    GetLog()->WriteInfo("Application destroyed");
    GetLog()->WriteInfo("Session time: " + SessionSeconds(std::chrono::steady_clock::now() - startTime) +
                        " seconds");
    // The pool object is kept until after the game's Shutdown because RunInParallel and
    // RunInMainThread use it without a null check.
    workers.reset();
    inputQueue.clear();
    currentCursor.reset();
    ReleaseManagers();
}

// Reverse order of creation. The services go first, so nothing reaches a manager while it dies.
void Application::ReleaseManagers()
{
    // Has to come before the resets: it recognises its own services by comparing pointers, and
    // once storage is reset that comparison would no longer match what was published.
    WithdrawServices();
    // The mouse is a plain member and outlives the input system, so it must drop its pointer
    // first.
    mouse.AttachInputSystem(nullptr);
    localization.reset();
    // The video decoders stop before the devices and the storage they read from.
    videoManager.reset();
    inputSystem.reset();
    textureDecoders.reset();
    renderSystem.reset();
    audioManager.reset();
    profileManager.reset();
    storage.reset();
    modelManager.reset();
    objectFactory.reset();
    userDataPackage.reset();
}

// Copies the raw pointers as they are now, null ones included, so it has to run again after a
// manager is created or replaced.
void Application::PublishServices()
{
    DataServices& data = GetDataServices();
    data.modelManager = modelManager.get();
    data.storage = storage.get();
    data.workers = workers.get();
    data.resourceFolderPath = resourceFolderPath;
    TextureServices& textures = GetTextureServices();
    textures.decoders = textureDecoders.get();
    textures.renderSystem = renderSystem.get();
    ScriptManager::GetInstance()->SetStorage(storage.get());
    // The Kavo:: prefix matters: inside the class the plain name finds the member function, which
    // would compare the factory with itself and never install it.
    if (objectFactory && Kavo::GetObjectFactory() != objectFactory.get())
        SetObjectFactory(objectFactory.get());
    if (game)
        SetGame(game);
}

// Clears a service only while it still points at this application's manager, so services that
// someone else has installed since are left in place. The storage pointer stands for the whole
// DataServices record and the render system for the whole TextureServices record.
void Application::WithdrawServices()
{
    DataServices& data = GetDataServices();
    if (data.storage == storage.get())
        data = DataServices();
    TextureServices& textures = GetTextureServices();
    if (textures.renderSystem == renderSystem.get())
        textures = TextureServices();
    if (ScriptManager::GetInstance()->GetStorage() == storage.get())
        ScriptManager::GetInstance()->SetStorage(nullptr);
    if (objectFactory && Kavo::GetObjectFactory() == objectFactory.get())
        SetObjectFactory(nullptr);
    if (game && Kavo::GetGame() == game)
        SetGame(nullptr);
}

boost::shared_ptr<Package> Application::GetResourceFolderPackage() const
{
    if (!storage || resourceFolderPath.empty())
        return {};
    return storage->GetPackageByPath(resourceFolderPath);
}

void Application::SetTitle(const std::wstring& newTitle)
{
    title = newTitle;
    // With no window the title is just stored.
    if (renderSystem && renderSystem->GetWindow())
        renderSystem->GetWindow()->SetTitle(title);
}

void Application::SetActive(bool isActive)
{
    // Repeated reports of the same state stop here, so listeners hear one notification per change.
    if (isActive == active)
        return;
    active = isActive;
    if (active)
        NotifyFocusGain();
    else
        NotifyFocusLost();
}

void Application::NotifyFocusGain()
{
    if (game)
        game->OnFocusGain();
    if (OnFocusGain)
        OnFocusGain();
}

void Application::NotifyFocusLost()
{
    if (game)
        game->OnFocusLost();
    if (OnFocusLost)
        OnFocusLost();
}

void Application::FireOnExit()
{
    if (!OnExit)
        return;
    // Cleared before the call: the callback runs at most once, even if it stops the application again.
    Callback exit = std::move(OnExit);
    // A moved-from function has no guaranteed state; the explicit clear makes a nested FireOnExit
    // return at the check above.
    OnExit.clear();
    exit();
}

namespace
{

// Gives a borrowed pointer that belongs to the current profile, or null when there is no manager
// or no profile. Callers fetch it anew each time, since the current profile can change.
Options* CurrentOptions(ProfileManager* profiles)
{
    if (!profiles || !profiles->GetCurrentProfile())
        return nullptr;
    return profiles->GetCurrentProfile()->GetOptions().get();
}

} // namespace

bool Application::IsFullScreen() const
{
    const Options* options = CurrentOptions(profileManager.get());
    return options && options->IsFullScreen();
}

void Application::SetFullScreen(bool fullScreen)
{
    Options* options = CurrentOptions(profileManager.get());
    if (!options || !renderSystem)
        return;
    // Both the stored choice and the real screen state must match before the call is skipped. If
    // the options already say full screen but the render system is still windowed, the mode is set
    // all the same.
    if (options->IsFullScreen() == fullScreen && renderSystem->IsFullscreen() == fullScreen)
        return;
    options->SetFullScreen(fullScreen);
    renderSystem->SetVideoMode(renderSystem->GetDesiredVideoMode(), fullScreen,
                               static_cast<ViewportLayout::Type>(options->GetViewportLayout()),
                               renderSystem->IsVSync());
}

void Application::ApplyCurrentOptions()
{
    const Options* options = CurrentOptions(profileManager.get());
    if (!options)
        return;
    // The setter writes the same value back, but it is called for its side effects: it shows or
    // hides the system cursor and rebuilds the cursor locks, even with no render system.
    SetCustomCursorEnabled(options->IsCustomCursorEnabled());
    if (!renderSystem)
        return;
    const auto layout = static_cast<ViewportLayout::Type>(options->GetViewportLayout());
    // The video mode is set again only when the full-screen state or the layout differs, so
    // choosing a player with the same settings causes no mode change.
    if (renderSystem->IsFullscreen() != options->IsFullScreen() || renderSystem->GetViewportLayout() != layout)
        renderSystem->SetVideoMode(renderSystem->GetDesiredVideoMode(), options->IsFullScreen(), layout,
                                   renderSystem->IsVSync());
}

bool Application::IsCustomCursorEnabled() const
{
    const Options* options = CurrentOptions(profileManager.get());
    return options && options->IsCustomCursorEnabled();
}

// Exactly one kind of cursor is meant to show: enabling the custom one hides the system cursor and
// drops the locks, while disabling it shows the system cursor and holds the render switch of each
// cursor object at false.
void Application::SetCustomCursorEnabled(bool enabled)
{
    if (Options* options = CurrentOptions(profileManager.get()))
        options->SetCustomCursorEnabled(enabled);
    SetSystemCursorVisible(!enabled);
    // Old locks go first, so disabling twice in a row does not pile up a second set.
    cursorLocks.clear();
    if (enabled || !game)
        return;
    const ObjectPtr cursors = game->GetCursorsRoot();
    const Object::Children* children = cursors ? cursors->GetChildren() : nullptr;
    if (!children)
        return;
    // Iterates over a copy, so the loop stays valid even if a lock changes the child list.
    // Children added later get no lock until the next call.
    const Object::Children snapshot = *children;
    for (const ObjectPtr& child : snapshot)
        cursorLocks.emplace_back(child->pipes.render, false);
}

void Application::SetSystemCursorVisible(bool visible)
{
    if (visible == systemCursorVisible)
        return;
    systemCursorVisible = visible;
    UpdateSystemCursor();
}

void Application::SetCursor(const boost::shared_ptr<SystemCursor>& cursor)
{
    // Shares ownership, so the cursor stays alive while it is current even if the caller lets go
    // of it.
    currentCursor = cursor;
    SetSystemCursor(cursor);
}

Vector Application::GetScreenSize() const
{
    if (!renderSystem)
        return Vector();
    return Vector(renderSystem->GetViewport().size);
}

Vector Application::GetScreenDesignSize() const
{
    if (!renderSystem)
        return Vector();
    const IntegerVector& size = renderSystem->GetDesignSize();
    // Reports twice the design size: 512 by 384 gives 1024 by 768.
    return Vector(size.x * 2.0f, size.y * 2.0f);
}

Vector Application::GetScreenOriginalSize() const
{
    if (!renderSystem)
        return Vector();
    // Same doubling as GetScreenDesignSize, but from the design size currently in effect.
    const IntegerVector& size = renderSystem->GetCurrentDesignSize();
    return Vector(size.x * 2.0f, size.y * 2.0f);
}

Vector Application::GetScreenNativeSize() const
{
    return GetScreenOriginalSize();
}

// The code becomes one folder name under "Localization", so dots, slashes and spaces are refused:
// "pt-BR" passes, "../x" does not. The explicit ranges keep the test independent of the C locale.
bool Application::IsValidLocalizationCode(const std::string& code)
{
    if (code.empty())
        return false;
    for (const char c : code)
    {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '-')
            return false;
    }
    return true;
}

void Application::SetLocalization(const std::string& code)
{
    // Asking for the current language again reloads nothing and calls no listener.
    if (localization && localization->GetCode() == code)
        return;
    const Options* options = CurrentOptions(profileManager.get());
    const std::string defaultCode = options ? options->GetDefaultLocalization() : std::string();
    if (!IsValidLocalizationCode(code))
    {
        GetLog()->WriteError("Refused localization code \"" + code +
                             "\": only letters, digits, \"_\" and \"-\" are allowed");
        // A start-up with a bad code still gets a localization: the default language's, which
        // needs no folder of its own.
        if (!localization)
            localization = boost::make_shared<Localization>(IsValidLocalizationCode(defaultCode) ? defaultCode : "");
        return;
    }
    // The folder this application mounted goes, whatever the default code says now.
    if (storage && !mountedLanguagePath.empty())
        storage->UnloadPackageByPath(mountedLanguagePath);
    mountedLanguagePath.clear();
    if (storage && code != defaultCode)
    {
        const boost::filesystem::path folder = executablePath / "Localization" / code;
        // The generic form uses forward slashes; the same spelling is remembered and later used to
        // unmount the folder.
        const boost::filesystem::path languagePath(folder.generic_wstring());
        // A failed mount does not stop the switch; the language changes without a folder of its
        // own.
        if (const Storage::PackagePtr package = storage->Mount(languagePath, false))
        {
            mountedLanguagePath = languagePath;
            // Counts packages up to and including the resource folder's: if that is second in the
            // list, before ends as 2. The move waits until the loop is over, so the list is not
            // reordered while it is being walked.
            std::size_t before = 0;
            const boost::shared_ptr<Package> resources = GetResourceFolderPackage();
            for (const Storage::PackagePtr& mounted : storage->GetPackages())
            {
                ++before;
                if (mounted == resources)
                    break;
            }
            if (resources)
                storage->MovePackage(package, before);
        }
    }
    // Created after the mount, so anything it reads through the storage can already come from the
    // new language folder.
    localization = boost::make_shared<Localization>(code);
    if (game)
        game->ReloadFonts();
    // Comes last, so listeners find the new localization and the reloaded fonts in place.
    if (OnLocalizationChange)
        OnLocalizationChange();
}

void Application::OnFilesDropped(const std::vector<std::wstring>& paths)
{
    if (game)
        game->OnFilesDropped(paths);
}

void Application::RunInParallel(Task task)
{
    workers->RunInParallel(std::move(task));
}

void Application::RunInMainThread(Task task)
{
    workers->RunInMainThread(std::move(task));
}

void Application::LogStatistics()
{
    Log& log = *GetLog();
    log.WriteInfo("RAM: " + std::to_string(GetUsedMemory()));
    log.WriteInfo("Textures: " + std::to_string(GetTextureMemoryUsage()));
    log.WriteInfo("Lua: " + std::to_string(ScriptManager::GetInstance()->GetUsedMemory()));
    log.WriteInfo("Models: " + std::to_string(modelManager ? modelManager->GetMemoryUsage() : 0));
    if (!game)
        return;
    const struct
    {
        const char* label;
        ObjectPtr root;
    } roots[] = {
        {"Root:", game->GetRootObject()},
        {"Utility Objects Root:", game->GetUtilityObjectsRoot()},
        {"Cursors Root:", game->GetCursorsRoot()},
    };
    for (const auto& root : roots)
    {
        // The label is written even for an empty root, which then shows as a heading with nothing
        // below it.
        log.WriteInfo(root.label);
        if (root.root)
            LogMemoryUsage(root.root);
    }
}

} // namespace Kavo
