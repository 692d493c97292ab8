/*
 * Pins down how a DataStorage record turns typed values into text and back, how its keyed lists
 * behave, what its XML form keeps, and how nested records learn their owner's path. Typed setters
 * store text, Get returns that text as it stands, and typed getters parse it again, so each
 * direction can be tested apart from the other. Reads that fail are counted through a LogCapture,
 * which has to exist before the reads it watches. The XML tests send records through ToXML and
 * FromXML and compare the results. The owner tests put a path provider on a root record and then
 * ask its descendants.
 */
#include "Kavo/resources/DataStorage.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <sstream>
#include <string>

using Kavo::DataStorage;

namespace
{

// The element name Model is chosen here, because WriteXML fills a node that the caller supplies.
// Fixed tabs and no XML declaration make the text stable enough to compare character by character.
std::string ToXML(const DataStorage& storage)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Model");
    storage.WriteXML(root);
    std::ostringstream text;
    document.save(text, "\t", pugi::format_indent | pugi::format_no_declaration);
    return text.str();
}

// A parse failure marks the test as failed and prints the text, but does not stop it: ASSERT
// cannot be used in a function that returns a value. The document dies on return, so the record
// has to be built from the node before that.
DataStorage FromXML(const std::string& text)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(text.c_str())) << text;
    return DataStorage(document.first_child());
}

// The record of the XML example: strings, a child, a string array and a data array.
DataStorage MakeExample()
{
    DataStorage storage;
    // Width is set before Title on purpose: the expected XML has Title first, which shows that
    // keys are sorted and insertion order is lost.
    storage.Set("Width", 1);
    storage.Set("Title", "x");
    DataStorage item;
    item.Set("Size", 2);
    storage.Set("Item", item);
    storage.SetArray("Tags", {"p", "q"});
    // One empty record is still one element, so this array survives the XML round trip; an array
    // with no elements does not.
    storage.SetDataArray("Parts", {DataStorage()});
    return storage;
}

} // namespace

// Floats keep six significant digits and an exponent of at least three digits, so 1234567 is
// stored as 1.23457e+006. Colours are padded to eight hex digits, so 0x80FF00 becomes 0x0080FF00.
TEST(DataStorageText, TypedValuesUseTheFileTextForms)
{
    DataStorage storage;
    storage.Set("half", 0.5f);
    storage.Set("hundred", 100.0f);
    storage.Set("big", 1234567.0f);
    storage.Set("tiny", 1e-7f);
    storage.Set("negative", -12);
    storage.Set("on", true);
    storage.Set("off", false);
    storage.SetColor("color", 0x80FF00u);
    // 4000000000 is above the largest signed 32-bit value, 2147483647, so passing it through an
    // int would store a negative number.
    storage.SetUnsigned("count", 4000000000u);
    const std::pair<const char*, const char*> expected[] = {
        {"half", "0.5"}, {"hundred", "100"}, {"big", "1.23457e+006"}, {"tiny", "1e-007"},
        {"negative", "-12"}, {"on", "true"}, {"off", "false"}, {"color", "0x0080FF00"}, {"count", "4000000000"},
    };
    for (const auto& entry : expected)
        EXPECT_EQ(storage.Get(entry.first), entry.second) << entry.first;
}

TEST(DataStorageText, ReadsTheAcceptedTextForms)
{
    // Created before the reads, so the zero expected at the end covers each of them, the missing
    // colour key included.
    KavoTest::LogCapture log;
    DataStorage storage;
    const std::pair<const char*, const char*> texts[] = {
        {"int", "-42"}, {"plus", "+7"}, {"float", "1.5e-07"}, {"float3", "2e+006"}, {"degrees", "180d"},
        {"true", "true"}, {"one", "1"}, {"zero", "0"}, {"hexShort", "0xFF"}, {"hexLong", "0x80FF0000"},
        {"hexLower", "0xff00ff00"}, {"decimalColor", "255"}, {"minusOne", "-1"}, {"nine", "0x123456789"},
    };
    for (const auto& entry : texts)
        storage.Set(entry.first, entry.second);

    EXPECT_EQ(storage.GetInt("int"), -42);
    EXPECT_EQ(storage.GetInt("plus"), 7);
    EXPECT_EQ(storage.GetFloat("float"), 1.5e-7f);
    EXPECT_EQ(storage.GetFloat("float3"), 2e6f);
    // 180 degrees are read as pi radians. The comparison allows for rounding, since the conversion
    // multiplies by an inexact factor.
    EXPECT_FLOAT_EQ(storage.GetFloat("degrees"), 3.1415927f);
    EXPECT_TRUE(storage.GetBool("true"));
    EXPECT_TRUE(storage.GetBool("one"));
    // The default is true here, so a false result can come only from the text 0 and not from the
    // fallback.
    EXPECT_FALSE(storage.GetBool("zero", true));
    EXPECT_EQ(storage.GetColor("hexShort"), 255u);
    EXPECT_EQ(storage.GetColor("hexLong"), 0x80FF0000u);
    EXPECT_EQ(storage.GetColor("hexLower"), 0xFF00FF00u);
    EXPECT_EQ(storage.GetColor("decimalColor"), 255u);
    // Nine hex digits do not fit in 32 bits: the low eight are kept and the leading 1 is dropped,
    // without an error.
    EXPECT_EQ(storage.GetColor("nine"), 0x23456789u);
    EXPECT_EQ(storage.GetColor("missing"), 0xFFFFFFFFu);
    // A minus sign is accepted for unsigned values and wraps round: -1 becomes 2^32 - 1.
    EXPECT_EQ(storage.GetUnsigned("minusOne"), 4294967295u);
    EXPECT_EQ(log.ErrorCount(), 0u);
}

TEST(DataStorageText, TextThatDoesNotConvertIsReportedAndReadsTheDefault)
{
    // Holds the text and what each typed getter must return for it. The whole text has to convert,
    // so 10px is not read as 10. A float must also fit its range: 1e39 is above the largest float,
    // about 3.4e38, and 1e-50 is below the smallest one above zero. A field equal to the default
    // means that the read failed.
    struct Case
    {
        const char* text;
        int intRead;
        float floatRead;
        bool boolRead;
        std::uint32_t colorRead;
    } cases[] = {
        // Defaults below: int 5, float 2.5, bool true, colour 7.
        {"10px", 5, 2.5f, true, 7},
        {"True", 5, 2.5f, true, 7},
        {"", 5, 2.5f, true, 7},
        {"0xGG", 5, 2.5f, true, 7},
        {"1.5", 5, 1.5f, true, 7},
        {"1e39", 5, 2.5f, true, 7},
        {"-1e39", 5, 2.5f, true, 7},
        {"1e-50", 5, 2.5f, true, 7},
        {"inf", 5, 2.5f, true, 7},
        {"nan", 5, 2.5f, true, 7},
        {"0x1p3", 5, 2.5f, true, 7},
    };
    for (const Case& c : cases)
    {
        // A new capture for each text keeps the error counts of the cases apart.
        KavoTest::LogCapture log;
        DataStorage storage;
        storage.Set("k", c.text);
        EXPECT_EQ(storage.GetInt("k", 5), c.intRead) << c.text;
        EXPECT_EQ(storage.GetFloat("k", 2.5f), c.floatRead) << c.text;
        EXPECT_EQ(storage.GetBool("k", true), c.boolRead) << c.text;
        EXPECT_EQ(storage.GetColor("k", 7), c.colorRead) << c.text;
        // At least three and not four, because 1.5 is a good float and fails only as int, bool and
        // colour.
        EXPECT_GE(log.ErrorCount(), 3u) << c.text;
        EXPECT_TRUE(log.Contains("\"k\" = \"" + std::string(c.text) + "\"")) << c.text;
    }
}

TEST(DataStorageText, RequiredReadOfAMissingKeyIsReportedAndReadsEmpty)
{
    // A getter called without a default treats the key as required, so each of the first four
    // reads adds one error and still returns an empty or zero value.
    KavoTest::LogCapture log;
    DataStorage storage;
    EXPECT_EQ(storage.Get("a"), "");
    EXPECT_EQ(storage.GetInt("b"), 0);
    EXPECT_TRUE(storage.GetArray("c").empty());
    EXPECT_TRUE(storage.GetDataArray("d").empty());
    EXPECT_EQ(log.ErrorCount(), 4u);
    // The cast selects the const overload, which answers a missing key with an empty record and
    // reports nothing; the count below stays at four.
    EXPECT_TRUE(static_cast<const DataStorage&>(storage).GetData("e").IsEmpty());
    EXPECT_EQ(storage.Get("f", "fallback"), "fallback");
    EXPECT_EQ(log.ErrorCount(), 4u);
}

TEST(DataStorageKeys, SetWithTheDefaultRemovesTheKeyFromEveryList)
{
    // X is put into the string, record, string array and record array lists in turn. None of these
    // calls removes the key from another list.
    DataStorage storage;
    storage.Set("X", "text");
    storage.Set("X", DataStorage());
    storage.SetArray("X", {"a"});
    storage.SetDataArray("X", {});
    EXPECT_TRUE(storage.Has("X"));
    // The third argument is the default. A value equal to it is not stored, and the key goes from
    // every list, so no old array or record stays behind under that name.
    storage.Set("X", 3, 3);
    EXPECT_FALSE(storage.Has("X"));
    EXPECT_TRUE(storage.IsEmpty());

    storage.Set("Speed", 2.0f, 1.0f);
    EXPECT_EQ(storage.Get("Speed"), "2");
    // The returned handle remembers the key and its default, so writing the default through it
    // removes the key just as Set does. The next read through a handle then gives the default.
    storage.GetDefaultedValue("Speed", 1.0f).SetFloat(1.0f);
    EXPECT_FALSE(storage.Has("Speed"));
    EXPECT_EQ(storage.GetDefaultedValue("Speed", 1.0f).Get(), 1.0f);
    storage.GetDefaultedValue<std::uint32_t>("Color", 0xFFFFFFFF).SetColor(0xFF00FF00);
    EXPECT_EQ(storage.Get("Color"), "0xFF00FF00");
    EXPECT_EQ(storage.GetDefaultedValue<std::uint32_t>("Color", 0xFFFFFFFF).Get(), 0xFF00FF00u);
}

TEST(DataStorageKeys, OneKeyInTwoListsIsRemovedFromBoth)
{
    // Strings and records have separate key sets, so each getter finds its own X. Remove clears
    // both in one call and returns true if it removed something, which is why the second call
    // returns false.
    DataStorage storage;
    storage.Set("X", "1");
    DataStorage child;
    child.Set("Y", "2");
    storage.Set("X", child);
    EXPECT_EQ(storage.Get("X"), "1");
    EXPECT_EQ(storage.GetData("X").Get("Y"), "2");
    EXPECT_TRUE(storage.Remove("X"));
    EXPECT_FALSE(storage.Has("X"));
    EXPECT_FALSE(storage.Remove("X"));
}

TEST(DataStorageKeys, ListsStaySortedAndEqualityIgnoresInsertOrder)
{
    // The same four keys go in by different orders. Sorted lists make the two records equal
    // without a search, with ab between a and b because a prefix sorts before the longer key.
    DataStorage a, b;
    for (const char* key : {"b", "a", "ab", "c"})
        a.Set(key, key);
    for (const char* key : {"c", "ab", "b", "a"})
        b.Set(key, key);
    EXPECT_EQ(a, b);
    std::vector<std::string> keys;
    for (const auto& entry : a.GetStrings())
        keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "ab", "b", "c"}));
    b.Set("a", "changed");
    EXPECT_NE(a, b);
}

TEST(DataStorageXML, WritesTheDocumentedLayoutAndReadsItBack)
{
    DataStorage storage = MakeExample();
    // Keys are sorted within a list, but the lists follow each other in a fixed order: Tags comes
    // before Parts because string arrays are written before record arrays.
    EXPECT_EQ(ToXML(storage), "<Model Title=\"x\" Width=\"1\">\n"
                              "\t<Data NAME=\"Item\" Size=\"2\" />\n"
                              "\t<Array NAME=\"Tags\">\n"
                              "\t\t<Value>p</Value>\n"
                              "\t\t<Value>q</Value>\n"
                              "\t</Array>\n"
                              "\t<Array NAME=\"Parts\">\n"
                              "\t\t<Data />\n"
                              "\t</Array>\n"
                              "</Model>\n");
    EXPECT_EQ(FromXML(ToXML(storage)), storage);
}

TEST(DataStorageXML, RoundTripLosesOnlyWhatTheFormatCannotHold)
{
    DataStorage storage = MakeExample();
    // Both kinds of array use the Array tag and differ only in their elements, so an empty one
    // cannot say which kind it was. It is dropped on the way through XML.
    storage.SetArray("Empty", {});
    storage.SetDataArray("NoRecords", {});
    DataStorage read = FromXML(ToXML(storage));
    EXPECT_FALSE(read.Has("Empty"));
    EXPECT_FALSE(read.Has("NoRecords"));
    EXPECT_EQ(read, MakeExample());

    // NAME is reserved and does not become a string of the record. A Data child without a NAME is
    // still kept, and of two children with the same NAME the first wins.
    DataStorage fromFile = FromXML("<Root NAME=\"skipped\" A=\"1\"><Data Z=\"3\"/><Other/><Array NAME=\"none\"/>"
                                   "<Data NAME=\"D\" v=\"first\"/><Data NAME=\"D\" v=\"second\"/></Root>");
    EXPECT_FALSE(fromFile.Has("NAME"));
    EXPECT_EQ(fromFile.GetData("").Get("Z"), "3");
    EXPECT_EQ(fromFile.GetData("D").Get("v"), "first");
    EXPECT_FALSE(fromFile.Has("none"));
}

TEST(DataStorageOwner, EveryNestedRecordAnswersWithTheOwnersPath)
{
    DataStorage root;
    root.SetOwnerPathProvider([] { return std::string("Scenes/Menu"); });
    DataStorage grandChild;
    DataStorage child;
    // Inner is stored before child has an owner, and child is copied into root afterwards, so the
    // owner links have to be set again through the whole subtree.
    child.Set("Inner", grandChild);
    child.SetDataArray("List", {DataStorage(), DataStorage()});
    root.Set("A", child);
    // The key 0 sorts before A, so this insert shifts A within the sorted list. Links that
    // depended on a child's position would break here.
    for (const char* key : {"C", "B", "0"})
        root.Set(key, DataStorage()); // inserts move the stored children around
    EXPECT_EQ(root.GetData("A").GetData("Inner").GetOwnerPath(), "Scenes/Menu");
    EXPECT_EQ(root.GetData("A").GetDataArray("List")[1].GetOwnerPath(), "Scenes/Menu");

    // A copy takes the data but not the provider, and its nested records answer to the copy, not
    // to root. A provider set later reaches the children already stored.
    DataStorage copy = root;
    EXPECT_EQ(copy.GetOwnerPath(), "");
    EXPECT_EQ(copy.GetData("A").GetData("Inner").GetOwnerPath(), "");
    copy.SetOwnerPathProvider([] { return std::string("Other/Model"); });
    EXPECT_EQ(copy.GetData("A").GetDataArray("List")[0].GetOwnerPath(), "Other/Model");

    DataStorage target;
    target.SetOwnerPathProvider([] { return std::string("Target"); });
    // Move assignment takes over the children but keeps the target's own provider, so the moved
    // records now answer Target. The source is left without a path.
    target = std::move(copy);
    EXPECT_EQ(target.GetData("A").GetData("Inner").GetOwnerPath(), "Target");
    EXPECT_EQ(copy.GetOwnerPath(), "");
}

TEST(DataStorageOwner, ASharedChildStaysPutAndIsDetachedWhenItsOwnerLetsItGo)
{
    auto root = std::make_unique<DataStorage>();
    root->SetOwnerPathProvider([] { return std::string("Scenes/Menu"); });
    // Asking for a shared child that does not exist creates it. The pointer shares ownership with
    // root.
    const DataStorage::ChildPtr kept = root->GetSharedData("A");
    const DataStorage* address = &root->GetData("A");
    // Enough inserts to make the list grow several times; the child must keep its address, because
    // callers may hold it.
    for (int i = 0; i < 64; ++i)
        root->Set("K" + std::to_string(i), DataStorage());
    EXPECT_EQ(&root->GetData("A"), address);
    EXPECT_EQ(kept->GetOwnerPath(), "Scenes/Menu");

    DataStorage replacement;
    replacement.Set("x", 1);
    // Set copies the new contents into the existing child instead of putting another object in its
    // place, so the pointer held in kept sees x.
    root->Set("A", replacement);
    EXPECT_EQ(kept->GetInt("x"), 1) << "a child that is set again keeps its identity";

    const DataStorage copy = *root;
    EXPECT_NE(&copy.GetData("A"), address) << "copies are deep";
    EXPECT_EQ(copy, *root);

    const DataStorage::ChildPtr removed = root->GetSharedData("R");
    root->Remove("R");
    EXPECT_EQ(removed->GetOwnerPath(), "");
    // Destroying the root must cut the link of a child that outlives it, or the path query below
    // would reach a dead owner. The child's data stays.
    root.reset();
    EXPECT_EQ(kept->GetOwnerPath(), "");
    EXPECT_EQ(kept->GetInt("x"), 1);
}

TEST(DataStorageOwner, ResolvePathFollowsTheOwnerAndNeverLeavesTheRoot)
{
    struct Case
    {
        const char* owner;
        const char* path;
        const char* resolved;
    } cases[] = {
        {"Scenes/Menu", "./Button", "Scenes/Button"},
        {"Scenes/Menu", "*/Item", "Scenes/Menu/Item"},
        {"Scenes/Menu", "Other/X", "Other/X"},
        {"Menu", "./X", "X"},
        {"Menu", "*/X", "Menu/X"},
        {"Scenes\\Menu", "./X", "Scenes/X"},
        {"", "A/B/../X", "A/X"},
        {"", "A/B/E/../../X", "A/X"},
        {"", "../X", "X"},
        {"", "A/../B", "B"},
        {"", "../../A/../../B", "B"},
        {"Scenes/Menu", "./../../X", "X"},
        {"Scenes/Sub/Menu", "./../X", "Scenes/X"},
    };
    for (const Case& c : cases)
    {
        DataStorage storage;
        std::string owner = c.owner;
        storage.SetOwnerPathProvider([owner] { return owner; });
        EXPECT_EQ(storage.ResolvePath(c.path), c.resolved) << c.owner << " + " << c.path;
    }
}

TEST(DataStorageArrays, TypedArraysConvertEachElement)
{
    KavoTest::LogCapture log;
    DataStorage storage;
    storage.SetIntArray("ints", {1, -2});
    storage.SetFloatArray("floats", {0.5f, 2e6f});
    storage.SetBoolArray("bools", {true, false});
    EXPECT_EQ(storage.GetArray("floats"), (DataStorage::StringList{"0.5", "2e+006"}));
    EXPECT_EQ(storage.GetIntArray("ints"), (std::vector<int>{1, -2}));
    EXPECT_EQ(storage.GetFloatArray("floats"), (std::vector<float>{0.5f, 2e6f}));
    EXPECT_EQ(storage.GetBoolArray("bools"), (std::vector<bool>{true, false}));
    storage.SetArray("mixed", {"3", "x"});
    // An element that does not convert reads as 0 and keeps its place, so the indices still match
    // the text array. It costs one error.
    EXPECT_EQ(storage.GetIntArray("mixed"), (std::vector<int>{3, 0}));
    EXPECT_EQ(log.ErrorCount(), 1u);
}
