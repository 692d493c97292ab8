#pragma once

#include "Kavo/application/GameBase.h"

#include <boost/function.hpp>
#include <boost/smart_ptr/owner_less.hpp>
#include <boost/weak_ptr.hpp>

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace Kavo
{
class Shader;
namespace Components
{
class IComponent;
}
} // namespace Kavo

// The game object of this program: the engine's game base plus its start-up (the optional "DataV"
// folder, the texts, the grayscale shader, the start-up scripts, the cheat level, the window
// title's postfix, the cursors, the game's own "Common/Scripts/Init.lua") and the sounds of the
// scene muted while the window is in the background. Scripts see it as "Game".
class Game : public Kavo::GameBase
{
public:
    // How the background mute reads and sets the volume of an audio component of the scene.
    struct VolumeAccess
    {
        boost::function<float(Kavo::Components::IComponent&)> get;
        boost::function<void(Kavo::Components::IComponent&, float)> set;
    };

    Game();
    ~Game() override;

    void Init() override;
    // Lets the grayscale shader go while the render device still exists.
    void Shutdown() override;
    void OnFocusLost() override;
    void OnFocusGain() override;

    // True makes the grayscale shader the render system's user shader; false, or no shader,
    // clears the user shader.
    void SetGrayscaleShaderEnabled(bool enabled);

    // By default the mute reads and sets the volume of the scene's audio components; tests put in
    // their own stand-ins.
    static void SetVolumeAccess(const VolumeAccess& access);

    // The volumes kept for the sounds muted by a focus loss (tests look at it).
    std::size_t GetSavedVolumeCount() const { return savedVolumes.size(); }

private:
    using ComponentKey = boost::weak_ptr<Kavo::Components::IComponent>;
    using SavedVolumes =
        std::map<ComponentKey, float, boost::owner_less<ComponentKey>>;

    void MountDataV();
    void LoadTexts();
    void LoadGrayscaleShader();
    void ReleaseGrayscaleShader();
    void RunStartupScripts();
    void ReadDebugLevel();
    // A start-up step that failed (the application's or the game's: a script, a model, the texts)
    // may leave nothing on screen: its error rows are shown (GameBase::ShowErrorRows).
    void ShowStartupErrors(std::size_t firstErrorRow);
    void ReadTitlePostfix();
    void AddCursors();
    void RunOptionalScript(const std::string& path);
    void ForgetDeadSounds();
    void MuteScene(Kavo::Object& object);
    void RestoreScene(Kavo::Object& object);

    SavedVolumes savedVolumes;
    std::unique_ptr<Kavo::Shader> grayscaleShader;
};
