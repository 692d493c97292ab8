/*
 * Exercises the life of a model: loading, lookup through parents, saving, and reporting of bad
 * input. Most tests put XML text into an in-memory recording package, get the model from the
 * manager, change its data and save it. They then judge the outcome by the package's text, its
 * write count and the captured log. The manager hands back the same object for a path it knows, so
 * tests of the written text construct a second Model directly. The last two tests need no services
 * and cover relative paths and copying.
 */
#include "Kavo/resources/Model.h"

#include "Kavo/application/WorkerPool.h"
#include "Kavo/resources/XMLDocument.h"
#include "tests/resources/ModelServicesFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using Kavo::DataStorage;
using Kavo::Model;

namespace
{

class ModelTest : public KavoTest::ModelServicesFixture
{
protected:
    // The text must be in the package before GetModel, because a path that is already registered
    // returns the existing object. The reference stays usable across later loads, which the parent
    // tests rely on.
    Model& Load(const std::string& path, const std::string& xml)
    {
        package->Put(path + ".xml", xml);
        return models.GetModel(path);
    }
};

// Values with every character the XML form has to protect.
const char* const specialValues[] = {
    "Tom & Jerry", "<tag>", "a > b", "say \"hi\"", "it's", "tab\there", "two\nlines", "cr\r\nlf",
    "&amp; stays", "  padded  ", "Zoë ✓ 日本", "]]>", "\x01", " ", "\t\n ", "\r",
};

// Puts the same awkward values through the different places a tree can hold them: root attributes,
// a string array, a child two levels down, and records.
DataStorage MakeSpecialTree()
{
    DataStorage data;
    data.Set("TYPE", "Kavo::Object");
    DataStorage::StringList list;
    DataStorage child;
    int index = 0;
    for (const char* value : specialValues)
    {
        // Keys follow the position in specialValues, so K5 is the value with the tab. The reload
        // test reads K5 by name; a value inserted before it would shift the keys.
        std::string key = "K" + std::to_string(index++);
        data.Set(key, value);
        child.Set(key, value);
        list.push_back(value);
    }
    data.SetArray("List", list);
    DataStorage nested;
    nested.Set("Inner", child);
    data.Set("Components", nested);
    // The empty record sits between two full ones, so dropping it on save or load would change the
    // array and fail the comparison.
    data.SetDataArray("Records", {child, DataStorage(), child});
    return data;
}

} // namespace

TEST_F(ModelTest, ModelFileHasTheDocumentedLayout)
{
    DataStorage data;
    data.Set("TYPE", "Kavo::Object");
    DataStorage components;
    components.Set("Speed", 2);
    data.Set("Components", components);
    // Plain values become attributes, and a subtree becomes a Data element that carries its key in
    // NAME. The number 2 is written as the text "2".
    EXPECT_EQ(Kavo::WriteModelText(data), "<Model TYPE=\"Kavo::Object\">\n"
                                          "\t<Data NAME=\"Components\" Speed=\"2\" />\n"
                                          "</Model>\n");
}

TEST_F(ModelTest, TreeWrittenByTheEngineReloadsEqual)
{
    Model& model = models.GetModel("Scenes/Special");
    // No file exists for this path yet, so loading cannot assign a package, and Save would have
    // nowhere to write.
    model.SetPackage(package);
    model.GetData() = MakeSpecialTree();
    model.Save();
    ASSERT_EQ(package->WriteCount(), 1);

    Model reloaded("Scenes/Special");
    EXPECT_EQ(reloaded.GetData(), MakeSpecialTree()) << package->Text("Scenes/Special.xml");
    // An XML parser turns a raw tab in an attribute into a space, so this holds only if the writer
    // escapes it.
    EXPECT_EQ(reloaded.GetData().GetData("Components").GetData("Inner").Get("K5"), "tab\there");
    EXPECT_EQ(reloaded.GetPackage(), package);
}

TEST_F(ModelTest, SavesOnlyWhenTheDataChanged)
{
    Model& model = Load("Profiles/Default", "<Model Volume=\"1\"/>");
    model.Save();
    EXPECT_EQ(package->WriteCount(), 0);
    model.GetValue("Volume").SetInt(2);
    model.Save();
    EXPECT_EQ(package->WriteCount(), 1);
    model.Save();
    EXPECT_EQ(package->WriteCount(), 1);
    EXPECT_EQ(package->Text("Profiles/Default.xml"), "<Model Volume=\"2\" />\n");

    // Volume is already 2, so setting it again is no change and SaveAll leaves the count at 1.
    model.GetValue("Volume").SetInt(2);
    models.SaveAll();
    EXPECT_EQ(package->WriteCount(), 1);
}

TEST_F(ModelTest, NothingIsWrittenWithoutAWritablePackage)
{
    Model loose;
    loose.SetPath("Loose");
    loose.GetData().Set("A", "1");
    loose.Save();

    auto readOnly = Mount(Kavo::PackageType::Memory, true);
    readOnly->Put("Fixed.xml", "<Model A=\"1\"/>");
    Model& fixed = models.GetModel("Fixed");
    EXPECT_EQ(fixed.GetPackage(), readOnly);
    fixed.GetData().Set("A", "2");
    fixed.Save();
    // The two counts are added so that a save diverted from the read-only package into the
    // writable one would fail as well.
    EXPECT_EQ(readOnly->WriteCount() + package->WriteCount(), 0);

    // The forced package takes the place of the read-only one. There is no edit between the two
    // saves, so the skipped save must not have discarded the change to A.
    models.SetForcedSavePackage(package);
    fixed.Save();
    EXPECT_EQ(package->Text("Fixed.xml"), "<Model A=\"2\" />\n");
}

TEST_F(ModelTest, InheritsReadsAndWritesThroughParent)
{
    Load("Enemies/Base", "<Model Speed=\"2\" Armour=\"5\"/>");
    // "./Base" is relative to the folder of Enemies/Fast, so it names Enemies/Base.
    Model& child = Load("Enemies/Fast", "<Model PARENT=\"./Base\" Armour=\"1\"/>");
    Model& parent = models.GetModel("Enemies/Base");

    EXPECT_EQ(child.GetInheritedInt("Speed", 0), 2);
    EXPECT_EQ(child.GetInheritedInt("Armour", 0), 1);
    EXPECT_TRUE(child.GetInheritedBool("Missing", true));
    EXPECT_TRUE(child.Has("Speed"));
    EXPECT_FALSE(child.Has("Missing"));

    // GetValue returns the value where it is held. Speed exists only in the parent, so 3 lands
    // there and the child's own data stays without the key.
    child.GetValue("Speed").SetInt(3);
    EXPECT_FALSE(child.GetData().Has("Speed"));
    EXPECT_EQ(parent.GetData().Get("Speed"), "3");
    parent.Save();
    EXPECT_EQ(package->Text("Enemies/Base.xml"), "<Model Armour=\"5\" Speed=\"3\" />\n");

    // Setting a defaulted value to its default, here 3, removes the stored key. As Speed is held
    // by the parent, it disappears from there.
    child.GetDefaultedValue("Speed", 3).SetInt(3);
    EXPECT_FALSE(parent.GetData().Has("Speed"));

    // No model in the chain holds New, so it is created in the child.
    child.GetValue("New").SetInt(1);
    EXPECT_EQ(child.GetData().Get("New"), "1");
    // Remove takes the nearest holder. The first call drops the child's 1 and uncovers the
    // parent's 5; the second removes that one from the parent.
    EXPECT_TRUE(child.Remove("Armour"));
    EXPECT_EQ(child.GetInheritedInt("Armour", 0), 5);
    EXPECT_TRUE(child.Remove("Armour"));
    EXPECT_FALSE(child.Has("Armour"));
}

TEST_F(ModelTest, ParentChainThatLoopsIsReportedNotFollowed)
{
    KavoTest::LogCapture log;
    // Loop/B is not in the package yet, so this relies on the parent being looked up when it is
    // needed and not while Loop/A loads.
    Model& a = Load("Loop/A", "<Model PARENT=\"Loop/B\" Own=\"1\"/>");
    Load("Loop/B", "<Model PARENT=\"Loop/A\"/>");
    Model& self = Load("Loop/Self", "<Model PARENT=\"Loop/Self\"/>");

    EXPECT_EQ(a.GetInheritedInt("Own", 0), 1);
    EXPECT_FALSE(a.Has("Missing"));
    EXPECT_EQ(self.GetInheritedInt("Missing", 7), 7);
    a.GetValue("Missing").SetInt(4);
    EXPECT_EQ(a.GetData().Get("Missing"), "4");
    // The three lookups of Missing run round a loop and log one error each. Own is found in the
    // first model, so it adds none.
    EXPECT_EQ(log.ErrorCount(), 3u);
    EXPECT_TRUE(log.Contains("PARENT chain of model \"Loop/A\" loops"));
}

TEST_F(ModelTest, DamagedFileIsReportedAndNotLoaded)
{
    KavoTest::LogCapture log;
    // The Data element is not closed before the end tag of Model, which makes the text malformed.
    // The model stays empty and without a package, so the later Save cannot replace the damaged
    // file.
    Model& fresh = Load("Broken", "<Model A=\"1\"><Data NAME=\"x\"></Model>");
    EXPECT_TRUE(fresh.GetData().IsEmpty());
    EXPECT_FALSE(fresh.GetPackage());
    fresh.GetData().Set("B", "2");
    fresh.Save();
    EXPECT_EQ(package->WriteCount(), 0);
    EXPECT_EQ(log.ErrorCount(), 1u);

    // The root element's name is not checked: Other loads like Model, and Keep is 1.
    Model& good = Load("Good", "<Other Keep=\"1\"/>");
    package->Put("Good.xml", "<Model Keep=\"2\"");
    // The new text breaks off inside the tag. A failed reload must leave the earlier data in
    // place, so Keep is still 1 and not 2.
    models.ReloadAll();
    EXPECT_EQ(good.GetData().Get("Keep"), "1");
    good.Save();
    EXPECT_EQ(package->WriteCount(), 0);
    EXPECT_TRUE(log.Contains("\"Good.xml\" is damaged"));

    package->Put("Empty.xml", "");
    // A file with no text at all counts as an empty model, not as damage, so it keeps its package
    // and can be saved.
    EXPECT_TRUE(models.GetModel("Empty").GetData().IsEmpty());
    EXPECT_EQ(models.GetModel("Empty").GetPackage(), package);
}

TEST_F(ModelTest, NestingBeyondTheLimitIsDamageAndTheFileIsKept)
{
    // Model itself is the first level, so both loops start at 1: nested(3) gives Model with two
    // Data elements inside each other.
    auto nested = [](std::size_t levels) {
        std::string text = "<Model>";
        for (std::size_t i = 1; i < levels; ++i)
            text += "<Data NAME=\"d\">";
        for (std::size_t i = 1; i < levels; ++i)
            text += "</Data>";
        return text + "</Model>";
    };
    KavoTest::LogCapture log;
    Model& deepest = Load("Deepest", nested(Kavo::XMLDocument::MaxDepth));
    EXPECT_TRUE(deepest.GetData().Has("d"));
    EXPECT_EQ(log.ErrorCount(), 0u);

    // MaxDepth + 1 is the first depth refused. 300000 levels could exhaust the stack of a reader
    // that recursed without stopping at the limit.
    for (std::size_t levels : {std::size_t(Kavo::XMLDocument::MaxDepth + 1), std::size_t(300000)})
    {
        const std::string path = "Deep" + std::to_string(levels);
        const std::string text = nested(levels);
        Model& deep = Load(path, text);
        EXPECT_TRUE(deep.GetData().IsEmpty()) << levels;
        deep.GetData().Set("B", "2");
        deep.Save();
        EXPECT_EQ(package->Text(path + ".xml"), text) << levels;
    }
    EXPECT_EQ(package->WriteCount(), 0);
    EXPECT_EQ(log.ErrorCount(), 2u);
    EXPECT_TRUE(log.Contains("\"Deep300000.xml\" nests elements deeper than"));
}

// Keys go into the file as attribute names; one the reader cannot take would make the whole file
// unreadable. Every key byte is tried at the start of a key and inside one.
TEST_F(ModelTest, KeysThatAreNotXmlNamesAreLeftOutAndTheFileReloads)
{
    Model& model = models.GetModel("Keys");
    model.SetPackage(package);
    DataStorage& data = model.GetData();
    std::vector<std::string> keys = {"two words", "", "1st", "-x", ".x", "a<b", "a=b", "a\"b", "a/b",
                                      "_x", "a:b", "a.b-c", "Zo\xC3\xAB", "x1", ":"};
    // Starts at 1 to leave out the zero byte. This adds 2 x 255 = 510 keys to the 15 listed ones.
    for (int byte = 1; byte < 256; ++byte)
    {
        keys.push_back(std::string(1, static_cast<char>(byte)) + "k");
        keys.push_back("k" + std::string(1, static_cast<char>(byte)) + "k");
    }
    for (const std::string& key : keys)
        data.Set(key, "v" + key);
    data.GetData("Child").Set("two words", "x");

    KavoTest::LogCapture log;
    model.Save();
    ASSERT_EQ(package->WriteCount(), 1);
    Model reloaded("Keys");
    // A file that fails to parse leaves its model without a package, so this stops the test before
    // the key checks would report hundreds of follow-on failures.
    ASSERT_EQ(reloaded.GetPackage(), package) << "the saved file does not load";
    std::size_t kept = 0;
    for (const std::string& key : keys)
    {
        // Single bytes from 0x80 up are not complete UTF-8, so this loop does not decide which
        // keys should survive. It requires the right value for those that did; the two lists below
        // fix the clear cases.
        if (!reloaded.GetData().Has(key))
            continue;
        ++kept;
        EXPECT_EQ(reloaded.GetData().Get(key), "v" + key) << key;
    }
    // A key either reloads or is logged once, so none vanishes silently. With 525 keys at the root
    // and one bad key under Child, the sum is 526. A rejected key listed twice would upset it,
    // being logged once but counted twice.
    EXPECT_EQ(kept + log.ErrorCount(), keys.size() + 1);
    for (const char* key : {"_x", "a:b", "a.b-c", "Zo\xC3\xAB", "x1", "ak", "k9k", "k.k", "k-k"})
        EXPECT_TRUE(reloaded.GetData().Has(key)) << key;
    for (const char* key : {"two words", "", "1st", "-x", ".x", "a<b", "a=b", "a\"b", "a/b"})
        EXPECT_FALSE(reloaded.GetData().Has(key)) << key;
    EXPECT_TRUE(log.Contains("Data of model \"Keys\": the key \"two words\" is not an XML name"));
    // Leaving a key out affects the file alone; the model in memory keeps it.
    EXPECT_EQ(model.GetData().Get("two words"), "vtwo words");
}

TEST_F(ModelTest, FailedWriteIsReportedAndRetriedByTheNextSave)
{
    KavoTest::LogCapture log;
    Model& model = Load("Profile", "<Model Name=\"a\"/>");
    model.GetData().Set("Name", "b");
    package->failWrites = true;
    model.Save();
    EXPECT_EQ(package->WriteCount(), 0);
    EXPECT_TRUE(log.Contains("\"Profile.xml\" could not be written"));

    package->failWrites = false;
    // Nothing is edited between the attempts, so this write happens only if the failed one left
    // the change marked as unsaved. The third save then finds nothing to do.
    model.Save();
    EXPECT_EQ(package->WriteCount(), 1);
    EXPECT_EQ(package->Text("Profile.xml"), "<Model Name=\"b\" />\n");
    model.Save();
    EXPECT_EQ(package->WriteCount(), 1);
}

TEST_F(ModelTest, BackgroundSavesLandInOrderAndNeverOverlap)
{
    auto folder = Mount(Kavo::PackageType::FileSystem);
    folder->Put("Busy.xml", "<Model/>");
    // The delay stretches each write so that other workers have time to overlap it if nothing
    // holds them back.
    folder->writeDelayMilliseconds = 2;
    Model& model = models.GetModel("Busy");
    {
        Kavo::WorkerPool workers(4);
        Kavo::GetDataServices().workers = &workers;
        for (int step = 1; step <= 40; ++step)
        {
            model.GetData().Set("Step", step);
            model.Save();
            // Workers are started at every fourth step, so several saves can be waiting when they
            // begin, while the loop goes on changing the same model.
            if (step % 4 == 0)
                workers.StartIdleWorkers();
        }
        workers.StartIdleWorkers();
        // Shutdown has to finish the queued saves, because the text is checked right after this
        // block. The services pointer is cleared before the pool goes out of scope.
        workers.Shutdown();
        Kavo::GetDataServices().workers = nullptr;
    }
    // An older save landing last would leave a smaller step, such as 39. The number of writes is
    // not checked.
    EXPECT_EQ(folder->Text("Busy.xml"), "<Model Step=\"40\" />\n");
    EXPECT_EQ(folder->MostWritesAtOnce(), 1);
}

TEST_F(ModelTest, CreateModelChoosesThePackageAndKeepsARegisteredModel)
{
    // Shared state that outlives the test body; the fixture's destructor clears it again.
    Kavo::GetDataServices().resourceFolderPath = "/recording";
    package->Put("Existing.xml", "<Model A=\"1\"/>");

    models.CreateModel("Existing");
    EXPECT_EQ(models.GetModel("Existing").GetPackage(), package);
    EXPECT_TRUE(models.GetModel("Existing").GetData().IsEmpty()); // the file is not read

    // GetModel registers the path although no file exists. CreateModel must then leave that object
    // alone, or Keep would be lost.
    models.GetModel("Registered").GetData().Set("Keep", "1");
    models.CreateModel("Registered");
    EXPECT_EQ(models.GetModel("Registered").GetData().Get("Keep"), "1");

    models.CreateModel("Brand/New");
    Model& created = models.GetModel("Brand/New");
    ASSERT_TRUE(created.GetPackage());
    created.GetData().Set("A", "1");
    created.Save();
    EXPECT_EQ(created.GetPackage(), package);
    EXPECT_TRUE(package->FileExists("Brand/New.xml"));
}

TEST_F(ModelTest, ModelsPathsInFolderMergeEveryPackage)
{
    package->Put("Levels/A.xml", "");
    package->Put("Levels/Sub/B.xml", "");
    package->Put("Levels/readme.txt", "");
    package->Put("Levels/C.XML", "");
    package->Put("Other/D.xml", "");
    Mount()->Put("Levels/A.xml", "");
    // Levels/A is in both packages but is listed once. Subfolders are searched and the extension
    // is cut off; readme.txt and C.XML are left out, so the match on ".xml" is case-sensitive.
    EXPECT_EQ(Kavo::GetModelsPathsInFolder("Levels"), (std::vector<std::string>{"Levels/A", "Levels/Sub/B"}));
    EXPECT_TRUE(Kavo::GetModelsPathsInFolder("Nothing").empty());
}

TEST_F(ModelTest, ResourceFilesAreFoundBesideOrInsideTheModel)
{
    package->Put("Sprites/Hero.png", "");
    package->Put("Sprites/Tree/ComponentResource.jpg", "");
    Model hero("Sprites/Hero");
    Model tree("Sprites/Tree");
    EXPECT_EQ(hero.FindResourceFile(".png"), "Sprites/Hero.png");
    // Neither Sprites/Tree.png nor a .png inside the folder exists, so the search moves on to .jpg
    // and finds the file inside.
    EXPECT_EQ(tree.FindFirstResourceFile({".png", ".jpg"}), "Sprites/Tree/ComponentResource.jpg");
    EXPECT_EQ(tree.FindFirstResourceFile({".dds"}), "");
}

TEST(ModelPaths, RelativePathIsTheInverseOfResolvePath)
{
    struct Case
    {
        const char* base;
        const char* target;
        const char* relative;
    } cases[] = {
        {"Scenes/Menu", "Scenes/Button", "./Button"},
        {"Scenes/Menu", "Scenes/Menu/Item", "*/Item"},
        {"Scenes/Menu", "Other/X", "Other/X"},
        {"Scenes/Menu", "Scenes/Menu", ""},
        {"Scenes/Menu", "ScenesX/Y", "ScenesX/Y"},
        {"Scenes/Menu", "Scenes/MenuX/Y", "./MenuX/Y"},
        {"Menu", "Other/X", "./Other/X"},
        {"Menu", "Menu/Item", "*/Item"},
    };
    for (const Case& c : cases)
    {
        Model base;
        base.SetPath(c.base);
        EXPECT_EQ(Kavo::MakeRelativeModelPath(c.target, base), c.relative) << c.base << " -> " << c.target;
        // Target and base are the same model when the relative path is empty, and that case is not
        // resolved back.
        if (*c.relative)
            EXPECT_EQ(base.GetData().ResolvePath(c.relative), c.target) << c.base << " <- " << c.relative;
    }
}

TEST(ModelCopies, CopyBindsItsDataToItself)
{
    Model original;
    original.SetPath("A/B");
    original.GetData().Set("Child", DataStorage());
    Model copy(original);
    copy.SetPath("C/D");
    // The child storage reports the path of the model it belongs to. Had the copy kept the
    // original's link, this would give "A/B".
    EXPECT_EQ(copy.GetData().GetData("Child").GetOwnerPath(), "C/D");
    EXPECT_EQ(original.GetData().GetData("Child").GetOwnerPath(), "A/B");
    EXPECT_TRUE(Model::GetDefaultModel().IsDefault());
    EXPECT_FALSE(original.IsDefault());
}
