#pragma once

#include "Kavo/gui/TextBox.h"
#include "Kavo/object/Components/Input.h"
#include "Kavo/object/ObjectGrid.h"

#include <string>
#include <utility>
#include <vector>

namespace Kavo
{
namespace GUI
{

// A list of read-only text box rows shown in a window of N slots, the slots of a one-column grid.
// Slot i shows rows[scrollOffset + i]; every other row hangs under the list hidden, its input off.
// Exactly the selected row is pressed, so its pressed look is the selection highlight.
class ListBox : public Control
{
public:
    enum ControlType : int
    {
        CursorAndKeyboard = 0,
        Cursor = 1,
        Keyboard = 2,
    };
    using TextBoxPtr = boost::shared_ptr<TextBox>;
    using Rows = std::vector<TextBoxPtr>;

    explicit ListBox(const std::string& modelPath);

    bool PullDataFrom(Model& model, bool withBases) override;
    void PushControlData(bool withBases) override;

    void HandleMouseDown(Object& source, bool& handled, MouseButton::Type button, const Vector& position) override;
    void HandleMouseWheel(Object& source, bool& handled, int delta) override;
    void HandleMouseMove(Object& source, bool& handled, const Vector& position, const Vector& movement) override;
    // Up, Down, Home and End move the selection.
    virtual void HandleKey(KeyCode::Type key);

    // Each returns the new row, or null when it could not be made (no row model, or an index
    // outside 0 .. row count, which is refused with an error row).
    TextBoxPtr AppendRow(const std::wstring& text);
    TextBoxPtr Insert(const std::wstring& text, int index);
    // Refused with an error row outside the rows. A removed selected row passes the selection to
    // the row now at its place (the new last row when it was the last).
    void Remove(int index);
    void Clear();
    // -1 selects none; other indices outside the rows are refused with an error row.
    void SelectRow(int index);
    int GetSelectedRowIndex() const { return selectedIndex; }
    TextBoxPtr GetSelectedRow() const;
    // Only grows the window.
    void SetNRows(unsigned count);
    unsigned GetNRows() const;
    void SetControlType(ControlType type) { controlType = type; }
    ControlType GetControlType() const { return controlType; }
    void SetAutoResizeBackToListSize();

    const Rows& GetRows() const { return rows; }
    unsigned GetScrollOffset() const { return scrollOffset; }
    const ObjectGridPtr& GetGrid() const { return grid; }
    // The slot index and the row shown there under a position in scene units; (-1, null) when none.
    std::pair<int, TextBoxPtr> RowAt(const Vector& position) const;

private:
    TextBoxPtr CreateRow(const std::wstring& text);
    void BindRow(const TextBoxPtr& row);
    static void UnbindRow(TextBox& row);
    int IndexOf(const TextBox* row) const;
    bool IsSelected(const TextBox* row) const;
    void OnRowPressedStateChange(TextBox& row);
    void OnRowMouseDown(TextBox& row);
    void ScrollBy(int delta);
    void TakeFocus();
    // Puts every row where the window says: in its slot and shown, or under the list and hidden.
    void PlaceRows();
    void FitSlotHeights();
    void ShowInSlot(const TextBoxPtr& row, unsigned slot);
    void HideRow(const TextBoxPtr& row);
    void ResizeBackToListSize();
    bool Refuse(const char* operation, int index) const;

    ControlType controlType = CursorAndKeyboard;
    ObjectGridPtr grid;
    Rows rows;
    ObjectPtr rowModelInstance;
    std::string rowModelPath;
    unsigned scrollOffset = 0;
    int selectedIndex = -1;
    bool autoResizeBackToListSize = false;
    TextBoxPtr hoveredRow;
};

namespace Components
{

// The list's input: while it holds the game's focus for key-downs it hands them to the list's
// HandleKey, then to keyDownCallback.
class ListBoxInput : public Kavo::Components::Input
{
public:
    explicit ListBoxInput(Object& owner);

    std::string GetType() const override { return "Kavo::GUI::Components::ListBoxInput"; }

    boost::function<void(KeyCode::Type)> keyDownCallback;

protected:
    void OnInputEvent(const InputEvent& event, bool& handled) override;
};

} // namespace Components
} // namespace GUI
} // namespace Kavo
