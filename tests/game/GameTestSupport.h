/*
 * Backs the host interface with plain public fields: a test writes a field and the engine reads it
 * through the matching getter, while what the engine sets or shows stays in a field for the test
 * to check. Nothing here reacts to a change by itself, so the test drives each step.
 */
#pragma once

#include "Kavo/application/GameHost.h"

#include <limits>
#include <set>
#include <string>
#include <vector>

namespace KavoTest
{

// The application as the game sees it, without a window: a mouse the test moves, keys it holds,
// the cheat level, the title and whatever services the test gives.
class FakeGameHost : public Kavo::GameHost
{
public:
    Kavo::Vector GetMousePosition() const override { return mouse; }
    Kavo::Vector GetPreviousMousePosition() const override { return previousMouse; }
    // A key counts as held from its insertion into the set until the test erases it.
    bool IsKeyPressed(Kavo::KeyCode::Type key) const override { return keys.count(key) != 0; }
    Kavo::CheatLevel::Type GetCheatLevel() const override { return cheatLevel; }
    void SetCheatLevel(Kavo::CheatLevel::Type level) override { cheatLevel = level; }
    void SetKeyboardVisible(bool visible) override { keyboardVisible = visible; }
    Kavo::Vector GetViewportScale() const override { return viewportScale; }
    Kavo::Storage* GetStorage() override { return storage; }
    Kavo::RenderSystem* GetRenderSystem() override { return nullptr; }
    Kavo::Localization* GetLocalization() override { return localization; }
    // Only stored: a test that changes the language must invoke the field itself, after checking
    // that it isn't empty.
    void SetOnLocalizationChange(const boost::function<void()>& callback) override { onLocalizationChange = callback; }
    std::wstring GetTitle() const override { return title; }
    void SetTitle(const std::wstring& newTitle) override { title = newTitle; }
    boost::filesystem::path GetExecutableFolder() const override { return executableFolder; }
    float GetTimerDelta() const override { return timerDelta; }
    boost::filesystem::path GetUserDataFolder() const override { return userDataFolder; }
    std::size_t GetFirstStartupErrorRow() const override { return firstStartupErrorRow; }
    void ShowMessage(const std::wstring& caption, const std::wstring& text) override
    {
        // Caption "Error" with text "No file" is kept as "Error: No file", in call order.
        messages.push_back(caption + L": " + text);
    }

    void MoveMouse(const Kavo::Vector& position)
    {
        // Saved before the overwrite, or both positions would be equal: moving from (110, 110) to
        // (1000, 1000) leaves (110, 110) here. Repeating a position makes the two equal.
        previousMouse = mouse;
        mouse = position;
    }

    Kavo::Vector mouse;
    Kavo::Vector previousMouse;
    // One on both axes, so scaling by it changes nothing.
    Kavo::Vector viewportScale = Kavo::Vector(1, 1);
    std::set<Kavo::KeyCode::Type> keys;
    Kavo::CheatLevel::Type cheatLevel = Kavo::CheatLevel::None;
    bool keyboardVisible = false;
    // A raw pointer that is never deleted here: its owner must outlive its use through the host.
    Kavo::Storage* storage = nullptr;
    Kavo::Localization* localization = nullptr;
    boost::function<void()> onLocalizationChange;
    std::wstring title;
    boost::filesystem::path executableFolder;
    float timerDelta = 0;
    boost::filesystem::path userDataFolder;
    // The largest value of the type, so no row number compares greater.
    std::size_t firstStartupErrorRow = std::numeric_limits<std::size_t>::max();
    std::vector<std::wstring> messages;
};

} // namespace KavoTest
