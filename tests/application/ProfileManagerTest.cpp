/*
 * Drives a ProfileManager through whole sessions on a temporary user folder: players are created,
 * switched, renamed and deleted, and files are damaged between starts. A player is stored as a
 * numbered package, such as Profiles/1m, while List.xmlm maps names to numbers and records the
 * current one. The fixture boots storage, models and manager in SetUp and takes them down in
 * TearDown; Restart does both, so what a test finds afterwards has come from disk. Damage is done
 * between Shutdown and Boot, since a running manager holds the players' data.
 */
#include "Kavo/application/Options.h"
#include "Kavo/application/WorkerPool.h"
#include "Kavo/application/Profile.h"
#include "Kavo/application/ProfileManager.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/MemoryPackage.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Package.h"
#include "Kavo/resources/Storage.h"
#include "Kavo/resources/XMLDocument.h"

#include "LuaTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <functional>

using namespace Kavo;

namespace
{

using ProfileList = std::map<std::string, int>;

boost::shared_ptr<MemoryStream> Bytes(const std::string& text)
{
    return boost::make_shared<MemoryStream>(text.data(), static_cast<std::uint32_t>(text.size()));
}

std::string RowsOf(const KavoTest::LogCapture& log)
{
    std::string text;
    for (const auto& row : log.Rows())
        text += row.label + ": " + row.message + "\n";
    return text;
}

// A user folder with the game's data mounted; Restart ends the "process" (every package writes
// its file) and starts the profile manager again on the same folder.
class Profiles : public ::testing::Test
{
protected:
    void SetUp() override { Boot(); }
    void TearDown() override { Shutdown(); }

    void Boot()
    {
        storage = std::make_unique<Storage>();
        models = std::make_unique<ModelManager>();
        ASSERT_TRUE(storage->Mount(std::string(KAVO_TEST_DATA) + "/services/profiles-base", true));
        // The data is mounted and both services are published before the manager is built, because
        // its constructor already loads the current player, and the default profile lies in the
        // mounted data.
        GetDataServices().storage = storage.get();
        GetDataServices().modelManager = models.get();
        manager = std::make_unique<ProfileManager>(user.WidePath("Profiles"), "Profiles/Default");
    }

    void Shutdown()
    {
        // The manager goes first, while the storage and the model manager it works with still
        // exist. A second call finds the pointers empty, so TearDown may follow a test's own
        // Shutdown.
        manager.reset();
        storage.reset();
        models.reset();
        GetDataServices().storage = nullptr;
        GetDataServices().modelManager = nullptr;
    }

    void Restart()
    {
        Shutdown();
        Boot();
    }

    Profile& Current() { return *manager->GetCurrentProfile(); }
    Options& CurrentOptions() { return *Current().GetOptions(); }

    // The names of the list file's entries in file order, with the list's current number.
    std::pair<std::vector<std::string>, std::string> ListFile() const
    {
        XMLDocument list;
        MemoryStream text(user.ReadFile("Profiles/List.xmlm").data(),
                          static_cast<std::uint32_t>(user.ReadFile("Profiles/List.xmlm").size()));
        // EXPECT rather than ASSERT, because the fatal form needs a function that returns void.
        EXPECT_TRUE(list.LoadFromStream(text));
        std::vector<std::string> names;
        for (const auto& entry : list.GetRootElement()->GetElements())
            names.push_back(entry->GetAttribute("Name")->value);
        const auto current = list.GetRootElement()->GetAttribute("Current");
        return {names, current ? current->value : std::string()};
    }

    std::vector<std::string> FilesOf(int number) const
    {
        // Opens the saved file itself and not the manager's package, so it shows what has reached
        // the disk. The sort makes the result independent of the order in which the files are
        // listed.
        MemoryPackage package(user.Path() / "Profiles" / (std::to_string(number) + "m"), true);
        std::vector<std::string> files;
        package.GetFilesRecursive("", files);
        std::sort(files.begin(), files.end());
        return files;
    }

    // Declared first and so destroyed last, after the objects that may still write into the
    // folder.
    KavoTest::TempFolder user = KavoTest::TempFolder::Unique();
    std::unique_ptr<Storage> storage;
    std::unique_ptr<ModelManager> models;
    std::unique_ptr<ProfileManager> manager;
};

} // namespace

TEST_F(Profiles, FreshStartMakesOneDefaultProfileWithoutAList)
{
    // The second pass runs after a Restart, so it shows that a player who was never named still
    // has no list on the next start.
    for (int start = 0; start < 2; ++start)
    {
        EXPECT_TRUE(user.Exists("Profiles/0m"));
        EXPECT_FALSE(user.Exists("Profiles/List.xmlm"));
        EXPECT_TRUE(manager->IsCurrentProfileDefault());
        EXPECT_EQ(manager->GetProfiles(), (ProfileList{{"Default", 0}}));
        EXPECT_EQ(Current().GetName(), "Default");
        EXPECT_EQ(CurrentOptions().GetScreenWidth(), 1024);
        EXPECT_EQ(CurrentOptions().GetAudioVolume("Music"), 0.5f);
        Restart();
    }
}

TEST_F(Profiles, NewProfilesTakeTheSmallestFreeNumberAndTheListIsInNameOrder)
{
    // Number 0 is taken by the default player, so Bob gets 1 and Ann 2. Creating a player does not
    // switch to them.
    manager->CreateProfile("Bob");
    manager->CreateProfile("Ann");
    EXPECT_EQ(manager->GetProfiles(), (ProfileList{{"Ann", 2}, {"Bob", 1}, {"Default", 0}}));
    // False although the current player is still called "Default", so the answer does not rest on
    // the name alone.
    EXPECT_FALSE(manager->IsCurrentProfileDefault());
    EXPECT_EQ(Current().GetName(), "Default");
    EXPECT_EQ(ListFile(), std::make_pair(std::vector<std::string>{"Ann", "Bob", "Default"}, std::string("0")));
    EXPECT_EQ(FilesOf(2), std::vector<std::string>{"Profile.xml"});

    KavoTest::LogCapture log;
    // A taken name costs one warning and nothing else: Ann keeps number 2 and no file 3m appears.
    manager->CreateProfile("Ann");
    EXPECT_EQ(log.WarningCount(), 1u);
    EXPECT_EQ(manager->GetProfileIndex("Ann"), 2);
    EXPECT_FALSE(user.Exists("Profiles/3m"));
    EXPECT_EQ(manager->GetProfileIndex("Nobody"), -1);
}

TEST_F(Profiles, SwitchingFiresTheChangeCallbackOnlyWhenTheProfileChanges)
{
    manager->CreateProfile("Bob");
    int changes = 0;
    // Set after Bob was created, so the count covers the switches below; choosing the player who
    // is already current leaves it at 1.
    manager->SetChangeCallback([&] { ++changes; });
    manager->SetCurrentProfile("Bob");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Current().GetName(), "Bob");
    manager->SetCurrentProfile("Bob");
    EXPECT_EQ(changes, 1);

    KavoTest::LogCapture log;
    manager->SetCurrentProfile("Nobody");
    EXPECT_EQ(log.WarningCount(), 1u);
    EXPECT_EQ(Current().GetName(), "Bob");
    EXPECT_EQ(ListFile().second, "1");
}

TEST_F(Profiles, ScriptRenameMovesTheNumberAndCannotTakeAnotherPlayersName)
{
    manager->CreateProfile("Bob");
    manager->CreateProfile("Ann");
    manager->SetCurrentProfile("Bob");
    luabind::globals(KavoTest::Lua())["profiles"] = manager.get();
    KavoTest::LuaErrors errors;

    // The new name goes from the script's profile into the manager's map and the list file at
    // once, without a call to Save. Robert keeps number 1, so the player's file stays the same.
    KavoTest::RunLua("profiles:GetCurrentProfile():SetName('Robert')");
    EXPECT_EQ(manager->GetProfiles(), (ProfileList{{"Ann", 2}, {"Default", 0}, {"Robert", 1}}));
    EXPECT_EQ(ListFile().first, (std::vector<std::string>{"Ann", "Default", "Robert"}));
    EXPECT_EQ(KavoTest::Eval<int>("profiles:GetProfiles().Robert"), 1);

    // Refusing a taken name is a warning and not a Lua error, so the script runs on.
    KavoTest::LogCapture log;
    KavoTest::RunLua("profiles:GetCurrentProfile():SetName('Ann')");
    EXPECT_EQ(log.WarningCount(), 1u);
    EXPECT_EQ(Current().GetName(), "Robert");
    EXPECT_EQ(manager->GetProfiles(), (ProfileList{{"Ann", 2}, {"Default", 0}, {"Robert", 1}}));
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
    // The global refers to the fixture's manager, so it is dropped before TearDown destroys that.
    KavoTest::RunLua("profiles = nil");
}

// A script's handles on a profile and its options stay usable after the manager drops them; a
// profile that is no longer current renames nothing in the list.
TEST_F(Profiles, ScriptHandlesOutliveASwitchAnOptionsReloadAndTheManager)
{
    manager->CreateProfile("Bob");
    luabind::globals(KavoTest::Lua())["profiles"] = manager.get();
    KavoTest::LuaErrors errors;
    // __held is the first player, who stops being current at the switch below; the callback set
    // here must still fire on the dropped options.
    KavoTest::RunLua("__held = profiles:GetCurrentProfile() __options = __held:GetOptions()\n"
                     "__options.OnChange:Set(function() __changed = true end)");
    manager->SetCurrentProfile("Bob");
    KavoTest::RunLua("__bob = profiles:GetCurrentProfile() __bobOptions = __bob:GetOptions()");
    // Replaces Bob's options object, so __bobOptions now refers to one the profile no longer uses.
    // Its width of 640 must therefore not show up in CurrentOptions().
    Current().PullData(false);
    KavoTest::RunLua("collectgarbage() __options:SetScreenWidth(320) __bobOptions:SetScreenWidth(640)\n"
                     "__held:SetName('Renamed') __name = __held:GetName()");
    EXPECT_EQ(KavoTest::Eval<std::string>("__name"), "Renamed");
    EXPECT_TRUE(KavoTest::Eval<bool>("__changed"));
    // The held profile took its new name, but the list still says "Default", since that profile
    // was no longer current.
    EXPECT_EQ(manager->GetProfiles(), (ProfileList{{"Bob", 1}, {"Default", 0}}));
    EXPECT_EQ(Current().GetName(), "Bob");
    EXPECT_NE(CurrentOptions().GetScreenWidth(), 640);

    manager.reset();
    KavoTest::RunLua("__bob:SetName('Robert') collectgarbage() __name = __bob:GetName()");
    EXPECT_EQ(KavoTest::Eval<std::string>("__name"), "Robert");
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
    // One nil is enough: Lua fills the missing values of a multiple assignment with nil.
    KavoTest::RunLua("__held, __options, __bob, __bobOptions, profiles = nil collectgarbage()");
}

TEST_F(Profiles, DeletedPlayersDataNeverComesBack)
{
    manager->CreateProfile("Bob");
    manager->CreateProfile("Ann");
    manager->SetCurrentProfile("Bob");
    CurrentOptions().SetFullScreen(true);
    Current().PushData();
    // A script may still hold the deleted player's package; letting it go must not write it back.
    PackagePtr heldPackage = Current().GetModel().GetPackage();
    // Unsaved progress in a package the test still holds: it would reappear as a second file in 1m
    // if the deleted package were written.
    heldPackage->WriteFile("Progress.xml", Bytes("<Model Level=\"12\"/>"));
    // Neither a save of a killed run's nor one still queued brings it back.
    user.WriteFile("Profiles/1m.0a1b-2c3d.tmp", "a save that was killed");
    {
        // The save is handed to the pool before the deletion, and the pool is gone by the end of
        // the block, before the folder is checked.
        WorkerPool pool(1);
        ASSERT_TRUE(MemoryPackage::SaveToFileInParallel(*heldPackage, pool));
        manager->DeleteProfile("Bob");
    }
    heldPackage.reset();
    // Ann and not number 0: here the first player by name takes over.
    EXPECT_EQ(Current().GetName(), "Ann");
    EXPECT_FALSE(user.Exists("Profiles/1m"));
    EXPECT_FALSE(user.Exists("Profiles/1m.0a1b-2c3d.tmp"));
    // Cid gets Bob's freed number, the place where leftovers would surface. The single Profile.xml
    // shows that Progress.xml is gone, now and again after the restart.
    manager->CreateProfile("Cid");
    EXPECT_EQ(manager->GetProfileIndex("Cid"), 1);
    EXPECT_EQ(FilesOf(1), std::vector<std::string>{"Profile.xml"});

    Restart();
    EXPECT_EQ(FilesOf(1), std::vector<std::string>{"Profile.xml"});
    EXPECT_EQ(manager->GetProfiles(), (ProfileList{{"Ann", 2}, {"Cid", 1}, {"Default", 0}}));

    // The last player deleted: a new "Default" starts from the default profile.
    manager->SetCurrentProfile("Default");
    manager->DeleteProfile("Ann");
    manager->DeleteProfile("Cid");
    // Saved to 0m so that old data is there to be found: if the deletion kept it, the new
    // "Default" would start in full screen.
    CurrentOptions().SetFullScreen(true);
    Current().PushData();
    Current().Save();
    manager->DeleteProfile("Default");
    EXPECT_EQ(manager->GetProfiles(), (ProfileList{{"Default", 0}}));
    EXPECT_FALSE(CurrentOptions().IsFullScreen());
    Restart();
    EXPECT_FALSE(CurrentOptions().IsFullScreen());
}

TEST_F(Profiles, ListEntryWhoseFileIsMissingIsDroppedWithALogRow)
{
    manager->CreateProfile("Bob");
    manager->CreateProfile("Ann");
    manager->SetCurrentProfile("Bob");
    // Shut down first; a running manager still has Bob's package and could write the file again.
    Shutdown();
    boost::filesystem::remove(user.Path() / "Profiles/1m");

    KavoTest::LogCapture log;
    Boot();
    EXPECT_EQ(log.WarningCount(), 1u);
    EXPECT_TRUE(log.Contains("Bob"));
    EXPECT_EQ(manager->GetProfiles(), (ProfileList{{"Ann", 2}, {"Default", 0}}));
    // The list said Bob was current, so the start had to choose another, and the list now records
    // Ann's number 2.
    EXPECT_EQ(Current().GetName(), "Ann");
    EXPECT_EQ(ListFile(), std::make_pair(std::vector<std::string>{"Ann", "Default"}, std::string("2")));
}

TEST_F(Profiles, UnreadableListKeepsThePlayerOfTheFirstStart)
{
    Shutdown();
    user.WriteFile("Profiles/List.xmlm", "<List Current=\"3\"><Profile Path=");
    Boot();
    EXPECT_EQ(manager->GetProfiles(), (ProfileList{{"Default", 0}}));
    EXPECT_EQ(Current().GetName(), "Default");
}

namespace
{

// A player as an earlier start left it: named, with progress and options, or the default player
// that was never named, with options only (and then no list).
struct SavedPlayer
{
    const char* name;
    bool withProgress;
};

const SavedPlayer NamedPlayer = {"Eve", true};
const SavedPlayer UnnamedPlayer = {"Default", false};

// What happened to the list file between two starts.
struct ListState
{
    const char* what;
    std::function<void(const KavoTest::TempFolder& user)> apply;
};

// For the unnamed player there is no list to remove; remove returns false for a missing path and
// does not throw. The garbage contains a zero byte, so its length is given explicitly, since the
// text would otherwise end there.
const ListState ListStates[] = {
    {"missing", [](const KavoTest::TempFolder& user) { boost::filesystem::remove(user.Path() / "Profiles/List.xmlm"); }},
    {"empty", [](const KavoTest::TempFolder& user) { user.WriteFile("Profiles/List.xmlm", ""); }},
    {"a folder",
     [](const KavoTest::TempFolder& user) {
         boost::filesystem::remove(user.Path() / "Profiles/List.xmlm");
         // The inner folder keeps List.xmlm from being empty, so a plain remove could not clear it
         // out of the way.
         boost::filesystem::create_directories(user.Path() / "Profiles/List.xmlm/inside");
     }},
    {"cut", [](const KavoTest::TempFolder& user) { user.WriteFile("Profiles/List.xmlm", "<List Current=\"0\">\n\t<Prof"); }},
    {"garbage", [](const KavoTest::TempFolder& user) { user.WriteFile("Profiles/List.xmlm", std::string("\x89PNG\0\x01garbage", 13)); }},
};

} // namespace

// Whatever became of the list, the next starts find the player with their name, progress and
// options; each start that found the list damaged or missing says so in one row (the unnamed player
// has no list: nothing to say), the damaged list is kept aside, and a new player gets a new number.
TEST_F(Profiles, APlayerOutlivesTheLossOfTheList)
{
    for (const SavedPlayer& player : {NamedPlayer, UnnamedPlayer})
    {
        for (const ListState& state : ListStates)
        {
            SCOPED_TRACE(std::string(player.name) + ", list " + state.what);
            Shutdown();
            boost::filesystem::remove_all(user.Path() / "Profiles");
            Boot();
            if (player.withProgress)
            {
                // Naming the player is what makes the list file appear; the unnamed one has none.
                Current().SetName(player.name);
                Current().GetModel().GetPackage()->WriteFile("Progress.xml", Bytes("<Model Unlocked=\"5\"/>"));
            }
            CurrentOptions().SetViewportLayout(2);
            CurrentOptions().SetAudioVolume("Music", 0.25f);
            Current().PushData();
            Current().Save();
            Shutdown();
            // Taken before the damage: true for Eve and false for the unnamed player, for whom a
            // missing list is the normal state.
            const bool listWasThere = user.Exists("Profiles/List.xmlm");
            const bool damaged = std::string(state.what) != "missing";
            state.apply(user);
            for (int start = 0; start < 2; ++start)
            {
                SCOPED_TRACE("start " + std::to_string(start + 1));
                KavoTest::LogCapture log;
                Boot();
                EXPECT_EQ(manager->GetProfiles(), (ProfileList{{player.name, 0}}));
                EXPECT_EQ(Current().GetName(), player.name);
                EXPECT_EQ(manager->IsCurrentProfileDefault(), !player.withProgress);
                EXPECT_EQ(CurrentOptions().GetViewportLayout(), 2);
                EXPECT_EQ(CurrentOptions().GetAudioVolume("Music"), 0.25f);
                if (player.withProgress)
                    EXPECT_EQ(models->GetModel("Progress").GetData().Get("Unlocked", std::string()), "5");
                // The first start gives one row if the list is damaged, or missing though it
                // existed; an unnamed player without a list gives 0. The second start gives 0 in
                // every case, because the first has left the folder in order.
                const std::size_t rows = start == 0 && (damaged || listWasThere) ? 1u : 0u;
                EXPECT_EQ(log.ErrorCount() + log.WarningCount(), rows) << RowsOf(log);
                // A damaged list is an error, a missing one a warning.
                EXPECT_EQ(log.ErrorCount(), start == 0 && damaged ? 1u : 0u);
                Shutdown();
            }
            EXPECT_EQ(user.Exists("Profiles/List.xmlm.damaged"), damaged);
            Boot();
            // Number 1 shows that the surviving player's 0 is still taken.
            manager->CreateProfile("New");
            EXPECT_EQ(manager->GetProfileIndex("New"), 1);
        }
    }
}

// Player files the list does not name are listed again under the names in their Profile.xml (a
// name taken gets a number), files that name no player are kept aside whole with a row each, and
// a listed player's empty file is reported as damaged. Files of other names are left alone.
TEST_F(Profiles, PlayerFilesOutsideTheListAreListedAgainOrKeptAside)
{
    manager->CreateProfile("Bob");
    manager->CreateProfile("Eve");
    Shutdown();
    const std::string eve = user.ReadFile("Profiles/2m");
    // Eve is absent from this list, so 2m and its copy 3m are the files to be found again.
    user.WriteFile("Profiles/List.xmlm",
                   "<List Current=\"0\"><Profile Path=\"0\" Name=\"Default\"/><Profile Path=\"1\" Name=\"Bob\"/></List>");
    user.WriteFile("Profiles/1m", "");
    user.WriteFile("Profiles/3m", eve);
    user.WriteFile("Profiles/4m", "");
    user.WriteFile("Profiles/5m", "not a package");
    // 05m and 6m.damaged are not named as the manager names a player's file, so they are passed
    // over even though they hold Eve's valid package.
    user.WriteFile("Profiles/05m", eve);
    user.WriteFile("Profiles/6m.damaged", eve);

    KavoTest::LogCapture log;
    Boot();
    EXPECT_EQ(manager->GetProfiles(), (ProfileList{{"Bob", 1}, {"Default", 0}, {"Eve", 2}, {"Eve (2)", 3}}));
    EXPECT_EQ(log.ErrorCount(), 1u) << "Bob's empty file";
    // One row for both players listed again, and one each for 4m and 5m.
    EXPECT_EQ(log.WarningCount(), 3u) << "the players listed again, 4m and 5m kept aside";
    EXPECT_TRUE(log.Contains("Eve (2m), Eve (2) (3m)")) << RowsOf(log);
    EXPECT_EQ(user.ReadFile("Profiles/4m.damaged"), "");
    EXPECT_EQ(user.ReadFile("Profiles/5m.damaged"), "not a package");
    EXPECT_EQ(user.ReadFile("Profiles/05m"), eve);
    // 4m was moved aside, so number 4 is free again.
    manager->CreateProfile("New");
    EXPECT_EQ(manager->GetProfileIndex("New"), 4);

    // The player listed under a taken name renames as any other.
    manager->SetCurrentProfile("Eve (2)");
    // The list calls this player "Eve (2)", but the name in the file is still "Eve". Renaming must
    // move the entry with number 3 and leave the other Eve at 2.
    EXPECT_EQ(Current().GetName(), "Eve");
    Current().SetName("Ada");
    EXPECT_EQ(manager->GetProfileIndex("Ada"), 3);
    EXPECT_EQ(manager->GetProfileIndex("Eve"), 2);
}

// Players 0 (Default), 1 (Bob) and 2 (Ann) have their files; the list is damaged in each way.
// Whatever the list says, no player's file is written over or shared, every player is listed
// again (from their files where the list lost them), and the damaged list is kept aside.
TEST_F(Profiles, DamagedListsLoseNoPlayersFiles)
{
    manager->CreateProfile("Bob");
    manager->CreateProfile("Ann");
    Shutdown();
    const std::string files[] = {user.ReadFile("Profiles/0m"), user.ReadFile("Profiles/1m"),
                                 user.ReadFile("Profiles/2m")};
    auto list = [](const std::string& entries) { return "<List Current=\"1\">" + entries + "</List>"; };
    const std::string ann = "<Profile Path=\"2\" Name=\"Ann\"/>";
    const ProfileList everyone = {{"Ann", 2}, {"Bob", 1}, {"Default", 0}};
    const std::string def = "<Profile Path=\"0\" Name=\"Default\"/>";
    // In "number listed twice" Ann's entry comes first and keeps 2, Bob's is skipped, and Bob is
    // found again through 1m: one row for the entry and one for the list make 2. Two bad entries
    // make 3, and a list that does not parse has no entries to skip, so 1.
    struct Case
    {
        const char* what;
        std::string text;
        std::size_t errorRows; // one per skipped entry, one for the list kept aside
    } cases[] = {
        {"list does not parse", "<List Current=\"1\"><Profile Path=", 1},
        {"number is a word", list(ann + "<Profile Path=\"one\" Name=\"Bob\"/>" + def), 2},
        {"number is empty", list(ann + "<Profile Path=\"\" Name=\"Bob\"/>" + def), 2},
        {"number is negative", list(ann + "<Profile Path=\"-1\" Name=\"Bob\"/>" + def), 2},
        {"number is a fraction", list(ann + "<Profile Path=\"1.5\" Name=\"Bob\"/>" + def), 2},
        {"number is too large", list(ann + "<Profile Path=\"99999999999\" Name=\"Bob\"/>" + def), 2},
        {"number is missing", list(ann + "<Profile Name=\"Bob\"/>" + def), 2},
        {"name is missing", list(ann + "<Profile Path=\"1\"/>" + def), 2},
        {"number listed twice", list(ann + "<Profile Path=\"2\" Name=\"Bob\"/>" + def), 2},
        {"name listed twice", list(ann + "<Profile Path=\"1\" Name=\"Ann\"/>" + def), 2},
        {"every entry bad", list("<Profile Path=\"x\" Name=\"Ann\"/><Profile Path=\"y\" Name=\"Bob\"/>"), 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        user.WriteFile("Profiles/List.xmlm", c.text);
        // Removed so that this list is kept under the plain name; otherwise the copy would get the
        // next free one.
        boost::filesystem::remove(user.Path() / "Profiles/List.xmlm.damaged");
        KavoTest::LogCapture log;
        Boot();
        EXPECT_EQ(manager->GetProfiles(), everyone);
        EXPECT_EQ(log.ErrorCount(), c.errorRows);
        EXPECT_EQ(user.ReadFile("Profiles/List.xmlm.damaged"), c.text);
        for (int number = 0; number < 3; ++number)
            EXPECT_EQ(user.ReadFile("Profiles/" + std::to_string(number) + "m"), files[number]) << number;
        // A new player takes a number that no file uses, and the rewritten list keeps everyone.
        manager->CreateProfile("New");
        EXPECT_EQ(manager->GetProfileIndex("New"), 3);
        const ProfileList players = manager->GetProfiles();
        Shutdown();
        // The previous start has rewritten the list, so this one must read it without an error.
        KavoTest::LogCapture quiet;
        Boot();
        EXPECT_EQ(manager->GetProfiles(), players);
        EXPECT_EQ(quiet.ErrorCount(), 0u);
        Shutdown();
        // Takes the new player's file away and then puts the first three back, so the next case
        // starts from the same players. A file that is not there is no error for remove.
        for (int number = 3; number < 5; ++number)
            boost::filesystem::remove(user.Path() / "Profiles" / (std::to_string(number) + "m"));
        for (int number = 0; number < 3; ++number)
            user.WriteFile("Profiles/" + std::to_string(number) + "m", files[number]);
    }
    Boot();
}

// A player's file cut inside its Profile.xml, or after it, is kept whole beside itself; the
// player's later changes are saved to a fresh file and are there at the next start.
TEST_F(Profiles, ADamagedPlayersFileIsKeptAsideWholeAndLaterChangesAreSaved)
{
    Current().SetName("Ann"); // listed: the start reads the player's file
    Current().GetModel().GetPackage()->WriteFile("Levels/1.xml", Bytes("<Model Stars=\"3\"/>"));
    Shutdown();
    const std::string whole = user.ReadFile("Profiles/0m");
    const std::size_t profileData = whole.find("<Model");
    const std::size_t levelsFolder = whole.find("Levels");
    // If "Levels" came first, the cuts below would hit the wrong places. A "<Model" that is not
    // found fails here too, since npos is the largest value.
    ASSERT_LT(profileData, levelsFolder);
    // The cuts fall inside the data of Profile.xml, just before the folder name, after its first
    // three letters "Lev", and five bytes before the end.
    for (const std::size_t cut : {profileData + 10, levelsFolder - 4, levelsFolder + 3, whole.size() - 5})
    {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
        const std::string damaged = whole.substr(0, cut);
        user.WriteFile("Profiles/0m", damaged);
        Boot();
        // The list is intact and still names Ann, even where the cut has damaged her Profile.xml.
        EXPECT_EQ(manager->GetProfiles(), (ProfileList{{"Ann", 0}}));
        CurrentOptions().SetViewportLayout(2);
        // PushData puts the options into the profile's model and Save writes the file, so the
        // order matters for the restart below.
        Current().PushData();
        Current().Save();
        Restart();
        EXPECT_EQ(user.ReadFile("Profiles/0m.damaged"), damaged);
        EXPECT_EQ(CurrentOptions().GetViewportLayout(), 2) << "the change after the damaged start is kept";
        Shutdown();
        boost::filesystem::remove(user.Path() / "Profiles/0m.damaged");
    }
    Boot();
}

// An earlier damaged list keeps its copy: the next one is kept under the next free name.
TEST_F(Profiles, EachDamagedListIsKeptAside)
{
    Shutdown();
    for (const char* text : {"<List", "<List Current=", "<"})
    {
        user.WriteFile("Profiles/List.xmlm", text);
        Boot();
        Shutdown();
    }
    EXPECT_EQ(user.ReadFile("Profiles/List.xmlm.damaged"), "<List");
    EXPECT_EQ(user.ReadFile("Profiles/List.xmlm.damaged2"), "<List Current=");
    EXPECT_EQ(user.ReadFile("Profiles/List.xmlm.damaged3"), "<");
    Boot();
}

TEST_F(Profiles, ProfileFolderReloadsWithEveryPlayerNameAndOption)
{
    // Quotes, angle brackets, an ampersand and a letter outside ASCII: these need correct escaping
    // or encoding in the XML to come back unchanged.
    const std::string odd = "Zoë \"<&>\" 'x'";
    manager->CreateProfile(odd);
    manager->CreateProfile("Bob");
    manager->SetCurrentProfile(odd);
    CurrentOptions().SetScreenWidth(640);
    CurrentOptions().SetAudioVolume("Music", 0.25f);
    Current().PushData();
    Current().Save();
    manager->SetCurrentProfile("Bob");
    CurrentOptions().SetFullScreen(true);
    Current().PushData();
    Current().Save();

    Restart();
    EXPECT_EQ(manager->GetProfiles(), (ProfileList{{"Bob", 2}, {"Default", 0}, {odd, 1}}));
    EXPECT_EQ(Current().GetName(), "Bob");
    EXPECT_TRUE(CurrentOptions().IsFullScreen());
    manager->SetCurrentProfile(odd);
    EXPECT_EQ(Current().GetName(), odd);
    EXPECT_EQ(CurrentOptions().GetScreenWidth(), 640);
    EXPECT_EQ(CurrentOptions().GetScreenHeight(), 768);
    EXPECT_EQ(CurrentOptions().GetAudioVolume("Music"), 0.25f);
    // Full screen was set for Bob alone and must not leak into this player.
    EXPECT_FALSE(CurrentOptions().IsFullScreen());
}

TEST_F(Profiles, ResetProgressKeepsOnlyTheProfileModel)
{
    const PackagePtr package = Current().GetModel().GetPackage();
    ASSERT_TRUE(package);
    package->WriteFile("Progress.xml", Bytes("<Model Level=\"12\"/>"));
    package->WriteFile("Levels/Level1.xml", Bytes("<Model Stars=\"3\"/>"));
    package->DirectoryCreate("Empty");
    // Loads the progress into the model manager, so the reset has to forget the registered model
    // as well as delete the file.
    EXPECT_EQ(models->GetModel("Progress").GetData().Get("Level"), "12");

    Current().ResetProgress();
    std::vector<std::string> files, folders;
    package->GetFilesRecursive("", files);
    package->GetDirectories("", folders);
    EXPECT_EQ(files, std::vector<std::string>{"Profile.xml"});
    EXPECT_TRUE(folders.empty());
    EXPECT_FALSE(models->IsModelRegistered("Progress"));
    EXPECT_EQ(Current().GetName(), "Default");
    EXPECT_EQ(CurrentOptions().GetScreenWidth(), 1024);
}

TEST_F(Profiles, MissingOptionKeyOfAProfileTakesTheDefaultProfilesValue)
{
    // GetData gives access to the live model here, so the removal is what PullData meets next.
    Current().GetModel().GetData().GetData("Options").Remove("ScreenWidth");
    KavoTest::LogCapture log;
    Current().PullData(false);
    EXPECT_EQ(CurrentOptions().GetScreenWidth(), 1024);
    EXPECT_EQ(log.WarningCount(), 1u);
    EXPECT_EQ(log.ErrorCount(), 0u);
}
