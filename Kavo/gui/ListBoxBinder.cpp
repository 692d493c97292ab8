/*
 * Exposes GUI::ListBox to Lua scripts through luabind. BindListBox registers the class, and each
 * script method goes through a small free function whose first parameter is the list the method is
 * called on. These functions give the script side plain int and unsigned signatures and convert
 * where the C++ interface takes another type.
 */
#include "Kavo/application/LuaBinding.h"
#include "Kavo/gui/ListBox.h"
#include "Kavo/object/LuaHandle.h"

#include <luabind/luabind.hpp>

namespace Kavo
{

namespace
{

using GUI::ListBox;

// The scope of the ControlType values in Lua.
struct ListBoxControlType
{
};

ListBox::TextBoxPtr Append(ListBox& list, const std::wstring& text) { return list.AppendRow(text); }
void Insert(ListBox& list, const std::wstring& text, int index) { list.Insert(text, index); }
void Remove(ListBox& list, int index) { list.Remove(index); }
void Clear(ListBox& list) { list.Clear(); }
void SelectRow(ListBox& list, int index) { list.SelectRow(index); }
int GetSelectedRowIndex(const ListBox& list) { return list.GetSelectedRowIndex(); }
ListBox::TextBoxPtr GetSelectedRow(const ListBox& list) { return list.GetSelectedRow(); }
// A negative count becomes 0 before the cast. With a 32-bit unsigned, casting -1 directly would
// ask for 4294967295 rows.
void SetNRows(ListBox& list, int count) { list.SetNRows(count > 0 ? unsigned(count) : 0u); }
unsigned GetNRows(const ListBox& list) { return list.GetNRows(); }
// Luabind hands enum constants to Lua as plain numbers, so the parameter is an int and is cast
// back here.
void SetControlType(ListBox& list, int type) { list.SetControlType(ListBox::ControlType(type)); }
void SetAutoResizeBackToListSize(ListBox& list) { list.SetAutoResizeBackToListSize(); }

} // namespace

// "ListBox" and "ControlType" in Kavo.GUI. Lists of rows are object lists ("vector_PObject").
void BindListBox()
{
    static bool done = false;
    // Control is the base class named below, and luabind needs a base registered before a class
    // derived from it. A null state means that this call registers nothing.
    lua_State* L = BeginBinder(done, {"Control", "TextBox"});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[namespace_("GUI")[
        class_<ListBox, GUI::Control, boost::shared_ptr<ListBox>>("ListBox")
            .def("Append", &Append)
            .def("Insert", &Insert)
            .def("Remove", &Remove)
            .def("Clear", &Clear)
            .def("SelectRow", &SelectRow)
            .def("GetSelectedRowIndex", &GetSelectedRowIndex)
            .def("GetSelectedRow", &GetSelectedRow)
            .def("SetNRows", &SetNRows)
            .def("GetNRows", &GetNRows)
            .def("SetControlType", &SetControlType)
            .def("SetAutoResizeBackToListSize", &SetAutoResizeBackToListSize),
        class_<ListBoxControlType>("ControlType")
            .enum_("constants")[
                value("CursorAndKeyboard", ListBox::CursorAndKeyboard),
                value("Cursor", ListBox::Cursor),
                value("Keyboard", ListBox::Keyboard)
            ]
    ]]];
}

} // namespace Kavo
