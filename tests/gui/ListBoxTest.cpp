/*
 * Drives a ListBox with simulated mouse, wheel and key input, direct calls and Lua scripts, and
 * checks which rows show, which one is selected and what the callbacks hear. The fixture writes
 * the row and list models, then MakeList places a list, sets its slot count and appends numbered
 * rows. Window reads the texts back from the grid's slots and Texts reads the whole row order, so
 * a test can tell scrolling from a change of the rows. ExpectConsistent ties both to the scroll
 * offset and the selection. Mouse input goes to whatever stands under the pointer, so a test moves
 * the mouse before it clicks or turns the wheel.
 */
#include "GuiTestSupport.h"
#include "tests/application/LuaTestSupport.h"

#include "Kavo/gui/ListBox.h"
#include "Kavo/object/Components/Input.h"
#include "Kavo/resources/Model.h"

using namespace KavoTest;
using Kavo::KeyCode;
using Kavo::ObjectPtr;
using Kavo::Vector;
using Kavo::GUI::ListBox;
using Kavo::GUI::TextBox;

namespace
{

// The list stands at (400, 400) with a 300 x 300 look; its grid's top is at y 250 and each row
// is 100 x 50, so slot i spans y 250 + 50 i .. 300 + 50 i over x 350 .. 450.
class ListBoxTest : public GuiFixture
{
protected:
    ListBoxTest()
    {
        // Centred on (400, 400), this look covers 250 .. 550 on both axes, which leaves room
        // beside and below the rows where a test can hit the list itself.
        WriteLook("Looks/ListBack", 300, 300);
        WriteModel("Row", "<Model TYPE=\"Kavo::GUI::TextBox\" Text=\"Caption\">"
                              + StatesRecord("States", {"Default", "Hover"})
                              + StatesRecord("PressedStates", {"Default", "Hover"}) + "</Model>");
        // TextY is the grid's offset from the list's own position: 400 - 150 gives the grid top at
        // y 250, level with the upper edge of the look.
        WriteModel("List", "<Model TYPE=\"Kavo::GUI::ListBox\" TextBox=\"Row\" TextY=\"-150\">"
                           "<Data NAME=\"States\" Default=\"Looks/ListBack\"/></Model>");
    }
    ~ListBoxTest() override { ClearScene(); }

    boost::shared_ptr<ListBox> MakeList(int rowCount, unsigned slots)
    {
        // A failed placement comes back as null, for the test to assert on.
        boost::shared_ptr<ListBox> list = Place<ListBox>("List", Vector(400, 400));
        if (!list)
            return list;
        // The slots are set before the rows come, so with 3 rows and 2 slots Row 0 and Row 1 go
        // into the grid and Row 2 waits hidden. The first row appended becomes the selection, so a
        // list made with rows starts at index 0.
        list->SetNRows(slots);
        for (int i = 0; i < rowCount; ++i)
            list->AppendRow(L"Row " + std::to_wstring(i));
        return list;
    }
    // Slot 1 gives 250 + 50 + 25 = 325, the middle of its span 300 .. 350. The slot is a place in
    // the window, not a row index: after scrolling by one, slot 0 holds row 1.
    static Vector SlotCentre(unsigned slot) { return Vector(400, 275 + 50.0f * slot); }

    // The texts of the rows shown in the slots, top down ("" for an empty slot).
    static std::vector<std::string> Window(const ListBox& list)
    {
        std::vector<std::string> shown;
        for (unsigned slot = 0; slot < list.GetNRows(); ++slot)
        {
            // The grid has a single column, so the slot is the second index.
            const Kavo::ObjectGridCellPtr cell = list.GetGrid()->GetOrCreateCell(0, slot);
            const auto* objects = cell->GetObjects();
            // A cell without an object list, a cell with an empty one and a first object that is
            // not a TextBox all read as an empty slot.
            auto* row = objects && !objects->empty() ? dynamic_cast<TextBox*>(objects->front().get()) : nullptr;
            shown.push_back(row ? row->GetText() : "");
        }
        return shown;
    }
    // Lists the texts in row order, hidden rows included, whatever the scroll offset is.
    static std::vector<std::string> Texts(const ListBox& list)
    {
        std::vector<std::string> texts;
        for (const auto& row : list.GetRows())
            texts.push_back(row->GetText());
        return texts;
    }
    // Every row is in its slot and shown, or under the list hidden with its input off; exactly the
    // selected row is pressed.
    static void ExpectConsistent(const ListBox& list)
    {
        const auto& rows = list.GetRows();
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            // The window is half open: offset 1 with 2 slots covers rows 1 and 2. Slots beyond the
            // last row are not looked at here; Window shows those as "".
            const bool inWindow = i >= list.GetScrollOffset() && i < list.GetScrollOffset() + list.GetNRows();
            const TextBox& row = *rows[i];
            EXPECT_EQ(inWindow, row.IsVisible()) << row.GetText();
            EXPECT_EQ(inWindow, row.GetInput()->enabled.Get()) << row.GetText();
            // A hidden row hangs directly under the list instead of in a grid cell.
            if (!inWindow)
                EXPECT_EQ(&list, row.GetParentPointer()) << row.GetText();
            // The cast keeps the comparison signed, so with no selection (-1) no index matches and
            // each row must be unpressed.
            EXPECT_EQ(int(i) == list.GetSelectedRowIndex(), row.IsPressed()) << row.GetText();
        }
    }
    // Gives "-" when nothing is selected, a text that no row in these tests has.
    std::string Selected(const ListBox& list) const
    {
        const auto row = list.GetSelectedRow();
        return row ? row->GetText() : "-";
    }
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(ListBoxTest, RowsFillTheSlotsAndTheRestWaitHidden)
{
    boost::shared_ptr<ListBox> list = MakeList(3, 2);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(2u, list->GetNRows());
    EXPECT_EQ((Strings{"Row 0", "Row 1"}), Window(*list));
    EXPECT_EQ(0, list->GetSelectedRowIndex()) << "the first row added is selected";
    // The row model does not ask for this; the list makes its rows read only. A read-only box does
    // not take the keys, which leaves them to the list.
    EXPECT_TRUE(list->GetRows()[0]->IsReadOnly());
    ExpectConsistent(*list);
    // The two slots end at y 350, so this point lies on the list's look with no shown row under
    // it. Only the hidden Row 2 could turn this click into a new selection.
    MoveMouse(Vector(400, 400)); // where the hidden row stands, invisible
    Click();
    EXPECT_EQ(0, list->GetSelectedRowIndex()) << "a hidden row cannot be clicked";
    EXPECT_EQ(0u, log.ErrorCount());
}

TEST_F(ListBoxTest, TheWheelScrollsOneRowAtATimeWithinTheRows)
{
    // Three rows in two slots allow the offsets 0 and 1 only (3 - 2 = 1), so one step reaches
    // either end and a second one has to be refused.
    boost::shared_ptr<ListBox> list = MakeList(3, 2);
    int heard = 0;
    // Counts the steps that reach the list, to show that one turn of the wheel is not reported
    // twice.
    list->OnMouseWheel = [&](int) { ++heard; };
    MoveMouse(Vector(520, 520)); // the list's look, below the rows
    Wheel(-1);
    EXPECT_EQ(1u, list->GetScrollOffset());
    EXPECT_EQ((Strings{"Row 1", "Row 2"}), Window(*list));
    EXPECT_EQ("Row 0", Selected(*list)) << "the selection does not follow the scrolling";
    EXPECT_EQ(1, heard) << "one wheel step, one callback";
    Wheel(-1);
    EXPECT_EQ(1u, list->GetScrollOffset()) << "no rows below the window";
    ExpectConsistent(*list);

    MoveMouse(SlotCentre(1)); // over a row: the row passes the step to its list
    Wheel(+1);
    EXPECT_EQ(0u, list->GetScrollOffset());
    Wheel(+1);
    EXPECT_EQ(0u, list->GetScrollOffset());
    EXPECT_EQ((Strings{"Row 0", "Row 1"}), Window(*list));
    ExpectConsistent(*list);

    // The offset is 0 with a row still hidden below, so this step would scroll to 1 if the control
    // type allowed it.
    list->SetControlType(ListBox::Keyboard);
    Wheel(-1);
    EXPECT_EQ(0u, list->GetScrollOffset()) << "a keyboard list does not scroll";
}

TEST_F(ListBoxTest, ClickingARowSelectsTheRowShownThereAndTakesTheKeys)
{
    boost::shared_ptr<ListBox> list = MakeList(3, 2);
    MoveMouse(Vector(520, 520));
    // Scrolls to offset 1, so that slot numbers and row indices differ: slot 0 now shows Row 1,
    // and the click below must select 1, not 0.
    Wheel(-1);
    MoveMouse(SlotCentre(0));
    Click();
    EXPECT_EQ(1, list->GetSelectedRowIndex());
    // Both kinds of key event go to the list's own input, although the click landed on a row.
    EXPECT_EQ(list->GetInput(), game.GetFocusedInputComponent(Kavo::InputEventType::KeyDown));
    EXPECT_EQ(list->GetInput(), game.GetFocusedInputComponent(Kavo::InputEventType::Character));
    ExpectConsistent(*list);

    // A click toggles a pressed row off, so the list has to press it again to keep the pressed row
    // and the selection the same.
    Click(); // the selected row stays pressed after its own toggle
    EXPECT_EQ(1, list->GetSelectedRowIndex());
    ExpectConsistent(*list);

    MoveMouse(SlotCentre(1));
    Click();
    EXPECT_EQ(2, list->GetSelectedRowIndex());
    ExpectConsistent(*list);

    // The first value is the slot and the second the row shown there: with offset 1, slot 1 goes
    // with row 2.
    EXPECT_EQ(std::make_pair(1, list->GetRows()[2]), list->RowAt(SlotCentre(1)));
    // Slots end at y 350, so y 600 is below them, and a miss is reported as slot -1.
    EXPECT_EQ(-1, list->RowAt(Vector(400, 600)).first);
}

TEST_F(ListBoxTest, AKeyboardListIgnoresClicksOnRows)
{
    // With three slots Row 2 is visible under the mouse, so only the control type can keep the
    // selection at 0. The refused click must not take the key focus either.
    boost::shared_ptr<ListBox> list = MakeList(3, 3);
    list->SetControlType(ListBox::Keyboard);
    MoveMouse(SlotCentre(2));
    Click();
    EXPECT_EQ(0, list->GetSelectedRowIndex());
    EXPECT_EQ(nullptr, game.GetFocusedInputComponent(Kavo::InputEventType::KeyDown));
    ExpectConsistent(*list);
}

TEST_F(ListBoxTest, KeysMoveTheSelectionWhileTheListHasTheFocus)
{
    boost::shared_ptr<ListBox> list = MakeList(4, 2);
    std::vector<int> heard;
    list->OnKeyDown = [&](KeyCode::Type key) { heard.push_back(key); };
    // Keys reach the list only while it has the focus, which this click on a row gives it. Row 0
    // was selected already, so the steps start at index 0.
    MoveMouse(SlotCentre(0));
    Click();
    // The steps run in order on one list, each with the index expected after its key. Up at 0 and
    // Down at 3 stay put instead of wrapping round, and Left does not move the selection. With two
    // slots, the moves to rows 2 and 3 leave the first window, so the check after the loop also
    // covers the scrolled state.
    const struct
    {
        KeyCode::Type key;
        int selected;
    } steps[] = {
        {KeyCode::Up, 0}, {KeyCode::Down, 1}, {KeyCode::Down, 2}, {KeyCode::Down, 3}, {KeyCode::Down, 3},
        {KeyCode::Home, 0}, {KeyCode::End, 3}, {KeyCode::Up, 2}, {KeyCode::Left, 2},
    };
    for (const auto& step : steps)
    {
        Key(step.key);
        EXPECT_EQ(step.selected, list->GetSelectedRowIndex()) << "key " << int(step.key);
    }
    EXPECT_EQ(9u, heard.size()) << "the control's key callback hears every key";
    ExpectConsistent(*list);

    // The steps ended on row 2, so Home would go to 0 if it were obeyed. The list keeps its focus
    // while the type changes, which lets the same key work again once the type is Keyboard.
    list->SetControlType(ListBox::Cursor);
    Key(KeyCode::Home);
    EXPECT_EQ(2, list->GetSelectedRowIndex()) << "a cursor list ignores keys";
    list->SetControlType(ListBox::Keyboard);
    Key(KeyCode::Home);
    EXPECT_EQ(0, list->GetSelectedRowIndex());
}

TEST_F(ListBoxTest, InsertAndRemoveWhileScrolledActOnTheRowOfTheIndex)
{
    // Five rows in two slots allow offsets up to 3; two wheel steps bring Row 2 and Row 3 into
    // view.
    boost::shared_ptr<ListBox> list = MakeList(5, 2);
    MoveMouse(Vector(520, 520));
    Wheel(-1);
    Wheel(-1);
    ASSERT_EQ((Strings{"Row 2", "Row 3"}), Window(*list));
    // The pointer is kept so that the row still exists after the list lets go of it and its parent
    // can be checked.
    const ObjectPtr removed = list->GetRows()[0];

    // Row 0 is above the window. The offset stays 2 and the rows behind it move up one place, so
    // the window shows the rows now at 2 and 3. An index here always counts rows, not slots.
    list->Remove(0);
    EXPECT_EQ((Strings{"Row 1", "Row 2", "Row 3", "Row 4"}), Texts(*list));
    EXPECT_EQ(nullptr, removed->GetParentPointer()) << "the removed row leaves the tree";
    EXPECT_EQ((Strings{"Row 3", "Row 4"}), Window(*list));
    ExpectConsistent(*list);

    // Three rows in two slots allow at most offset 1, so the offset drops from 2 to 1.
    list->Remove(3); // the row in the last slot: the window moves up, no slot stays empty
    EXPECT_EQ((Strings{"Row 1", "Row 2", "Row 3"}), Texts(*list));
    EXPECT_EQ((Strings{"Row 2", "Row 3"}), Window(*list));
    ExpectConsistent(*list);

    // Index 1 is also the offset, so the new row takes the first slot and pushes Row 3 out of the
    // window into hiding.
    ASSERT_NE(nullptr, list->Insert(L"New", 1));
    EXPECT_EQ((Strings{"Row 1", "New", "Row 2", "Row 3"}), Texts(*list));
    EXPECT_EQ((Strings{"New", "Row 2"}), Window(*list));
    ExpectConsistent(*list);

    // An index equal to the row count is valid and appends.
    ASSERT_NE(nullptr, list->Insert(L"Last", 4));
    EXPECT_EQ("Last", Texts(*list).back());
    ExpectConsistent(*list);

    // Clearing takes the rows out but keeps both slots, so Window still returns two entries.
    list->Clear();
    EXPECT_TRUE(list->GetRows().empty());
    EXPECT_EQ(-1, list->GetSelectedRowIndex());
    EXPECT_EQ((Strings{"", ""}), Window(*list));
    EXPECT_EQ(0u, log.ErrorCount());
}

TEST_F(ListBoxTest, RemovingRowsKeepsAValidSelection)
{
    // A removed selection passes to the next row, or to the one before it when the last row goes:
    // with 5 rows, removing 4 selects Row 3. When another row is removed the selection stays with
    // its row and not with its number, so removing 1 while Row 3 is selected turns index 3 into 2.
    // Removing the only row leaves no selection.
    const struct
    {
        int rows, selected, removed;
        std::string expected;
    } cases[] = {
        {3, 0, 0, "Row 1"}, // the selected first row: the next one takes its place
        {5, 2, 2, "Row 3"}, {5, 4, 4, "Row 3"}, {5, 3, 1, "Row 3"}, {5, 1, 3, "Row 1"}, {1, 0, 0, "-"},
    };
    for (const auto& c : cases)
    {
        boost::shared_ptr<ListBox> list = MakeList(c.rows, 3);
        list->SelectRow(c.selected);
        list->Remove(c.removed);
        EXPECT_EQ(c.expected, Selected(*list)) << c.rows << " rows, selected " << c.selected << ", removed " << c.removed;
        ExpectConsistent(*list);
        // Takes this list out of the scene before the next case places another at the same point.
        list->Detach();
    }
}

TEST_F(ListBoxTest, OutOfRangeCallsAreRefusedWithAnErrorRow)
{
    boost::shared_ptr<ListBox> list = MakeList(3, 2);
    list->SelectRow(1);
    // Each call is one step past its valid range. Insert starts at 4 because 3 would append, and
    // SelectRow at -2 because -1 is the valid way to clear the selection.
    const struct
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"SelectRow 3", [&] { list->SelectRow(3); }},   {"SelectRow -2", [&] { list->SelectRow(-2); }},
        {"Insert 4", [&] { list->Insert(L"x", 4); }},   {"Insert -1", [&] { list->Insert(L"x", -1); }},
        {"Remove 3", [&] { list->Remove(3); }},         {"Remove -1", [&] { list->Remove(-1); }},
    };
    for (const auto& c : cases)
    {
        // Errors add up over the cases, so each one is measured against the count just before it.
        // A refused call logs one error and changes neither rows nor selection.
        const std::size_t errors = log.ErrorCount();
        c.call();
        EXPECT_EQ(errors + 1, log.ErrorCount()) << c.name;
        EXPECT_EQ((Strings{"Row 0", "Row 1", "Row 2"}), Texts(*list)) << c.name;
        EXPECT_EQ(1, list->GetSelectedRowIndex()) << c.name;
    }
    list->SelectRow(-1);
    EXPECT_EQ(nullptr, list->GetSelectedRow());
    ExpectConsistent(*list);
}

TEST_F(ListBoxTest, TheLookStretchesToTheGridAndAZeroSizedLookIsLeftAlone)
{
    // A Transform alone has no extent, so no finite scale could stretch this look to the grid's
    // size. Its scale has to stay at 1.
    WriteModel("Looks/Empty", "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\">"
                              "<Data NAME=\"Transform\" Type=\"Kavo::Components::Transform\"/></Data></Model>");
    // Replaces the fixture's list model before a list is made from it, adding the empty look as
    // Hover.
    WriteModel("List", "<Model TYPE=\"Kavo::GUI::ListBox\" TextBox=\"Row\">"
                       "<Data NAME=\"States\" Default=\"Looks/ListBack\" Hover=\"Looks/Empty\"/></Model>");
    // The request stays in force: made before the rows it must follow them as they come, and made
    // after them it must fit the rows already there.
    for (const bool beforeRows : {true, false})
    {
        SCOPED_TRACE(beforeRows ? "asked before the rows were added" : "asked after the rows were added");
        boost::shared_ptr<ListBox> list = MakeList(0, 3);
        if (beforeRows)
            list->SetAutoResizeBackToListSize();
        list->AppendRow(L"a");
        list->AppendRow(L"b");
        if (!beforeRows)
            list->SetAutoResizeBackToListSize();
        // Measures the look again at each call, because its size changes with the rows below.
        const auto look = [&] { return Kavo::GetGlobalSize(list->GetBasicStates()->default_); };
        // Each row is 100 x 50, so two rows give 100 x 100 although the list has three slots.
        EXPECT_EQ(Vector(100, 100), list->GetGrid()->GetSize()) << "two rows; the empty third slot has no height";
        EXPECT_EQ(Vector(100, 100), look());
        const Kavo::Scale scale = list->GetBasicStates()->hover->GetTransform()->GetScale();
        EXPECT_EQ(1.0f, scale.x);
        EXPECT_EQ(1.0f, scale.y);

        list->AppendRow(L"c");
        EXPECT_EQ(Vector(100, 150), look()) << "a row added later";
        // Two removals from the front leave only "c", so grid and look go from 150 back to 50 in
        // height.
        list->Remove(0);
        list->Remove(0);
        EXPECT_EQ(Vector(100, 50), list->GetGrid()->GetSize()) << "emptied slots are 0 high again";
        EXPECT_EQ(Vector(100, 50), look()) << "the look shrinks with the list";
        list->Detach();
    }
}

TEST_F(ListBoxTest, TheGridPlaceIsSavedAndTheRowsAreNot)
{
    boost::shared_ptr<ListBox> list = MakeList(3, 2);
    // Moves the grid to 12 in x, a place the model does not hold yet, so the value found in the
    // file can only come from this change.
    list->GetGrid()->GetTransform()->SetPosition(Vector(12, -150));
    // The control writes its state into its model first; saving then writes that model to the
    // file.
    list->PushControlData(true);
    list->GetModel().Save();
    // The list and the registered model both go, so that the next list is built from the saved
    // file and not from what is still in memory.
    list->Detach();
    list.reset();
    models.UnregisterModel("List");
    const std::string saved = ReadModelFile("List");
    EXPECT_NE(std::string::npos, saved.find("TextX=\"12\"")) << saved;
    EXPECT_NE(std::string::npos, saved.find("TextY=\"-150\"")) << saved;
    EXPECT_EQ(std::string::npos, saved.find("Row 0")) << saved;
    EXPECT_EQ(std::string::npos, saved.find("Children")) << saved;

    boost::shared_ptr<ListBox> reloaded = MakeList(1, 1);
    ASSERT_NE(nullptr, reloaded);
    EXPECT_EQ(Vector(12, -150), reloaded->GetGrid()->GetTransform()->GetPosition());
    // Only the row that MakeList appends is there; saved rows would have come on top of it.
    EXPECT_EQ(1u, reloaded->GetRows().size());
}

TEST_F(ListBoxTest, AListWithoutARowModelRefusesRows)
{
    // Names neither a row model nor a look.
    WriteModel("Bare", "<Model TYPE=\"Kavo::GUI::ListBox\"/>");
    boost::shared_ptr<ListBox> list = Place<ListBox>("Bare", Vector(400, 400));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(nullptr, list->AppendRow(L"a"));
    EXPECT_TRUE(list->GetRows().empty());
    EXPECT_EQ(1u, log.ErrorCount());
    // With no look to stretch and no row to unpress, both calls have nothing to act on and must
    // simply return.
    list->SetAutoResizeBackToListSize();
    list->SelectRow(-1);
}

TEST_F(ListBoxTest, ScriptsFillAndDriveAList)
{
    boost::shared_ptr<ListBox> list = MakeList(0, 2);
    LuaErrors errors;
    luabind::globals(Lua())["list"] = list;
    // Inserting Beta at 1 gives Alpha, Beta, Gamma, so row 2 is Gamma. Remove(0) then moves the
    // selection from 2 to 1, and Remove(7) is refused without changing it. The types are joined as
    // text, so "012" checks the three values in the order written.
    RunLua("first = list:Append('Alpha')\n"
           "list:Append('Gamma')\n"
           "list:Insert('Beta', 1)\n"
           "list:SetNRows(3)\n"
           "slots = list:GetNRows()\n"
           "list:SelectRow(2)\n"
           "selected = list:GetSelectedRow():GetText()\n"
           "index = list:GetSelectedRowIndex()\n"
           "list:Remove(0)\n"
           "list:Remove(7)\n"
           "afterRemove = list:GetSelectedRowIndex()\n"
           "list:SetControlType(Kavo.GUI.ControlType.Keyboard)\n"
           "types = Kavo.GUI.ControlType.CursorAndKeyboard .. Kavo.GUI.ControlType.Cursor .. "
           "Kavo.GUI.ControlType.Keyboard\n"
           "list:SetAutoResizeBackToListSize()\n"
           "rows = vector_PObject()\n"
           "rows:push_back(first)\n"
           "firstText = rows:at(0):GetText()\n"
           "list:Clear()\n"
           "empty = list:GetSelectedRow() == nil\n"
           "made = CreateObject('List')\n"
           "made:SetNRows(2)\n"
           "madeRows = made:GetNRows()\n"
           "made = nil\n");
    // A refused call is not a script error: Remove(7) appears only in the log, counted further
    // down.
    EXPECT_EQ(0u, errors.Count()) << errors.Line();
    EXPECT_EQ(3, Eval<int>("slots"));
    EXPECT_EQ("Gamma", Eval<std::string>("selected"));
    EXPECT_EQ(2, Eval<int>("index"));
    EXPECT_EQ(1, Eval<int>("afterRemove"));
    EXPECT_EQ("012", Eval<std::string>("types"));
    // The script's own reference keeps this row usable after Remove(0) took it out of the list.
    EXPECT_EQ("Alpha", Eval<std::string>("firstText"));
    EXPECT_TRUE(Eval<bool>("empty"));
    EXPECT_EQ(2, Eval<int>("madeRows")) << "a list made by a script is a ListBox there";
    EXPECT_EQ(ListBox::Keyboard, list->GetControlType());
    EXPECT_EQ(1u, log.ErrorCount()) << "the out-of-range Remove";
    // Lua holds references to the list and a row, so they are dropped and collected here, before
    // the fixture clears the scene.
    RunLua("list = nil first = nil rows = nil collectgarbage()");
}

TEST_F(ListBoxTest, AReloadKeepsTheRowsInTheNewWindow)
{
    boost::shared_ptr<ListBox> list = MakeList(3, 2);
    list->SelectRow(1);
    // Holding the old grid keeps its address in use, so the comparison below cannot be fooled by a
    // new grid at the same place.
    const Kavo::ObjectGridPtr oldGrid = list->GetGrid();
    list->PullData(true);
    EXPECT_NE(oldGrid, list->GetGrid());
    EXPECT_EQ((Strings{"Row 0"}), Window(*list)) << "a new grid has one slot";
    // Row 1 is hidden now that there is one slot, yet it stays selected and pressed.
    EXPECT_EQ("Row 1", Selected(*list));
    ExpectConsistent(*list);
    list->SetNRows(3);
    EXPECT_EQ((Strings{"Row 0", "Row 1", "Row 2"}), Window(*list));
    ExpectConsistent(*list);
    ASSERT_NE(nullptr, list->GetTransform()) << "a reload drops the control's unsaved Transform; it gets a new one";
    // The place went with the old Transform. Without this the slots would not be where SlotCentre
    // expects them.
    list->GetTransform()->SetPosition(Vector(400, 400));
    MoveMouse(SlotCentre(2));
    Click();
    EXPECT_EQ(2, list->GetSelectedRowIndex());
}

// The list takes over its rows' presses, not their releases: a row's own OnMouseUp hears a click on
// the row, set from C++ or from a script, whether or not a frame passes between press and release.
// A press on the list's look beside a row still selects that row, but the release is the list's.
TEST_F(ListBoxTest, ARowHearsTheReleaseOfAClickOnItAndTheListTheOneOnItsLook)
{
    // Three slots for two rows leave the last one free for the row the script appends.
    boost::shared_ptr<ListBox> list = MakeList(2, 3);
    std::vector<std::string> heard;
    list->OnMouseUp = [&](Kavo::MouseButton::Type, Vector) { heard.push_back("list"); };
    for (const auto& row : list->GetRows())
    {
        // Copied into the callback by value, since this variable ends with each pass of the loop
        // while the callback lives on.
        const std::string text = row->GetText();
        row->OnMouseUp = [&heard, text](Kavo::MouseButton::Type, Vector) { heard.push_back(text); };
    }
    LuaErrors errors;
    luabind::globals(Lua())["list"] = list;
    RunLua("row = list:Append('Scripted')\n"
           "row.OnMouseUp:Set(function(button, position) scriptedUps = (scriptedUps or 0) + 1 end)\n");
    ASSERT_EQ(0u, errors.Count()) << errors.Line();

    // The clicks run in order on one list. An empty heard text means that no C++ callback fires,
    // because the scripted row counts its releases in Lua. The last point, x 500, is right of the
    // rows (350 .. 450) but still on the look, at the height of slot 0. The selection is 2 by
    // then, so the change to 0 is visible.
    const struct
    {
        Vector at;
        bool frameBetween;
        std::string heard;
        int selected;
    } clicks[] = {
        {SlotCentre(1), false, "Row 1", 1},
        {SlotCentre(1), true, "Row 1", 1}, // the selected row
        {SlotCentre(0), true, "Row 0", 0},
        {SlotCentre(2), true, "", 2},      // the scripted row
        {Vector(500, 275), true, "list", 0}, // the list's look, right of the row in slot 0
    };
    for (const auto& click : clicks)
    {
        heard.clear();
        MoveMouse(click.at);
        Press();
        if (click.frameBetween)
            game.Update(0.125f);
        Release();
        EXPECT_EQ(click.heard.empty() ? Strings{} : Strings{click.heard}, heard) << click.at.x << ", " << click.at.y;
        EXPECT_EQ(click.selected, list->GetSelectedRowIndex()) << click.at.x << ", " << click.at.y;
    }
    EXPECT_EQ(1, Eval<int>("scriptedUps"));
    ExpectConsistent(*list);
    RunLua("list = nil row = nil collectgarbage()");
}
