/*
 * Keeps the rows in a vector and shows a window of them in the cells of a one-column grid.
 * Inserting, removing, scrolling and changing the slot count alter the vector, the offset or the
 * grid, then call PlaceRows to move the row objects to match. Clicks reach SelectRow through the
 * row's OnMouseDown; keys reach it through ListBoxInput and HandleKey, once TakeFocus has given
 * that input the key-down focus. Row callbacks can run in the middle of this work, so shared
 * pointers and copies are held across it.
 */
#include "Kavo/gui/ListBox.h"

#include "Kavo/application/GameBase.h"
#include "Kavo/application/GameHost.h"
#include "Kavo/application/IGame.h"
#include "Kavo/application/InputEvent.h"
#include "Kavo/application/Log.h"
#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/Model.h"

#include <algorithm>

namespace Kavo
{
namespace GUI
{

namespace
{

void SetRowInput(TextBox& row, bool on)
{
    if (Kavo::Components::Input* input = row.GetInput())
        input->enabled.Set(on);
}

// A row in a slot leaves through its cell, because the cell has its own object list, the one RowAt
// reads. Under another parent, or none, the cast gives null and the object is simply detached.
void TakeOutOfParent(const ObjectPtr& object)
{
    if (auto* cell = dynamic_cast<ObjectGridCell*>(object->GetParentPointer()))
        cell->RemoveObject(object);
    else
        object->Detach();
}

} // namespace

ListBox::ListBox(const std::string& modelPath) : Control(modelPath)
{
    PullData(false);
}

bool ListBox::PullDataFrom(Model& model, bool withBases)
{
    bool result = true;
    if (withBases)
        result = Control::PullDataFrom(model, true);
    if (grid)
        grid->Detach();
    grid = CreateObject<ObjectGrid>();
    grid->AttachTo(shared_from_this());
    SetIgnoreOnPush(grid, true);
    grid->SetDefaultHorisontalJustify(HorisontalJustifyLeft);
    grid->SetDefaultVerticalJustify(VerticalJustifyCentre);
    if (Kavo::Components::Transform* transform = grid->GetTransform())
        transform->SetPosition(Vector(model.GetInheritedFloat("TextX", 0), model.GetInheritedFloat("TextY", 0)));

    if (rowModelInstance)
        rowModelInstance->Detach();
    // Path and instance are emptied before the model is asked, so after a reload without a
    // "TextBox" CreateRow refuses instead of building rows from the earlier model.
    rowModelInstance.reset();
    rowModelPath.clear();
    if (model.Has("TextBox"))
    {
        rowModelPath = model.GetDataHolding("TextBox").GetPath("TextBox");
        rowModelInstance = CreateObject(rowModelPath, false);
    }
    if (rowModelInstance)
    {
        rowModelInstance->AttachTo(shared_from_this());
        // The instance hangs under the list at alpha 0; the rows themselves are separate objects
        // that CreateRow makes from the same path.
        if (Kavo::Components::Transform* transform = rowModelInstance->GetTransform())
            transform->SetAlpha(Alpha(0.0f));
        SetIgnoreOnPush(rowModelInstance, true);
    }
    SetIgnoreOnPush(AddComponent<Components::ListBoxInput>("Input"), true);
    // A reload keeps the rows: they move into the new grid's window.
    if (!rows.empty())
        PlaceRows();
    return result;
}

void ListBox::PushControlData(bool withBases)
{
    Control::PushControlData(withBases);
    DataStorage& data = GetModel().GetData();
    const Kavo::Components::Transform* transform = grid->GetTransform();
    // A grid without a Transform is written as 0, 0, the values PullDataFrom falls back to when
    // the keys are absent.
    const Vector position = transform ? transform->GetPosition() : Vector();
    data.Set("TextX", position.x, 0.0f);
    data.Set("TextY", position.y, 0.0f);
}

// The result is true in every case, so a caller can join it to its range test with && and log only
// when that test has failed.
bool ListBox::Refuse(const char* operation, int index) const
{
    GetLog()->WriteError("ListBox \"" + GetName() + "\": " + operation + " of row " + std::to_string(index)
                         + " refused, the list has " + std::to_string(rows.size()) + " rows");
    return true;
}

ListBox::TextBoxPtr ListBox::CreateRow(const std::wstring& text)
{
    if (rowModelPath.empty())
    {
        GetLog()->WriteError("ListBox \"" + GetName() + "\" (" + GetModel().GetPath()
                             + ") has no \"TextBox\": no row can be made");
        return {};
    }
    ObjectPtr created = CreateObject(rowModelPath, false);
    TextBoxPtr row = boost::dynamic_pointer_cast<TextBox>(created);
    if (!row)
    {
        GetLog()->WriteError("ListBox \"" + GetName() + "\": the row model \"" + rowModelPath + "\" is not a text box");
        return {};
    }
    row->SetReadOnly();
    row->SetWideText(text);
    BindRow(row);
    return row;
}

void ListBox::BindRow(const TextBoxPtr& row)
{
    // The list owns its rows and the rows own these callbacks. A shared pointer to the list in
    // here would close a cycle that keeps both alive, so the callbacks hold weak ones and lock
    // them for each call.
    const boost::weak_ptr<Object> list = LockSelf();
    const boost::weak_ptr<TextBox> weakRow = row;
    // Runs the handler only while both the list and the row live.
    auto withBoth = [list, weakRow](auto handler) {
        // Takes whatever arguments the callback passes and drops them, so one wrapper fits both
        // the pressed-state and the mouse-down signatures.
        return [list, weakRow, handler](auto&&...) {
            ObjectPtr owner = list.lock();
            TextBoxPtr target = weakRow.lock();
            if (owner && target)
                handler(static_cast<ListBox&>(*owner), *target);
        };
    };
    row->OnPressedStateChange = withBoth([](ListBox& box, TextBox& r) { box.OnRowPressedStateChange(r); });
    row->OnMouseDown = withBoth([](ListBox& box, TextBox& r) { box.OnRowMouseDown(r); });
    // A row claims the wheel steps over it; they scroll its list.
    row->OnMouseWheel = [list](int delta) {
        if (ObjectPtr owner = list.lock())
            static_cast<ListBox&>(*owner).ScrollBy(delta);
    };
    row->OnMouseEnter = [](Vector) {};
    row->OnMouseLeave = [](Vector) {};
    row->onTextChange = [](const std::wstring&) {};
}

// Insert hands out shared pointers, so a removed row may live on with a caller. With its callbacks
// cleared it can no longer select in this list or scroll it.
void ListBox::UnbindRow(TextBox& row)
{
    row.OnPressedStateChange.clear();
    row.OnMouseDown.clear();
    row.OnMouseWheel.clear();
    row.OnMouseEnter.clear();
    row.OnMouseLeave.clear();
    row.onTextChange.clear();
}

int ListBox::IndexOf(const TextBox* row) const
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].get() == row)
            return static_cast<int>(i);
    return -1;
}

bool ListBox::IsSelected(const TextBox* row) const
{
    return selectedIndex >= 0 && static_cast<std::size_t>(selectedIndex) < rows.size()
           && rows[static_cast<std::size_t>(selectedIndex)].get() == row;
}

// Puts back the pressed state when something other than the selection changed it. SetPressed may
// lead back here, but by then the state matches the selection and the second call does nothing.
void ListBox::OnRowPressedStateChange(TextBox& row)
{
    const bool selected = IsSelected(&row);
    if (row.IsPressed() != selected)
        row.SetPressed(selected);
}

// The clicked row itself is selected, so a press that the slot search would miss still picks it.
void ListBox::OnRowMouseDown(TextBox& row)
{
    if (controlType == Keyboard)
        return;
    TakeFocus();
    const int index = IndexOf(&row);
    if (index >= 0)
        SelectRow(index);
}

void ListBox::TakeFocus()
{
    IGame* game = GetGame();
    if (!game)
        return;
    Kavo::Components::Input* input = GetInput();
    // ListBoxInput ignores key-downs unless it is the focused component for them, so without this
    // step the arrow keys would not move the selection.
    game->SetFocusedInputComponent(InputEventType::KeyDown, input);
    game->SetFocusedInputComponent(InputEventType::Character, input);
}

ListBox::TextBoxPtr ListBox::AppendRow(const std::wstring& text)
{
    return Insert(text, static_cast<int>(rows.size()));
}

ListBox::TextBoxPtr ListBox::Insert(const std::wstring& text, int index)
{
    if ((index < 0 || static_cast<std::size_t>(index) > rows.size()) && Refuse("Insert", index))
        return {};
    TextBoxPtr row = CreateRow(text);
    if (!row)
        return {};
    // Pressing and moving rows runs callbacks that might drop the last outside pointer to the
    // list; this one keeps it alive until the return.
    ObjectPtr keepAlive = LockSelf();
    rows.insert(rows.begin() + index, row);
    // The first row of a list is selected at once. Otherwise a row put at or above the selection
    // pushes it down: with row 1 selected, an insert at 1 makes the index 2, still the same row.
    // With no selection the index is -1, which no valid index is below or equal to, so it stays.
    if (rows.size() == 1)
        SelectRow(0);
    else if (index <= selectedIndex)
        ++selectedIndex;
    PlaceRows();
    ResizeBackToListSize();
    return row;
}

void ListBox::Remove(int index)
{
    if ((index < 0 || static_cast<std::size_t>(index) >= rows.size()) && Refuse("Remove", index))
        return;
    ObjectPtr keepAlive = LockSelf();
    const TextBoxPtr row = rows[static_cast<std::size_t>(index)];
    if (row == hoveredRow)
    {
        // Forgotten before the callback runs, and the callback is called before UnbindRow clears
        // it, so the row still hears that the pointer has left. Without a host the position is a
        // default Vector.
        hoveredRow.reset();
        auto* base = dynamic_cast<GameBase*>(GetGame());
        GameHost* host = base ? base->GetHost() : nullptr;
        if (row->OnMouseLeave)
            row->OnMouseLeave(host ? host->GetMousePosition() : Vector());
    }
    const bool wasSelected = index == selectedIndex;
    rows.erase(rows.begin() + index);
    UnbindRow(*row);
    TakeOutOfParent(row);
    if (wasSelected)
    {
        // Stays -1 if that was the last row left. Otherwise the index is reused or clamped: from 4
        // rows, removing selected row 3 selects min(3, 2) = 2, while removing selected row 1
        // selects the old row 2, now at 1.
        selectedIndex = -1;
        if (!rows.empty())
            SelectRow(std::min(index, static_cast<int>(rows.size()) - 1));
    }
    else if (index < selectedIndex)
        --selectedIndex;
    PlaceRows();
    ResizeBackToListSize();
}

void ListBox::Clear()
{
    // Goes from the end so that the indices still to be visited do not shift.
    for (int index = static_cast<int>(rows.size()) - 1; index >= 0; --index)
        Remove(index);
}

void ListBox::SelectRow(int index)
{
    if ((index < -1 || index >= static_cast<int>(rows.size())) && Refuse("SelectRow", index))
        return;
    const TextBoxPtr old = GetSelectedRow();
    // Must change before either SetPressed call: OnRowPressedStateChange compares the row with the
    // selected index and would undo a press or release that disagrees with it.
    selectedIndex = index;
    const TextBoxPtr now = GetSelectedRow();
    if (old && old != now)
        old->SetPressed(false);
    if (now)
        now->SetPressed(true);
}

ListBox::TextBoxPtr ListBox::GetSelectedRow() const
{
    if (selectedIndex < 0 || static_cast<std::size_t>(selectedIndex) >= rows.size())
        return {};
    return rows[static_cast<std::size_t>(selectedIndex)];
}

void ListBox::SetNRows(unsigned count)
{
    grid->SetRowsCount(count);
    PlaceRows();
    ResizeBackToListSize();
}

unsigned ListBox::GetNRows() const
{
    return grid->GetRowsCount();
}

void ListBox::SetAutoResizeBackToListSize()
{
    autoResizeBackToListSize = true;
    ResizeBackToListSize();
}

void ListBox::PlaceRows()
{
    const unsigned slots = GetNRows();
    const unsigned count = static_cast<unsigned>(rows.size());
    // Removals never leave empty slots at the bottom while rows wait above the window.
    scrollOffset = count > slots ? std::min(scrollOffset, count - slots) : 0;
    // Taking rows out and showing them runs hooks that may change the rows and the grid: the rows
    // are walked in a copy and each cell is looked up again.
    const std::vector<TextBoxPtr> shown = rows;
    // First empties each slot of anything but the row it should show, so that ShowInSlot never
    // adds a second row beside an old one. After a scroll from offset 1 to 2, slot 0 gives up row
    // 1 and slot 1 gives up row 2 before row 2 enters slot 0.
    for (unsigned slot = 0; slot < slots; ++slot)
    {
        const ObjectGridCellPtr cell = grid->GetOrCreateCell(0, slot);
        if (!cell)
            continue;
        const unsigned index = scrollOffset + slot;
        const Object* wanted = index < count ? shown[index].get() : nullptr;
        for (const ObjectPtr& object : cell->WalkChildren())
            if (object.get() != wanted)
                TakeOutOfParent(object);
    }
    for (unsigned index = 0; index < count; ++index)
    {
        // The first test guards the second: for a row above the window the unsigned difference
        // would wrap to a huge number.
        if (index >= scrollOffset && index - scrollOffset < slots)
            ShowInSlot(shown[index], index - scrollOffset);
        else
            HideRow(shown[index]);
    }
    // Has to follow the placing, since it measures what the cells hold now.
    FitSlotHeights();
}

// A grid cell only grows with what it is given; a slot's height follows the row it shows now, so
// an emptied slot is 0 high again and the grid (and a look stretched to it) shrinks with the list.
void ListBox::FitSlotHeights()
{
    for (unsigned slot = 0; slot < GetNRows(); ++slot)
    {
        const ObjectGridCellPtr cell = grid->GetOrCreateCell(0, slot);
        if (!cell)
            continue;
        const Vector size = cell->GetSize();
        const float height = cell->GetContentSize().y;
        if (size.y != height)
            cell->SetSize(Vector(size.x, height), true);
    }
}

void ListBox::ShowInSlot(const TextBoxPtr& row, unsigned slot)
{
    const ObjectGridCellPtr cell = grid->GetOrCreateCell(0, slot);
    if (cell && row->GetParentPointer() != cell.get())
        cell->AddObject(row);
    row->SetVisible(true);
    SetRowInput(*row, true);
}

void ListBox::HideRow(const TextBoxPtr& row)
{
    // A row already hanging under the list is not attached again, so repeated placing only
    // switches it off.
    if (row->GetParentPointer() != this)
    {
        TakeOutOfParent(row);
        row->AttachTo(LockSelf());
        SetIgnoreOnPush(row, true);
    }
    row->SetVisible(false);
    SetRowInput(*row, false);
}

void ListBox::ScrollBy(int delta)
{
    if (controlType == Keyboard || rows.empty())
        return;
    // A negative delta moves the window down one row and a positive one moves it up, whatever the
    // size of the delta. With 10 rows and 4 slots the offset stops at 6, because 10 > 6 + 4 is
    // false; at either end nothing is placed again.
    if (delta < 0 && rows.size() > scrollOffset + GetNRows())
        ++scrollOffset;
    else if (delta > 0 && scrollOffset > 0)
        --scrollOffset;
    else
        return;
    PlaceRows();
}

// Only the height decides, so a position beside the grid still finds a row. For a grid at y 10
// with two filled cells 20 high at 0 and 20, a list-relative y of 35 lies between 10 and 50; slot
// 0 ends at 30, slot 1 at 50, so slot 1 is returned.
std::pair<int, ListBox::TextBoxPtr> ListBox::RowAt(const Vector& position) const
{
    const Kavo::Components::Transform* transform = GetTransform();
    const Vector p = position - (transform ? transform->GetGlobalPosition() : Vector());
    // A script may have removed the grid's or a cell's Transform: that part sits at its origin.
    const auto positionOf = [](const Object& object)
    {
        const Kavo::Components::Transform* placed = object.GetTransform();
        return placed ? placed->GetPosition() : Vector();
    };
    const float top = positionOf(*grid).y;
    if (!(p.y > top && p.y < top + grid->GetSize().y))
        return {-1, {}};
    for (unsigned slot = 0; slot < GetNRows(); ++slot)
    {
        const ObjectGridCellPtr cell = grid->GetOrCreateCell(0, slot);
        if (!cell)
            continue;
        const float bottom = top + positionOf(*cell).y + cell->GetSize().y;
        const Object::Children* objects = cell->GetObjects();
        // Slots are walked from the first and empty ones are passed over, so the first filled slot
        // ending below the position wins. The row is null if the cell's first object is not a text
        // box.
        if (bottom > p.y && objects && !objects->empty())
            return {static_cast<int>(slot), boost::dynamic_pointer_cast<TextBox>(objects->front())};
    }
    return {-1, {}};
}

void ListBox::HandleMouseDown(Object& source, bool& handled, MouseButton::Type button, const Vector& position)
{
    if (controlType != Keyboard)
    {
        TakeFocus();
        const TextBoxPtr row = RowAt(position).second;
        if (row)
        {
            if (row != hoveredRow)
            {
                if (hoveredRow && hoveredRow->OnMouseLeave)
                    hoveredRow->OnMouseLeave(position);
                hoveredRow = row;
            }
            // This callback, set in BindRow, is what selects the row; the local shared pointer
            // keeps the row alive even if the callback removes it from the list.
            if (row->OnMouseDown)
                row->OnMouseDown(button, position);
        }
    }
    Control::HandleMouseDown(source, handled, button, position);
}

void ListBox::HandleMouseMove(Object& source, bool& handled, const Vector& position, const Vector& movement)
{
    Control::HandleMouseMove(source, handled, position, movement);
    if (controlType != Keyboard)
        hoveredRow = RowAt(position).second;
}

// The list scrolls before its own callback hears the step, once.
void ListBox::HandleMouseWheel(Object& source, bool& handled, int delta)
{
    ScrollBy(delta);
    Control::HandleMouseWheel(source, handled, delta);
}

void ListBox::HandleKey(KeyCode::Type key)
{
    // With nothing selected the keys do nothing, so a selection cleared with SelectRow(-1) has to
    // be set again by a click or a call.
    if (controlType == Cursor || selectedIndex < 0 || rows.empty())
        return;
    const int last = static_cast<int>(rows.size()) - 1;
    switch (key)
    {
    case KeyCode::Up:
        if (selectedIndex > 0)
            SelectRow(selectedIndex - 1);
        break;
    case KeyCode::Down:
        if (selectedIndex < last)
            SelectRow(selectedIndex + 1);
        break;
    case KeyCode::Home:
        SelectRow(0);
        break;
    case KeyCode::End:
        SelectRow(last);
        break;
    default:
        break;
    }
}

// Each basic state object is stretched so that its global size equals the grid's; an object
// measured 0 wide (or high) keeps scale 1 in that direction.
void ListBox::ResizeBackToListSize()
{
    if (!autoResizeBackToListSize || rows.empty())
        return;
    const Vector target = grid->GetSize();
    const States& states = *GetBasicStates();
    for (const ObjectPtr& state : {states.disabled, states.default_, states.hover, states.pressed, states.drag})
    {
        Kavo::Components::Transform* transform = state ? state->GetTransform() : nullptr;
        if (!transform)
            continue;
        // Scale is reset before measuring, or the previous stretch would count in the size. A
        // state measuring 100 by 30 against a grid of 200 by 60 gets scale 2, 2.
        transform->SetScale(Scale(1, 1));
        const Vector size = GetGlobalSize(state);
        transform->SetScale(Scale(size.x != 0 ? target.x / size.x : 1, size.y != 0 ? target.y / size.y : 1));
    }
}

namespace Components
{

ListBoxInput::ListBoxInput(Object& owner) : Input(owner)
{
}

void ListBoxInput::OnInputEvent(const InputEvent& event, bool& handled)
{
    IGame* game = GetGame();
    auto* list = dynamic_cast<ListBox*>(&GetObject());
    if (handled || !game || !list || event.type != InputEventType::KeyDown
        || game->GetFocusedInputComponent(InputEventType::KeyDown) != this)
        return;
    // A selection change or the callback may release the list, which owns this component, so the
    // list is held until both have run.
    ObjectPtr keepAlive = list->LockSelf();
    list->HandleKey(event.key);
    if (keyDownCallback)
        keyDownCallback(event.key);
}

} // namespace Components
} // namespace GUI
} // namespace Kavo
