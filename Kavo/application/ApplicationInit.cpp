/*
 * Brings the application up in dependency order and then starts the game. The framework's default
 * profile names the resource folder, that folder may replace the default profile, and the current
 * user profile overrides both. The resulting options drive the localization, the render system and
 * the cursor setting. PublishServices is called again after each group of services is made, ahead
 * of the code that follows. A render system that cannot start ends Init with false, before the
 * game is touched.
 */
#include "Kavo/application/Application.h"

#include "Kavo/application/ExecutableFolder.h"
#include "Kavo/application/IGame.h"
#include "Kavo/application/InputSystem.h"
#include "Kavo/application/Localization.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/LogErrorRows.h"
#include "Kavo/application/Options.h"
#include "Kavo/application/Profile.h"
#include "Kavo/application/ProfileManager.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/application/UserDataFolder.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/render/AudioManager.h"
#include "Kavo/render/RenderDevice.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/TextureDecoderList.h"
#include "Kavo/resources/FileSystemPackage.h"
#include "Kavo/resources/Model.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"

#include "platform/theoraplayer/TheoraVideoManager.h"

#include <thread>

namespace Kavo
{

namespace
{

const char* const DefaultProfileModel = "Profiles/Default";

// The folder joined with a path given relative to it (an absolute path stands as it is).
boost::filesystem::path JoinFolder(const boost::filesystem::path& folder, const std::string& relative)
{
    // The generic form uses forward slashes, so a Windows path such as C:\Game\Data is kept as
    // C:/Game/Data.
    return boost::filesystem::path((folder / boost::filesystem::path(relative)).generic_wstring());
}

boost::filesystem::path WithoutTrailingSeparator(boost::filesystem::path path)
{
    // A closing dot component is dropped: C:/Game/. becomes C:/Game.
    while (path.filename() == "." || (path.has_filename() && path.filename().empty()))
        path = path.parent_path();
    return boost::filesystem::path(path.generic_wstring());
}

Options LoadDefaultOptions()
{
    const Profile profile(DefaultProfileModel);
    // Returns a copy, since the profile that owns the options ends with this function.
    return *profile.GetOptions();
}

void DiscardVideoMessage(std::string) {}

} // namespace

bool Application::Init(IGame* newGame, const Words& words, const std::string& frameworkFolder,
                       const std::string& productPath)
{
    // Taken before any other step can write to the log, so errors logged during start-up lie
    // beyond this count.
    firstStartupErrorRow = GetLogErrorCount();
    executablePath = WithoutTrailingSeparator(boost::filesystem::path(GetExecutableFolder()));
    frameworkPath = WithoutTrailingSeparator(JoinFolder(executablePath, frameworkFolder));
    userDataPath = boost::filesystem::path(ChooseUserDataFolder(productPath).generic_wstring());
    userDataPackage = std::make_unique<FileSystemPackage>(userDataPath, false);
    objectFactory = std::make_unique<ObjectFactory>();
    storage = std::make_unique<Storage>();
    modelManager = std::make_unique<ModelManager>();
    PublishServices();
    audioManager = std::make_unique<AudioManager>(
        storage.get(), [this](const std::wstring& caption, const std::wstring& text) { ShowMessage(caption, text); });
    storage->Mount(frameworkPath / "Data", false);

    const std::string defaultProfileFile = std::string(DefaultProfileModel) + GetModelFileExtension();
    // Remembers which package supplies the default profile while only the framework's data is
    // mounted, for the comparison after the second mount.
    const Storage::PackagePtr frameworkProfileHolder = storage->GetPackageContainingFile(defaultProfileFile);
    Options options = LoadDefaultOptions();
    // Comes from the framework's profile and is not computed again, even if the resource folder
    // brings a default profile of its own.
    resourceFolderPath = JoinFolder(executablePath, options.GetResourceFolderPath());
    storage->Mount(resourceFolderPath, false);
    PublishServices();
    if (storage->GetPackageContainingFile(defaultProfileFile) != frameworkProfileHolder)
    {
        // The first load left the framework's model registered under this name. It has to go
        // before the second load, or the resource folder's profile would not be read.
        modelManager->UnregisterModel(DefaultProfileModel);
        options = LoadDefaultOptions();
    }

    profileManager = std::make_unique<ProfileManager>((userDataPath / "Profiles").generic_wstring(),
                                                      DefaultProfileModel);
    profileManager->SetChangeCallback([this] { ApplyCurrentOptions(); });
    GetLog()->Open((userDataPath / "Log.htm").generic_wstring());
    // The user's own settings replace the defaults as a whole; without a current profile the
    // defaults stand.
    if (profileManager->GetCurrentProfile())
        options = *profileManager->GetCurrentProfile()->GetOptions();

    SetLocalization(options.GetLocalization());
    if (localization)
        localization->AddText("Text.xml");

    // The design size is the coordinate space the game is laid out in; the screen size passed to
    // Create below is the video mode.
    const IntegerVector designSize(options.GetScreenOriginalWidth(), options.GetScreenOriginalHeight());
    renderSystem = std::make_unique<RenderSystem>(designSize, *storage);
    PublishServices();
    const auto layout = static_cast<ViewportLayout::Type>(options.GetViewportLayout());
    if (!renderSystem->Create(VideoMode(options.GetScreenWidth(), options.GetScreenHeight()),
                              options.IsFullScreen(), layout))
    {
        GetLog()->WriteError("The render system could not start");
        return false;
    }
    SetFullScreen(options.IsFullScreen());
    GetLog()->WriteInfo("System was initialized. Resolution: " + std::to_string(options.GetScreenWidth()) + "*" +
                        std::to_string(options.GetScreenHeight()));

    textureDecoders = std::make_unique<TextureDecoderList>();
    TextureLimits textureLimits;
    // The limit is asked of the device, so this has to follow a successful Create.
    textureLimits.largestSide = renderSystem->GetDevice().GetLargestTextureSide();
    textureDecoders->SetLimits(textureLimits);
    inputSystem = std::make_unique<InputSystem>();
    // The mouse gets a plain pointer, so the input system must stay alive as long as the mouse
    // uses it.
    mouse.AttachInputSystem(inputSystem.get());
    PublishServices();
    RegisterObjectTypes(*objectFactory);

    TheoraVideoManager::setLogFunction(&DiscardVideoMessage);
    // hardware_concurrency may return 0 when the count is unknown; the video manager still gets
    // one thread then, and 8 on a machine that reports 8.
    videoManager = std::make_unique<TheoraVideoManager>(std::max(1u, std::thread::hardware_concurrency()));

    // Each name serves both as the start-up word looked for and as the argument to AttachDebugger.
    for (const char* debugger : {"AttachToZeroBrane", "AttachToGlider"})
        if (words.count(debugger))
            ScriptManager::GetInstance()->AttachDebugger(debugger);

    game = newGame;
    PublishServices();
    // The game's start-up appends its postfix to the title it finds, still empty here; the localized
    // title goes in front of it, so the window shows both.
    title.clear();
    if (game)
        game->Init();
    // With "Quest" as the localized title and " 2" appended by the game, the window shows "Quest
    // 2".
    SetTitle(Localize("TITLE") + title);
    // options is a local copy taken before the game's Init, so a change the game made to its
    // profile there is not seen here.
    SetCustomCursorEnabled(options.IsCustomCursorEnabled());
    return true;
}

} // namespace Kavo
