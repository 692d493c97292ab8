/*
 * Reads XML text into a tree of elements and attributes and writes such a tree back as text.
 * Loading from a file or a stream ends in one parse step: pugixml reads the bytes, the nesting
 * depth is checked, and after that a recursive conversion copies the nodes into a new root.
 * Writing starts at the root and goes down recursively, each element adding its attributes and
 * then its content. Saving to a file adds carriage returns to that text; saving to a stream does
 * not.
 */
#include "Kavo/resources/XMLDocument.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/resources/FileSaver.h"
#include "Kavo/resources/MemoryStream.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>

namespace Kavo
{

namespace
{

// Names, values and texts are written as entity references where XML needs them, so any text
// (a player's name, a typed console line) reads back unchanged.
std::string Escape(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
    {
        // Each source character is looked at once, so the ampersand of an entity just written is
        // not escaped again.
        switch (c)
        {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        default: result.push_back(c);
        }
    }
    return result;
}

bool StartsWithPlainText(const pugi::xml_node& node)
{
    // With pugixml's default options white space alone between tags makes no node, so the line
    // breaks of an indented file do not count as text. A node without children yields a null node
    // here, whose type differs too.
    return node.first_child().type() == pugi::node_pcdata;
}

XMLDocument::XMLElementPtr ConvertNode(const pugi::xml_node& node)
{
    auto element = boost::make_shared<XMLDocument::XMLElement>(node.name());
    // An element that begins with text takes that first run as its value, and its children are not
    // converted. Other nodes use their own value, which for an element is empty and for a text or
    // CDATA node is its content.
    element->SetValue(StartsWithPlainText(node) ? node.first_child().value() : node.value());
    for (const pugi::xml_attribute& attribute : node.attributes())
        element->AddAttribute(attribute.name(), attribute.value());
    // The recursion goes as deep as the document does, which is why Parse calls CheckDepth before
    // this function.
    if (!StartsWithPlainText(node))
        for (const pugi::xml_node& child : node.children())
            element->AddElement(ConvertNode(child));
    return element;
}

// The file format carries Windows line ends.
std::string WithCarriageReturns(const std::string& text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (char c : text)
    {
        if (c == '\n')
            result.push_back('\r');
        result.push_back(c);
    }
    return result;
}

} // namespace

XMLDocument::XMLAttribute::XMLAttribute(const std::string& name, const std::string& value)
    : name(name), value(value)
{
}

std::string XMLDocument::XMLAttribute::GetString() const
{
    return Escape(name) + "=\"" + Escape(value) + "\"";
}

XMLDocument::XMLElement::XMLElement(const std::string& name) : name(name) {}

// The pointer is shared, not cloned, so later changes by the caller show in this tree. It must not
// be null, and an element must not end up below itself, or GetString would recurse without end.
void XMLDocument::XMLElement::AddElement(const XMLElementPtr& element) { elements.push_back(element); }

void XMLDocument::XMLElement::AddElement(const std::string& elementName, const std::string& elementValue)
{
    auto element = boost::make_shared<XMLElement>(elementName);
    element->SetValue(elementValue);
    elements.push_back(element);
}

void XMLDocument::XMLElement::AddAttribute(const XMLAttributePtr& attribute) { attributes.push_back(attribute); }

void XMLDocument::XMLElement::AddAttribute(const std::string& attributeName, const std::string& attributeValue)
{
    attributes.push_back(boost::make_shared<XMLAttribute>(attributeName, attributeValue));
}

void XMLDocument::XMLElement::AddAttribute(const std::string& attributeName, const char* attributeValue)
{
    // A null pointer becomes an empty value, since a std::string must not be built from null.
    AddAttribute(attributeName, std::string(attributeValue ? attributeValue : ""));
}

void XMLDocument::XMLElement::AddAttribute(const std::string& attributeName, int attributeValue)
{
    AddAttribute(attributeName, std::to_string(attributeValue));
}

XMLDocument::XMLAttributePtr XMLDocument::XMLElement::GetAttribute(const std::string& attributeName) const
{
    // Attributes keep their order of insertion and equal names may both be present; the earliest
    // one wins.
    for (const XMLAttributePtr& attribute : attributes)
        if (attribute->name == attributeName)
            return attribute;
    return XMLAttributePtr();
}

bool XMLDocument::XMLElement::HasAttribute(const std::string& attributeName) const
{
    return static_cast<bool>(GetAttribute(attributeName));
}

std::string XMLDocument::XMLElement::GetType() const
{
    XMLAttributePtr type = GetAttribute("TYPE");
    return type ? type->value : std::string();
}

// The GetAttributeValue template calls this for both failures. A missing attribute comes with
// empty text, so the row ends in a pair of empty quotes.
void XMLDocument::XMLElement::ReportBadAttribute(const std::string& attributeName, const std::string& text) const
{
    GetLog()->WriteError("XML element \"" + name + "\": attribute \"" + attributeName +
                         "\" is missing or not a number: \"" + text + "\"");
}

std::string XMLDocument::XMLElement::GetString(int format, const std::string& indent) const
{
    // Any number outside the Format values, say 7, is treated as OneLine.
    if (format != Indented && format != IndentedAttributes)
        format = OneLine;
    // The reader makes a text run that follows a child element into an element without a name;
    // a tag without a name would make the text unreadable, so the run is written as text.
    if (name.empty())
        return (format == OneLine ? std::string() : indent) + Escape(value);
    std::string text = indent + "<" + Escape(name);
    AppendAttributes(text, format, indent);
    if (elements.empty() && value.empty())
        return text + "/>";
    text += ">";
    AppendContent(text, format, indent);
    return text + "</" + Escape(name) + ">";
}

void XMLDocument::XMLElement::AppendAttributes(std::string& text, int format, const std::string& indent) const
{
    // A single attribute stays on the line of its tag even in the IndentedAttributes layout.
    bool onOwnLines = format == IndentedAttributes && attributes.size() > 1;
    for (const XMLAttributePtr& attribute : attributes)
    {
        text += onOwnLines ? "\n\t" + indent : " ";
        text += attribute->GetString();
    }
}

void XMLDocument::XMLElement::AppendContent(std::string& text, int format, const std::string& indent) const
{
    // Layout line breaks are added only when there is no value, because next to a value they would
    // become part of the text.
    if (value.empty() && format != OneLine)
    {
        text += "\n";
        if (format == IndentedAttributes && attributes.size() > 1)
            text += "\n";
    }
    for (const XMLElementPtr& element : elements)
    {
        if (format == OneLine)
            text += element->GetString(OneLine, std::string());
        else
            text += element->GetString(format, indent + "\t") + "\n";
    }
    // Children come first, then the value. Without a value, the indent puts the closing tag under
    // its opening tag: an indented A holding an empty B gives A's opening tag, B after one tab,
    // and A's closing tag at the margin.
    text += value.empty() ? indent : Escape(value);
}

// There is a root from the start, so GetRootElement gives an element before anything is loaded.
XMLDocument::XMLDocument(const std::string& rootName) : root(boost::make_shared<XMLElement>(rootName)) {}

XMLDocument::~XMLDocument() = default;

pugi::xml_parse_result XMLDocument::Load(const std::wstring& path)
{
    std::ifstream file(WideToUtf8(path), std::ios::binary);
    if (!file)
    {
        pugi::xml_parse_result result;
        result.status = pugi::status_file_not_found;
        return result;
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
    {
        pugi::xml_parse_result result;
        result.status = pugi::status_io_error;
        return result;
    }
    return Parse(bytes.data(), bytes.size());
}

pugi::xml_parse_result XMLDocument::LoadFromStream(const MemoryStream& stream)
{
    return Parse(stream.GetData(), stream.GetSize());
}

pugi::xml_parse_result XMLDocument::Parse(const void* data, std::size_t size)
{
    // This pugixml document dies with the call; ConvertNode copies names and values into strings,
    // so the new tree does not depend on it.
    pugi::xml_document document;
    pugi::xml_parse_result result = document.load_buffer(data, size);
    // A file without any element (an empty file) is an empty document, not a damaged one.
    if (result.status == pugi::status_no_document_element)
        result.status = pugi::status_ok;
    if (result && !CheckDepth(document, "An XML document"))
    {
        // The depth failure is passed on as a pugixml status, so callers have one result to test.
        // CheckDepth knows no byte position, hence offset 0.
        result.status = pugi::status_internal_error;
        result.offset = 0;
    }
    // Declarations and comments are dropped by the default options, so the first child is the root
    // element. An empty document gives a null node, which converts into a root without name or
    // content.
    if (result)
        root = ConvertNode(document.first_child());
    return result;
}

// Walks the tree in document order without recursion, one level down at each first child.
bool XMLDocument::CheckDepth(const pugi::xml_node& node, const std::string& what)
{
    unsigned depth = 0;
    pugi::xml_node at = node.first_child();
    while (at)
    {
        // The children of the starting node are at depth 0, so 1000 nested elements pass and the
        // 1001st is refused.
        if (at.type() == pugi::node_element && depth >= MaxDepth)
        {
            GetLog()->WriteError(what + " nests elements deeper than " + std::to_string(MaxDepth) +
                                 " levels and is not read");
            return false;
        }
        if (at.first_child())
        {
            at = at.first_child();
            ++depth;
            continue;
        }
        // Climbs until a node with a next sibling is found. For A holding B and D, with C inside
        // B, the walk goes from C at depth 2 up to B at depth 1 and on to D.
        while (at && !at.next_sibling() && at != node)
        {
            at = at.parent();
            --depth;
        }
        // Arriving back at the starting node ends the walk before its own siblings are entered.
        // The last decrement wraps depth below zero, but depth is not read again.
        if (!at || at == node)
            break;
        at = at.next_sibling();
    }
    return true;
}

bool XMLDocument::Save(const std::wstring& path) const
{
    const boost::filesystem::path file(WideToUtf8(path));
    const std::string text = WithCarriageReturns(root->GetString(Indented, std::string()));
    // Measured after the carriage returns are added, as they count towards the 32-bit size that
    // the stream takes.
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
    {
        GetLog()->WriteError("Cannot write the XML file " + file.string() + ": " + std::to_string(text.size()) +
                             " bytes are too many");
        return false;
    }
    const MemoryStream data(text.data(), static_cast<std::uint32_t>(text.size()));
    if (FileSaver::Save(file, data))
        return true;
    GetLog()->WriteError("Cannot write the XML file " + file.string());
    return false;
}

std::unique_ptr<MemoryStream> XMLDocument::SaveToStream(int format) const
{
    std::string text = root->GetString(format, std::string());
    // A root without a name writes just its value, so a document built with the default
    // constructor gives null here.
    if (text.empty())
        return nullptr;
    return std::make_unique<MemoryStream>(text.data(), static_cast<std::uint32_t>(text.size()));
}

} // namespace Kavo
