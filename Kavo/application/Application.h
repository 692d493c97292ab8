#pragma once

#include "Kavo/application/CheatLevel.h"
#include "Kavo/application/FrameTimer.h"
#include "Kavo/application/InputEvent.h"
#include "Kavo/application/Mouse.h"
#include "Kavo/application/Vector.h"
#include "Kavo/application/Worker.h"
#include "Kavo/object/Switch.h"

#include <boost/filesystem/path.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TheoraVideoManager;

namespace Kavo
{

class AudioManager;
class FileSystemPackage;
class IGame;
class InputSystem;
class Localization;
class ModelManager;
class ObjectFactory;
class Package;
class ProfileManager;
class RenderSystem;
class Storage;
class Stream;
class SystemCursor;
class TextureDecoderList;
class WorkerPool;

// The one object through which the engine reaches its managers: it owns them, keeps the folders
// and the title, runs the frame (timer, input dispatch, game update, workers, main-thread tasks,
// render) and tracks the focus. ApplicationWin adds the run loop and what needs the window system.
class Application
{
public:
    using Callback = boost::function<void()>;
    using Words = std::set<std::string>;

    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The start-up sequence; false when the render system cannot start (nothing after it ran).
    virtual bool Init(IGame* game, const Words& words, const std::string& frameworkPath,
                      const std::string& productPath);
    virtual ~Application();

    virtual std::uint64_t GetUsedMemory() const = 0;
    virtual std::uint64_t GetAvailableMemory() const = 0;
    virtual void Run() = 0;
    // One frame; false once the application is exiting.
    virtual bool Frame();
    virtual void Close() = 0;
    virtual bool IsKeyboardVisible() const { return false; }
    virtual void SetKeyboardVisible(bool) {}
    virtual bool IsMultiTouchEnabled() const { return false; }
    virtual void SetMultiTouchEnabled(bool) {}
    virtual void ShowMessage(const std::wstring& caption, const std::wstring& text) = 0;
    // Opens http, https and mailto addresses with the desktop's handler; anything else is refused.
    virtual void OpenUrl(const std::wstring& url) = 0;
    virtual void SetSystemCursorPosition(const Vector& position) = 0;
    // The shared arrow.
    virtual boost::shared_ptr<SystemCursor> CreateDefaultSystemCursor() = 0;
    // A cursor from the bytes of a cursor file (static or animated); empty when they do not load.
    virtual boost::shared_ptr<SystemCursor> CreateSystemCursor(const boost::shared_ptr<Stream>& stream) = 0;
    // An empty cursor shows the arrow.
    virtual void SetSystemCursor(const boost::shared_ptr<SystemCursor>& cursor) = 0;
    virtual void UpdateSystemCursor() = 0;
    virtual void FireOnExit();

    IGame* GetGame() const { return game; }
    Storage* GetStorage() const { return storage.get(); }
    ModelManager* GetModelManager() const { return modelManager.get(); }
    ProfileManager* GetProfileManager() const { return profileManager.get(); }
    InputSystem* GetInputSystem() const { return inputSystem.get(); }
    Mouse& GetMouse() { return mouse; }
    RenderSystem* GetRenderSystem() const { return renderSystem.get(); }
    AudioManager* GetAudioManager() const { return audioManager.get(); }
    TextureDecoderList* GetTextureDecoders() const { return textureDecoders.get(); }
    Localization* GetLocalization() const { return localization.get(); }
    // What scripts hold: a language switch never leaves them a deleted localization.
    const boost::shared_ptr<Localization>& GetSharedLocalization() const { return localization; }
    ObjectFactory* GetObjectFactory() const { return objectFactory.get(); }
    FileSystemPackage* GetUserDataPackage() const { return userDataPackage.get(); }
    WorkerPool& GetWorkers() { return *workers; }
    CheatLevel::Type GetCheatLevel() const { return cheatLevel; }
    void SetCheatLevel(CheatLevel::Type level) { cheatLevel = level; }
    bool IsExiting() const { return exiting; }
    bool IsActive() const { return active; }
    const std::wstring& GetTitle() const { return title; }
    const boost::filesystem::path& GetFrameworkPath() const { return frameworkPath; }
    const boost::filesystem::path& GetResourceFolderPath() const { return resourceFolderPath; }
    const boost::filesystem::path& GetUserDataPath() const { return userDataPath; }
    // Looked up by path each time: a script may have unmounted it.
    boost::shared_ptr<Package> GetResourceFolderPackage() const;
    FrameTimer& GetTimer() { return timer; }
    const boost::filesystem::path& GetExecutablePath() const { return executablePath; }
    // The number of the log's first error row written since Init began (GetLogErrorCount).
    std::size_t GetFirstStartupErrorRow() const { return firstStartupErrorRow; }

    void SetTitle(const std::wstring& newTitle);
    void Stop() { exiting = true; }
    void SetActive(bool isActive);
    void NotifyFocusGain();
    void NotifyFocusLost();

    bool IsFullScreen() const;
    void SetFullScreen(bool fullScreen);
    bool IsCustomCursorEnabled() const;
    void SetCustomCursorEnabled(bool enabled);
    // Puts the current player's cursor, full-screen and layout choices into effect (a new player
    // was chosen).
    void ApplyCurrentOptions();
    void SetSystemCursorVisible(bool visible);
    bool IsSystemCursorVisible() const { return systemCursorVisible; }
    void SetCursor(const boost::shared_ptr<SystemCursor>& cursor);

    Vector GetScreenSize() const;
    Vector GetScreenDesignSize() const;
    Vector GetScreenOriginalSize() const;
    Vector GetScreenNativeSize() const;

    // Switches the language. A code other than letters, digits, "_" and "-" is refused.
    void SetLocalization(const std::string& code);
    static bool IsValidLocalizationCode(const std::string& code);

    void QueueInputEvent(const InputEvent& event) { inputQueue.push_back(event); }
    void DispatchInputEvents();
    void OnFilesDropped(const std::vector<std::wstring>& paths);
    void RunInParallel(Task task);
    void RunInMainThread(Task task);
    void LogStatistics();

    Callback OnFocusGain;
    Callback OnFocusLost;
    Callback OnExit;
    Callback OnLocalizationChange;
    // The line of scripts' handles on the callbacks above, cut when the application goes.
    const LifelinePtr& GetLifeline() { return lifeline.Get(); }

protected:
    // The step the game's Update gets: the timer's step with the cheat keys and the speed multiplier.
    float GetScaledStep() const;
    void RenderFrame();
    // Tells the engine's services where the application's managers are, or that they are gone.
    void PublishServices();
    void WithdrawServices();

    std::list<Switch::LockHolder> cursorLocks;

private:
    void ReadStartupOptions(const std::string& profileModel);
    void ToggleFullScreenFromKeys();
    void ReleaseManagers();

    // First, so that it goes last: scripts' handles on the callbacks work until the end.
    LifelineAnchor lifeline;
    IGame* game = nullptr;
    FrameTimer timer;
    bool exiting = false;
    bool active = true;
    std::wstring title;
    CheatLevel::Type cheatLevel = CheatLevel::None;
    boost::filesystem::path executablePath;
    boost::filesystem::path frameworkPath;
    boost::filesystem::path resourceFolderPath;
    boost::filesystem::path userDataPath;
    std::size_t firstStartupErrorRow = 0;
    // The language folder this application mounted, empty when none.
    boost::filesystem::path mountedLanguagePath;
    std::unique_ptr<FileSystemPackage> userDataPackage;
    std::unique_ptr<ObjectFactory> objectFactory;
    std::unique_ptr<ModelManager> modelManager;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<ProfileManager> profileManager;
    std::unique_ptr<AudioManager> audioManager;
    std::unique_ptr<RenderSystem> renderSystem;
    std::unique_ptr<TextureDecoderList> textureDecoders;
    std::unique_ptr<InputSystem> inputSystem;
    boost::shared_ptr<Localization> localization;
    std::unique_ptr<TheoraVideoManager> videoManager;
    Mouse mouse;
    bool systemCursorVisible = true;
    boost::shared_ptr<SystemCursor> currentCursor;
    std::chrono::steady_clock::time_point startTime;
    std::vector<InputEvent> inputQueue;
    std::vector<InputEvent> dispatchBuffer;
    std::unique_ptr<WorkerPool> workers;
    bool presented = false;
};

// The global application: null before CreateApplication and after DestroyApplication.
Application* GetApplication();

// The localized text of the alias in the application's current language; "#" + alias when there is
// no localization.
std::wstring Localize(const std::string& alias);

} // namespace Kavo
