/*
 * Follows an XML tree out to text and back. Trees are built in code or loaded, written in format
 * 0, 1 or 2 and compared as exact strings, and the text travels through files in a temporary
 * folder or through memory streams. A load that succeeds replaces the whole tree; one that fails
 * leaves the old tree in place.
 */
#include "Kavo/resources/XMLDocument.h"

#include "Kavo/application/StringHelpers.h"
#include "Kavo/resources/MemoryStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using Kavo::XMLDocument;
using Element = XMLDocument::XMLElement;

namespace
{

// A file name in a fresh temporary folder, as the document's wide path.
std::wstring File(const KavoTest::TempFolder& folder, const std::string& name)
{
    return Kavo::Utf8ToWide((folder.Path() / name).string());
}

std::string ReadBytes(const std::wstring& path)
{
    // Binary mode keeps carriage returns as stored, which the check of line ends needs. A file
    // that cannot be opened reads as an empty string.
    std::ifstream file(Kavo::WideToUtf8(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    // Replaces an existing file but creates no folders. The stream closes on return, so the file
    // is complete before the caller loads it.
    std::ofstream file(Kavo::WideToUtf8(path), std::ios::binary);
    file << bytes;
}

// a x="1" [y="2"] with one empty child b.
XMLDocument::XMLElementPtr MakeSample(bool secondAttribute)
{
    auto a = boost::make_shared<Element>("a");
    a->AddAttribute("x", 1);
    if (secondAttribute)
        a->AddAttribute("y", "2");
    a->AddElement(boost::make_shared<Element>("b"));
    return a;
}

} // namespace

// Format 0 writes one line. Format 1 gives each child a line of its own, one tab in. Format 2 also
// gives each attribute a line and puts a blank line before the children, but not for a single
// attribute: with x alone the text equals that of format 1.
TEST(XMLDocumentWriter, ProducesTheTextOfEachFormat)
{
    struct Case
    {
        XMLDocument::XMLElementPtr element;
        int format;
        const char* text;
    } cases[] = {
        {boost::make_shared<Element>("x"), 0, "<x/>"},
        {boost::make_shared<Element>("x"), 2, "<x/>"},
        {MakeSample(false), 0, "<a x=\"1\"><b/></a>"},
        {MakeSample(false), 1, "<a x=\"1\">\n\t<b/>\n</a>"},
        {MakeSample(false), 2, "<a x=\"1\">\n\t<b/>\n</a>"},
        {MakeSample(true), 0, "<a x=\"1\" y=\"2\"><b/></a>"},
        {MakeSample(true), 2, "<a\n\tx=\"1\"\n\ty=\"2\">\n\n\t<b/>\n</a>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.element->GetString(c.format, ""), c.text) << c.format;

    auto valued = boost::make_shared<Element>("a");
    valued->SetValue("hi");
    EXPECT_EQ(valued->GetString(1, ""), "<a>hi</a>");
}

TEST(XMLDocumentWriter, IndentGrowsOneTabPerLevel)
{
    auto outer = boost::make_shared<Element>("o");
    auto middle = MakeSample(true);
    outer->AddElement(middle);
    EXPECT_EQ(outer->GetString(1, ""), "<o>\n\t<a x=\"1\" y=\"2\">\n\t\t<b/>\n\t</a>\n</o>");
    // The attributes of the inner element stand two tabs in, one deeper than their tag and level
    // with its child.
    EXPECT_EQ(outer->GetString(2, ""), "<o>\n\t<a\n\t\tx=\"1\"\n\t\ty=\"2\">\n\n\t\t<b/>\n\t</a>\n</o>");
}

// A value takes away the line break after the opening tag, while the child keeps its own tab and
// line end; the value then stands directly before the closing tag.
TEST(XMLDocumentWriter, ChildrenComeBeforeTheValue)
{
    auto a = MakeSample(false);
    a->SetValue("v");
    EXPECT_EQ(a->GetString(1, ""), "<a x=\"1\">\t<b/>\nv</a>");
}

TEST(XMLDocumentWriter, EscapesSpecialCharactersAndTheReaderRestoresThem)
{
    KavoTest::TempFolder folder = KavoTest::TempFolder::Unique();
    const std::string nasty = "Tom & \"Jerry\" <3 > x";
    XMLDocument document("List");
    document.GetRootElement()->AddAttribute("Name", nasty);
    document.GetRootElement()->AddElement("Command", nasty);
    // Quotes are escaped in element text too, although XML requires it only inside attribute
    // values.
    EXPECT_EQ(document.GetRootElement()->GetString(0, ""),
              "<List Name=\"Tom &amp; &quot;Jerry&quot; &lt;3 &gt; x\">"
              "<Command>Tom &amp; &quot;Jerry&quot; &lt;3 &gt; x</Command></List>");

    document.Save(File(folder, "escaped.xml"));
    XMLDocument loaded;
    ASSERT_TRUE(loaded.Load(File(folder, "escaped.xml")));
    EXPECT_EQ(loaded.GetRootElement()->GetAttribute("Name")->value, nasty);
    ASSERT_EQ(loaded.GetRootElement()->GetElements().size(), 1u);
    EXPECT_EQ(loaded.GetRootElement()->GetElements()[0]->GetValue(), nasty);
}

TEST(XMLDocumentFile, SaveWritesWindowsLineEndsInMissingFoldersAndLoadReadsTheSameTree)
{
    KavoTest::TempFolder folder = KavoTest::TempFolder::Unique();
    XMLDocument document("Root");
    auto root = document.GetRootElement();
    root->AddAttribute("Current", 2);
    auto profile = boost::make_shared<Element>("Profile");
    profile->AddAttribute("Path", "0m");
    profile->AddAttribute("Name", "Ann");
    root->AddElement(profile);
    root->AddElement("Line", "text");

    // Neither Dev nor Sub exists yet, so Save has to create both.
    std::wstring path = File(folder, "Dev/Sub/History.xml");
    document.Save(path);
    // The layout is that of format 1, with a carriage return before each line feed and no line
    // break at the end.
    EXPECT_EQ(ReadBytes(path),
              "<Root Current=\"2\">\r\n\t<Profile Path=\"0m\" Name=\"Ann\"/>\r\n\t<Line>text</Line>\r\n</Root>");

    XMLDocument loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.GetRootElement()->GetString(1, ""), root->GetString(1, ""));
    EXPECT_EQ(loaded.GetRootElement()->GetAttributeValue<int>("Current"), 2);
}

// Text that comes first becomes the element's value, and a child after it is dropped: in the
// second case b is gone. Blank runs vanish, the declaration and comments are skipped, and CDATA
// comes back as plain text.
TEST(XMLDocumentFile, ReaderKeepsOnlyTheFirstTextRunAndDropsWhiteSpace)
{
    KavoTest::TempFolder folder = KavoTest::TempFolder::Unique();
    struct Case
    {
        const char* xml;
        const char* tree; // the loaded tree written in format 0
    } cases[] = {
        {"<a> <b/> </a>", "<a><b/></a>"},
        {"<a>t<b/></a>", "<a>t</a>"},
        // A text run after a child element is a child without a name, written as text again.
        {"<a><b/>tail</a>", "<a><b/>tail</a>"},
        {"<a><b/>t&amp;<c/>u</a>", "<a><b/>t&amp;<c/>u</a>"},
        {"<?xml version=\"1.0\"?><!-- c --><a x=\"1\"><![CDATA[c]]></a>", "<a x=\"1\">c</a>"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        WriteBytes(File(folder, "case.xml"), c.xml);
        // The old root must be replaced even by the empty input, which loads successfully and
        // leaves a root that writes nothing.
        XMLDocument document("old");
        ASSERT_TRUE(document.Load(File(folder, "case.xml"))) << c.xml;
        const std::string text = document.GetRootElement()->GetString(0, "");
        EXPECT_EQ(text, c.tree) << c.xml;
        // What is written reads back in every format, and in format 0 as the same text.
        for (int format : {0, 1, 2})
        {
            WriteBytes(File(folder, "again.xml"), document.GetRootElement()->GetString(format, ""));
            XMLDocument again;
            ASSERT_TRUE(again.Load(File(folder, "again.xml"))) << c.xml << " " << format;
            if (format == 0)
                EXPECT_EQ(again.GetRootElement()->GetString(0, ""), text) << c.xml;
        }
    }
}

TEST(XMLDocumentFile, FailedLoadKeepsTheDocument)
{
    KavoTest::TempFolder folder = KavoTest::TempFolder::Unique();
    XMLDocument document("Keep");
    EXPECT_EQ(document.Load(File(folder, "missing.xml")).status, pugi::status_file_not_found);
    // This fails to parse because b is still open when a is closed.
    WriteBytes(File(folder, "broken.xml"), "<a><b></a>");
    EXPECT_FALSE(document.Load(File(folder, "broken.xml")));
    EXPECT_EQ(document.GetRootElement()->GetName(), "Keep");
}

// Names are compared with their case, so Type, TYPE and type are three names, and GetType reads
// TYPE. Adding a name twice keeps both entries: the first answers lookups, and both are written.
TEST(XMLElement, AttributeLookupIsExactAndFindsTheFirst)
{
    Element element("e");
    element.AddAttribute("Type", "lower");
    element.AddAttribute("TYPE", "first");
    element.AddAttribute("TYPE", "second");
    EXPECT_EQ(element.GetType(), "first");
    EXPECT_EQ(element.GetAttribute("TYPE")->value, "first");
    EXPECT_FALSE(element.GetAttribute("type"));
    EXPECT_EQ(Element("f").GetType(), "");
    EXPECT_EQ(element.GetString(0, ""), "<e Type=\"lower\" TYPE=\"first\" TYPE=\"second\"/>");
}

TEST(XMLElement, AttributeValueThatIsNotANumberIsReportedAndReadsZero)
{
    KavoTest::LogCapture log;
    Element element("e");
    element.AddAttribute("Count", "-12");
    element.AddAttribute("Width", "10px");
    EXPECT_EQ(element.GetAttributeValue<int>("Count"), -12);
    // The number must fill the whole value, so this gives 0 and not 10. A missing attribute gives
    // 0 as well; the three reads log two errors in all.
    EXPECT_EQ(element.GetAttributeValue<int>("Width"), 0);
    EXPECT_EQ(element.GetAttributeValue<int>("Missing"), 0);
    EXPECT_EQ(log.ErrorCount(), 2u);
}

TEST(XMLDocumentStream, StreamRoundTripKeepsLineFeeds)
{
    XMLDocument document("List");
    document.GetRootElement()->AddAttribute("Current", 1);
    document.GetRootElement()->AddAttribute("Count", 2);
    document.GetRootElement()->AddElement("Profile", "p");
    std::unique_ptr<Kavo::MemoryStream> stream = document.SaveToStream(2);
    ASSERT_TRUE(stream);
    std::string text(reinterpret_cast<const char*>(stream->GetData()), stream->GetSize());
    // Unlike a saved file, the stream holds bare line feeds.
    EXPECT_EQ(text, "<List\n\tCurrent=\"1\"\n\tCount=\"2\">\n\n\t<Profile>p</Profile>\n</List>");

    XMLDocument loaded;
    ASSERT_TRUE(loaded.LoadFromStream(*stream));
    EXPECT_EQ(loaded.GetRootElement()->GetString(2, ""), text);
    // After the load the stream stands at its start, so it can be read again from there.
    EXPECT_EQ(stream->GetPosition(), 0u);
}

namespace
{

// `levels` elements, each inside the one before.
std::string Nested(std::size_t levels)
{
    std::string text;
    // A level takes seven characters, three for the opening tag and four for the closing one, so
    // the string need not grow while it is filled.
    text.reserve(levels * 7);
    for (std::size_t i = 0; i < levels; ++i)
        text += "<a>";
    for (std::size_t i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

bool LoadText(XMLDocument& document, const std::string& text)
{
    Kavo::MemoryStream stream(text.data(), static_cast<std::uint32_t>(text.size()));
    return static_cast<bool>(document.LoadFromStream(stream));
}

} // namespace

TEST(XMLDocumentStream, NestingBeyondTheLimitIsRefusedAndTheDocumentKept)
{
    // The outermost element counts as the first level: MaxDepth nested elements still load, and
    // one more is refused. A refusal logs one error and keeps the root named Keep.
    struct Case
    {
        std::size_t levels;
        bool loads;
    } cases[] = {{XMLDocument::MaxDepth, true}, {XMLDocument::MaxDepth + 1, false}, {300000, false}};
    for (const Case& c : cases)
    {
        KavoTest::LogCapture log;
        XMLDocument document("Keep");
        EXPECT_EQ(LoadText(document, Nested(c.levels)), c.loads) << c.levels;
        EXPECT_EQ(document.GetRootElement()->GetName(), c.loads ? "a" : "Keep") << c.levels;
        EXPECT_EQ(log.ErrorCount(), c.loads ? 0u : 1u) << c.levels;
    }
    // Wide is not deep: many siblings and text nodes between the levels count nothing.
    std::string wide = "<r>";
    // Each a closes before the next one opens, so the nesting stays at three levels, r, a and b,
    // however many siblings there are.
    for (int i = 0; i < 5000; ++i)
        wide += "<a>t<b/>u</a>";
    XMLDocument document;
    EXPECT_TRUE(LoadText(document, wide + "</r>"));
    EXPECT_EQ(document.GetRootElement()->GetElements().size(), 5000u);
}
