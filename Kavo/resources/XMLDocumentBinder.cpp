/*
 * Registers the XML document, element and attribute classes with Lua through luabind. Small free
 * functions stand in front of the element's overloaded members and turn its lists into Lua tables.
 * Elements and attributes are held by the same shared pointers as in the C++ tree, so a script and
 * the engine work on the same items. The document class offers scripts its constructors and its
 * root, and the rest of the work is done on elements.
 */
#include "Kavo/application/LuaBinding.h"
#include "Kavo/resources/XMLDocument.h"

namespace Kavo
{

namespace
{

using Element = XMLDocument::XMLElement;
using Attribute = XMLDocument::XMLAttribute;

// Each wrapper has a single signature, so its address can be passed to def as it is; the address
// of the overloaded member would be ambiguous without a cast.
void AddElement(Element& element, const XMLDocument::XMLElementPtr& child) { element.AddElement(child); }
void AddNamedElement(Element& element, const std::string& name, const std::string& value) { element.AddElement(name, value); }
void AddAttribute(Element& element, const XMLDocument::XMLAttributePtr& attribute) { element.AddAttribute(attribute); }
void AddTextAttribute(Element& element, const std::string& name, const std::string& value) { element.AddAttribute(name, value); }
void AddIntAttribute(Element& element, const std::string& name, int value) { element.AddAttribute(name, value); }

// Scripts get the lists as new tables (1..n) of the shared items.
template <typename T> luabind::object ToTable(lua_State* L, const std::vector<T>& items)
{
    // Adding to or removing from the table leaves the element's own list alone, while changing an
    // item in it changes the tree. An element without items gives an empty table, not nil.
    luabind::object table = luabind::newtable(L);
    int index = 1;
    for (const T& item : items)
        table[index++] = item;
    return table;
}

// luabind fills in the lua_State parameter itself, so a script calls GetAttributes without
// arguments.
luabind::object GetAttributes(const Element& element, lua_State* L) { return ToTable(L, element.GetAttributes()); }
luabind::object GetElements(const Element& element, lua_State* L) { return ToTable(L, element.GetElements()); }
void SetName(Element& element, const std::string& name) { element.SetName(name); }
void SetValue(Element& element, const std::string& value) { element.SetValue(value); }
std::string GetName(const Element& element) { return element.GetName(); }
std::string GetValue(const Element& element) { return element.GetValue(); }

} // namespace

void BindXMLDocument()
{
    // Static, so the flag handed to BeginBinder lasts from one call to the next. A null state ends
    // the call before anything is registered.
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    // The registration is one expression built from luabind's overloaded operators, so classes are
    // separated by commas. Equal names such as the three AddAttribute entries become overloads,
    // chosen by the script's arguments.
    module(L)[
        class_<XMLDocument>("XMLDocument")
            .def(constructor<>())
            .def(constructor<const std::string&>())
            .def("GetRootElement", &XMLDocument::GetRootElement),
        class_<Element, XMLDocument::XMLElementPtr>("XMLElement")
            .def(constructor<const std::string&>())
            .def("AddElement", &AddElement)
            .def("AddElement", &AddNamedElement)
            .def("AddAttribute", &AddAttribute)
            .def("AddAttribute", &AddTextAttribute)
            .def("AddAttribute", &AddIntAttribute)
            .def("GetAttributes", &GetAttributes)
            .def("GetElements", &GetElements)
            .def("SetName", &SetName)
            .def("SetValue", &SetValue)
            .def("GetName", &GetName)
            .def("GetValue", &GetValue)
            .def("GetString", &Element::GetString)
            .def("GetType", &Element::GetType),
        class_<Attribute, XMLDocument::XMLAttributePtr>("XMLAttribute")
            .def(constructor<const std::string&, const std::string&>())
            .def_readwrite("name", &Attribute::name)
            .def_readwrite("value", &Attribute::value)
            .def("GetString", &Attribute::GetString)
    ];
}

} // namespace Kavo
