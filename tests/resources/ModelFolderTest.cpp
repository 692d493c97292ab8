/*
 * Checks that models can be read from and saved into real folders on the host. The fixture owns a
 * storage list and a model manager and publishes both through the global data services. One test
 * mounts the checked-in test data read-only and reads values through a child and its parent. The
 * other saves a tree into a temporary folder and compares it with what a second manager reads
 * back.
 */
#include "Kavo/application/Color.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/Model.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"
#include "tests/support/TempFolder.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

using Kavo::Model;

namespace
{

// Models read from and saved into host folders through the storage list.
class ModelFolderTest : public ::testing::Test
{
protected:
    ModelFolderTest() { Use(models); }
    ~ModelFolderTest() override
    {
        Kavo::GetDataServices().modelManager = nullptr;
        Kavo::GetDataServices().storage = nullptr;
    }

    void Use(Kavo::ModelManager& manager)
    {
        Kavo::GetDataServices().modelManager = &manager;
        Kavo::GetDataServices().storage = &storage;
    }

    Kavo::Storage storage;
    Kavo::ModelManager models;
};

} // namespace

TEST_F(ModelFolderTest, HandWrittenFilesLoadWithTheirParent)
{
    ASSERT_TRUE(storage.Mount(boost::filesystem::path(KAVO_TEST_DATA) / "models", true));
    Model& fast = models.GetModel("Enemies/Fast");
    EXPECT_EQ(fast.GetType(), "Kavo::Object");
    EXPECT_EQ(fast.GetInheritedInt("Speed", 0), 2);
    EXPECT_EQ(fast.GetInheritedInt("Armour", 0), 1);
    EXPECT_EQ(fast.GetConstValue("Title").GetString(), "Fish & Chips <3");
    EXPECT_EQ(fast.GetPathArray("Drops"), (Kavo::DataStorage::StringList{"Coin", "Gem \"blue\""}));
    EXPECT_FLOAT_EQ(fast.GetConstValue("Components").GetConstData().GetData("Transform").GetFloat("Angle"), 1.5707964f);
    EXPECT_EQ(fast.GetData().GetDataArray("Waypoints")[1].GetInt("X"), 2);
    EXPECT_EQ(Kavo::Color("Enemies/Fast").GetHardwareColor(), 0xFF00FF00u);

    std::uint32_t fileSize = storage.OpenFile("Enemies/Base.xml").second->GetSize();
    // The child has no Speed of its own, so the write reaches the parent and gives its Save a
    // change to refuse.
    fast.GetValue("Speed").SetInt(5);
    fast.GetParent().Save(); // the folder is mounted read-only
    EXPECT_EQ(storage.OpenFile("Enemies/Base.xml").second->GetSize(), fileSize);
}

TEST_F(ModelFolderTest, TreeSavedIntoAFolderReloadsEqual)
{
    KavoTest::TempFolder folder = KavoTest::TempFolder::Unique();
    // The file has to exist before GetModel, since that is how the model gets the folder as its
    // package; without one, Save has no target.
    folder.WriteFile("Scenes/Menu.xml", "<Model/>");
    ASSERT_TRUE(storage.Mount(folder.Path(), false));

    Model& menu = models.GetModel("Scenes/Menu");
    Kavo::DataStorage& data = menu.GetData();
    data.Set("TYPE", "Kavo::Object");
    data.Set("Title", "\"Quotes\" & <angles>\ttab\r\nline");
    data.GetData("Components").GetData("Sprite").SetColor("Color", 0x80FF0000);
    data.SetArray("Lines", {"a < b", "c & d", "\r\n"});
    data.SetDataArray("Rows", {Kavo::DataStorage(), data.GetData("Components")});
    menu.Save();

    // The first manager still holds menu in memory, so an empty manager is needed to make GetModel
    // read the file.
    Kavo::ModelManager fresh;
    Use(fresh);
    EXPECT_EQ(fresh.GetModel("Scenes/Menu").GetData(), menu.GetData()) << folder.ReadFile("Scenes/Menu.xml");
}
