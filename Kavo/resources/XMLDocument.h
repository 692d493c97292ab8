#pragma once

#include <boost/lexical_cast.hpp>
#include <boost/shared_ptr.hpp>
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Kavo
{

class MemoryStream;

// A small XML tree for the files that are not models (localization tables, the profile list,
// console history, font descriptions, the web index). pugixml reads; the text writer is our own.
class XMLDocument
{
public:
    class XMLAttribute;
    class XMLElement;
    using XMLAttributePtr = boost::shared_ptr<XMLAttribute>;
    using XMLElementPtr = boost::shared_ptr<XMLElement>;

    // Layout of the text writer.
    enum Format
    {
        OneLine = 0,
        Indented = 1,
        IndentedAttributes = 2, // as Indented, one attribute per line when there are several
    };

    class XMLAttribute
    {
    public:
        XMLAttribute(const std::string& name, const std::string& value);
        std::string GetString() const;

        std::string name;
        std::string value;
    };

    class XMLElement
    {
    public:
        explicit XMLElement(const std::string& name);

        const std::string& GetName() const { return name; }
        void SetName(const std::string& newName) { name = newName; }
        const std::string& GetValue() const { return value; }
        void SetValue(const std::string& newValue) { value = newValue; }

        void AddElement(const XMLElementPtr& element);
        void AddElement(const std::string& elementName, const std::string& elementValue);
        void AddAttribute(const XMLAttributePtr& attribute);
        void AddAttribute(const std::string& attributeName, const std::string& attributeValue);
        void AddAttribute(const std::string& attributeName, const char* attributeValue);
        void AddAttribute(const std::string& attributeName, int attributeValue);

        std::vector<XMLAttributePtr>& GetAttributes() { return attributes; }
        const std::vector<XMLAttributePtr>& GetAttributes() const { return attributes; }
        std::vector<XMLElementPtr>& GetElements() { return elements; }
        const std::vector<XMLElementPtr>& GetElements() const { return elements; }

        XMLAttributePtr GetAttribute(const std::string& attributeName) const;
        bool HasAttribute(const std::string& attributeName) const;
        std::string GetType() const;

        // The first attribute of that name converted to T; T() and an error row when it is
        // missing or does not convert.
        template <typename T> T GetAttributeValue(const std::string& attributeName) const
        {
            XMLAttributePtr attribute = GetAttribute(attributeName);
            if (attribute)
            {
                T result;
                if (boost::conversion::try_lexical_convert(attribute->value, result))
                    return result;
            }
            ReportBadAttribute(attributeName, attribute ? attribute->value : std::string());
            return T();
        }

        std::string GetString(int format, const std::string& indent) const;

    private:
        void ReportBadAttribute(const std::string& attributeName, const std::string& text) const;
        void AppendAttributes(std::string& text, int format, const std::string& indent) const;
        void AppendContent(std::string& text, int format, const std::string& indent) const;

        std::string name;
        std::string value;
        std::vector<XMLAttributePtr> attributes;
        std::vector<XMLElementPtr> elements;
    };

    explicit XMLDocument(const std::string& rootName = std::string());
    XMLDocument(const XMLDocument&) = delete;
    XMLDocument& operator=(const XMLDocument&) = delete;
    virtual ~XMLDocument();

    // On success the root is replaced by the parsed tree; on failure the document is unchanged.
    pugi::xml_parse_result Load(const std::wstring& path);
    pugi::xml_parse_result LoadFromStream(const MemoryStream& stream);
    // Writes format 1 with Windows line ends into the file, creating its folders. The file is
    // replaced whole through the safe saver (a temporary file renamed over it), so a save cut
    // short leaves the previous file as it was. False, with an error row, when nothing was written.
    bool Save(const std::wstring& path) const;
    // The text in the given format, line feeds as they are; null when the text is empty.
    std::unique_ptr<MemoryStream> SaveToStream(int format) const;

    XMLElementPtr GetRootElement() const { return root; }

    // Elements nested deeper than this are taken for damage: every reader of the engine walks
    // its trees recursively, so a document a few hundred thousand levels deep would overflow
    // the stack. No file the engine writes comes near it.
    static constexpr unsigned MaxDepth = 1000;
    // False, with an error row naming `what`, when elements nest deeper than MaxDepth.
    static bool CheckDepth(const pugi::xml_node& node, const std::string& what);

private:
    pugi::xml_parse_result Parse(const void* data, std::size_t size);

    XMLElementPtr root;
};

} // namespace Kavo
