#include "Kavo/object/Components/Update/Audio.h"

#include "Kavo/application/Application.h"
#include "Kavo/application/IGame.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/Options.h"
#include "Kavo/application/Profile.h"
#include "Kavo/application/ProfileManager.h"
#include "Kavo/object/Components/HookGuard.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Object.h"
#include "Kavo/object/ObjectMemory.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/Model.h"
#include "platform/win32/Windows.h"

#include <algorithm>
#include <cmath>

namespace Kavo
{
namespace Components
{

namespace
{

constexpr WORD BrightRedText = 0x0C;
constexpr WORD GreyText = 7;

void WriteErrorRow(const std::string& message)
{
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    SetConsoleTextAttribute(console, BrightRedText);
    GetLog()->WriteError(message);
    SetConsoleTextAttribute(console, GreyText);
}

AudioManager* FindAudioManager()
{
    if (AudioManager* manager = GetAudioServices().audioManager)
        return manager;
    Application* application = GetApplication();
    return application ? application->GetAudioManager() : nullptr;
}

// Without a running game every tree counts as the game's.
bool IsGameRoot(const Object& top)
{
    const IGame* game = GetGame();
    if (!game)
        return true;
    return &top == game->GetRootObject().get() || &top == game->GetUtilityObjectsRoot().get() ||
           &top == game->GetCursorsRoot().get();
}

bool HasDevice()
{
    AudioManager* manager = FindAudioManager();
    return manager && manager->GetDevice();
}

const Options* FindOptions()
{
    if (const Options* options = GetAudioServices().options)
        return options;
    Application* application = GetApplication();
    ProfileManager* profiles = application ? application->GetProfileManager() : nullptr;
    if (!profiles || !profiles->GetCurrentProfile())
        return nullptr;
    return profiles->GetCurrentProfile()->GetOptions().get();
}

// What the audio layer gets: within -1..1, the centre for NaN.
float SafePan(float pan)
{
    if (std::isnan(pan))
        return 0;
    return std::max(-1.0f, std::min(1.0f, pan));
}

int StringMemory(const std::string& text)
{
    return int(text.capacity()) + 24;
}

} // namespace

AudioServices& GetAudioServices()
{
    static AudioServices services;
    return services;
}

Audio::Audio(Object& owner) : Temporal(owner)
{
    Initialise();
}

Audio::Audio(Object& owner, const DataStorage& data)
    : Temporal(owner, data),
      isCyclic(data.GetBool("Cyclic", false)),
      panFromPosition(data.GetBool("GetPanFromObjectPosition", false)),
      volume(data.GetFloat("Volume", 1.0f)),
      horizontalPan(data.GetFloat("HorizontalPan", 0.0f)),
      pitch(data.GetFloat("Pitch", 1.0f))
{
    Initialise();
    const std::string soundPath =
        data.Has("Path") ? data.GetPath("Path") : owner.GetModel().FindFirstResourceFile({".ogg"});
    SetVolumeFactorName(data.Has("VolumeFactorName") ? data.Get("VolumeFactorName") : std::string("Default"));
    SetFile(soundPath, data.GetBool("Streaming", false));
}

void Audio::Initialise()
{
    AddKind(ComponentKind::Audio);
    enabled.SetOnChange([this] { OnEnabledChange(); });
}

Audio::~Audio()
{
    if (GetStream())
        GetStream()->stop();
}

int Audio::GetUsedmemory() const
{
    return Temporal::GetUsedmemory() + StringMemory(path) + StringMemory(volumeFactorName) +
           GetCallbackUsedMemory() + 4 * GetFlagUsedMemory() + 4 * int(sizeof(float)) + int(sizeof(sound));
}

void Audio::Save(DataStorage& data) const
{
    Temporal::Save(data);
    const Model& model = GetObject().GetModel();
    data.Set("Path", model.IsDefault() ? path : MakeRelativeModelPath(path, model), std::string());
    data.Set("Streaming", streaming, false);
    data.Set("Cyclic", isCyclic, false);
    data.Set("GetPanFromObjectPosition", panFromPosition, false);
    data.Set("Volume", volume, 1.0f);
    data.Set("HorizontalPan", horizontalPan, 0.0f);
    data.Set("Pitch", pitch, 1.0f);
    data.Set("VolumeFactorName", volumeFactorName, std::string("Default"));
}

std::string Audio::GetType() const
{
    return "Kavo::Components::Audio";
}

bool Audio::IsPlaying() const
{
    return GetStream() && GetStream()->isPlaying();
}

void Audio::SetCyclic(bool cyclic)
{
    isCyclic = cyclic;
    if (GetStream())
        GetStream()->setRepeat(cyclic);
}

void Audio::SetVolume(float newVolume)
{
    volume = newVolume;
    UpdateVolume();
}

void Audio::SetHorizontalPan(float pan)
{
    horizontalPan = pan;
    if (GetStream())
        GetStream()->setPan(SafePan(pan));
}

void Audio::SetVerticalPan(float pan)
{
    WriteErrorRow("Vertical pan is not implemented");
    verticalPan = pan;
}

void Audio::SetPitchShift(float newPitch)
{
    pitch = newPitch;
    if (GetStream())
        GetStream()->setPitchShift(pitch);
}

void Audio::OnEnabledChange()
{
    UpdatePlayback();
    if (enabled.Get())
        UpdateVolume();
}

void Audio::SetFile(const std::string& newPath, bool isStreaming)
{
    path = newPath;
    streaming = isStreaming;
    UpdatePlayback();
    UpdateVolume();
}

void Audio::SetVolumeFactorName(const std::string& name)
{
    if (name == volumeFactorName)
        return;
    volumeFactorName = name;
    UpdateVolume();
}

// Only the game's trees are updated: a sound out of them would never be told that it ended.
bool Audio::IsActive() const
{
    if (!enabled.Get())
        return false;
    const Object* top = &GetObject();
    for (const Object* object = top; object; object = object->GetParentPointer())
    {
        if (!object->pipes.update.Get())
            return false;
        top = object;
    }
    return IsGameRoot(*top);
}

bool Audio::PansFromPosition() const
{
    return panFromPosition && GetObject().GetTransform();
}

void Audio::UpdatePlayback()
{
    AudioManager* manager = FindAudioManager();
    if (!manager || !manager->GetDevice())
        return;
    if (!IsActive())
    {
        Pause();
        return;
    }
    if (PansFromPosition())
        UpdatePanFromPosition();
    if (GetStream())
    {
        Resume();
        return;
    }
    sound = manager->GetSound(path, streaming);
    if (!GetStream())
        return;
    GetStream()->setRepeat(isCyclic);
    UpdateVolume();
    GetStream()->setPan(SafePan(horizontalPan));
    GetStream()->setPitchShift(pitch);
    // A sound that plays once and finds every voice taken is dropped, as a full device drops it; a
    // cyclic one has no end to reach and waits for a voice.
    waitsForVoice = isCyclic && !IsPlaying();
}

// A sound that plays or waits for a voice keeps its place; one that was dropped stays dropped.
void Audio::Pause()
{
    if (GetStream() && (IsPlaying() || waitsForVoice))
    {
        paused = true;
        GetStream()->stop();
    }
    waitsForVoice = false;
}

// Only a paused sound plays on: one that plays, waits or was dropped is left as it is. Resumed on a
// full device, it keeps its place and waits for a voice.
void Audio::Resume()
{
    if (!paused)
        return;
    paused = false;
    GetStream()->play();
    waitsForVoice = !IsPlaying();
}

bool Audio::TryAgainForVoice()
{
    if (!waitsForVoice || !GetStream())
        return false;
    GetStream()->play();
    waitsForVoice = !IsPlaying();
    return true;
}

void Audio::UpdateVolume()
{
    if (!GetStream())
        return;
    const Options* options = FindOptions();
    const float factor = options ? options->GetAudioVolume(volumeFactorName) : 1.0f;
    GetStream()->setVolume(volume * factor);
}

// The design width is in render units and the position in scene units, as the content was tuned
// with; a width of 0 (no render system yet) leaves the sound in the centre.
void Audio::UpdatePanFromPosition()
{
    const RenderSystem* renderSystem = GetTextureServices().renderSystem;
    const int width = renderSystem ? renderSystem->GetCurrentDesignSize().x : 0;
    if (width <= 0)
    {
        SetHorizontalPan(0);
        return;
    }
    const float half = float(width) * 0.5f;
    const float x = GetObject().GetTransform()->GetGlobalPosition().x;
    SetHorizontalPan((x - half) / half);
}

// A component whose sound could not be opened ends like one without a device: at once. One that
// waits for a voice has not ended.
void Audio::OnUpdate(float)
{
    bool ended = true;
    if (HasDevice())
    {
        if (PansFromPosition())
            UpdatePanFromPosition();
        UpdateVolume();
        const bool waited = TryAgainForVoice();
        ended = enabled.Get() && !waited && !IsPlaying();
    }
    if (!ended)
        return;
    // The ended stream goes back to the manager's cache now, for the next sound of its path, even
    // while scripts still hold this component; playing this one again takes a stream anew.
    sound = AudioManager::SoundHandle();
    paused = waitsForVoice = false;
    // The switch's and the finish callbacks may remove the component or release its object.
    HookGuard guard(*this);
    enabled.Set(false);
    const Callback onFinish = OnFinish;
    ApplyFinishFlags();
    if (!onFinish.empty())
        onFinish();
}

} // namespace Components
} // namespace Kavo
