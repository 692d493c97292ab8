#pragma once

#include "Kavo/application/GameHost.h"

namespace Kavo
{

// The running application as the game's host: every call goes to the global application
// (GetApplication) and gives a neutral answer while there is none. Games use it unless they are
// given another host.
class ApplicationGameHost : public GameHost
{
public:
    static ApplicationGameHost& GetInstance();

    Vector GetMousePosition() const override;
    Vector GetPreviousMousePosition() const override;
    bool IsKeyPressed(KeyCode::Type key) const override;
    CheatLevel::Type GetCheatLevel() const override;
    void SetCheatLevel(CheatLevel::Type level) override;
    void SetKeyboardVisible(bool visible) override;
    Vector GetViewportScale() const override;
    Storage* GetStorage() override;
    RenderSystem* GetRenderSystem() override;
    Localization* GetLocalization() override;
    void SetOnLocalizationChange(const boost::function<void()>& callback) override;
    std::wstring GetTitle() const override;
    void SetTitle(const std::wstring& title) override;
    boost::filesystem::path GetExecutableFolder() const override;
    float GetTimerDelta() const override;
    Vector GetScreenDesignSize() const override;
    boost::filesystem::path GetUserDataFolder() const override;
    void SetCursor(const boost::shared_ptr<SystemCursor>& cursor) override;
    std::size_t GetFirstStartupErrorRow() const override;
    void ShowMessage(const std::wstring& caption, const std::wstring& text) override;
};

} // namespace Kavo
