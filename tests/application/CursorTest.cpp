/*
 * Follows cursor files from their bytes to a system cursor. The bytes are stored in the user data
 * folder under a name made from their CRC-32, a system cursor is made from them, and a Cursor
 * object picks its file from the content folder of its model. The expected cache name is computed
 * separately here, so the tests can look for the stored file and compare its bytes. Tests that
 * need system cursors start a whole application first, and those with content mount it before
 * creating objects.
 */
#include "tests/application/ApplicationTestSupport.h"

#include "Kavo/application/Cursor.h"
#include "Kavo/application/CursorFileCache.h"
#include "Kavo/application/SystemCursorWin.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/Model.h"
#include "Kavo/resources/FileSystemPackage.h"
#include "Kavo/resources/MemoryStream.h"
#include "Kavo/resources/Storage.h"

#include <gtest/gtest.h>

#include <boost/filesystem/fstream.hpp>
#include <boost/make_shared.hpp>

#include <cstdio>
#include <iterator>

namespace
{

using namespace Kavo;
using KavoTest::StartedApplication;
using KavoTest::TempFolder;
namespace fs = boost::filesystem;

// Binary mode keeps the bytes unchanged for exact comparison. A file that cannot be opened reads
// as an empty string, not as an error.
std::string ReadBytes(const fs::path& path)
{
    fs::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Fixture(const std::string& name) { return ReadBytes(fs::path(KAVO_TEST_DATA) / "cursors" / name); }

// The cache name worked out bit by bit (reflected polynomial 0xEDB88320), apart from the code.
std::string ExpectedName(const std::string& bytes)
{
    // The register starts with all bits set and is inverted at the end, so no bytes at all give
    // 00000000.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes)
    {
        crc ^= byte;
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied just when the bit shifted out was set.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    char name[32];
    // The name has eight lowercase hex digits, padded with zeros, so its length does not depend on
    // the checksum.
    std::snprintf(name, sizeof(name), "Cursors/%08x.cur", static_cast<unsigned>(~crc));
    return name;
}

boost::shared_ptr<MemoryStream> StreamOf(const std::string& bytes)
{
    return boost::make_shared<MemoryStream>(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

TEST(CursorFileCache, KeepsTheBytesUnderTheirCrcAndRewritesAFileThatDoesNotMatchItsName)
{
    const std::string bytes = Fixture("System.cur");
    const std::string name = ExpectedName(bytes);
    // The tests look up stored files by ExpectedName, so both ways of naming must agree before
    // anything else is checked.
    ASSERT_EQ(GetCursorFileName(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), name);
    EXPECT_EQ(ExpectedName(""), "Cursors/00000000.cur");
    EXPECT_EQ(ExpectedName("123456789"), "Cursors/cbf43926.cur"); // the check value of CRC-32

    struct Case
    {
        const char* what;
        // Tells a missing file from an empty one, which both have no bytes in "before".
        bool present;
        std::string before;
    };
    const Case cases[] = {
        {"no file", false, ""},
        {"the same bytes", true, bytes},
        {"a file cut short", true, bytes.substr(0, bytes.size() / 2)},
        {"an empty file", true, ""},
        {"a planted file", true, "RIFF planted ACON"},
    };
    // Whatever lay under the name before, the result is the same: the name is returned and the
    // file holds exactly the given bytes. A new folder for each case keeps one result from serving
    // the next.
    for (const Case& c : cases)
    {
        const TempFolder folder = TempFolder::Unique();
        if (c.present)
            folder.WriteFile(name, c.before);
        FileSystemPackage package(folder.Path(), false);
        EXPECT_EQ(StoreCursorFile(package, *StreamOf(bytes)), name) << c.what;
        EXPECT_EQ(ReadBytes(folder.Path() / name), bytes) << c.what;
    }

    const TempFolder readOnlyFolder = TempFolder::Unique();
    FileSystemPackage readOnly(readOnlyFolder.Path(), true);
    // With a read-only package nothing can be stored, and the empty name tells the caller so.
    EXPECT_EQ(StoreCursorFile(readOnly, *StreamOf(bytes)), "");
}

TEST(CursorFileCache, AnIntactFileIsNotWrittenAgain)
{
    const std::string bytes = Fixture("System.ani");
    const TempFolder folder = TempFolder::Unique();
    folder.WriteFile(ExpectedName(bytes), bytes);
    const fs::path file = folder.Path() / ExpectedName(bytes);
    // An old, fixed time makes a rewrite visible: writing the file would set the time to now, even
    // if the bytes stayed the same.
    fs::last_write_time(file, 1000000);
    FileSystemPackage package(folder.Path(), false);
    EXPECT_EQ(StoreCursorFile(package, *StreamOf(bytes)), ExpectedName(bytes));
    EXPECT_EQ(fs::last_write_time(file), 1000000);
}

TEST(SystemCursors, CursorFilesLoadThroughTheUserDataFolderAndBadBytesGiveNothing)
{
    StartedApplication started;
    ASSERT_TRUE(started.started);
    Application& application = started.App();
    const fs::path userFolder = application.GetUserDataPackage()->GetRootPath();

    // A damaged file already there under the animated cursor's name is mended before loading.
    const std::string animated = Fixture("System.ani");
    fs::create_directories(userFolder / "Cursors");
    // The temporary stream closes at the end of this statement, so the damaged bytes are on disk
    // before the cursor is created.
    fs::ofstream(userFolder / ExpectedName(animated), std::ios::binary) << animated.substr(0, 100);

    for (const char* fixture : {"System.cur", "System.ani"})
    {
        const std::string bytes = Fixture(fixture);
        // The cast gives null both when no cursor was made and when it is of another class, so the
        // ASSERT below covers both.
        const auto cursor = boost::dynamic_pointer_cast<SystemCursorWin>(application.CreateSystemCursor(StreamOf(bytes)));
        ASSERT_TRUE(cursor) << fixture;
        EXPECT_TRUE(cursor->IsOwned());
        EXPECT_NE(cursor->GetHandle(), nullptr);
        // For System.ani this also shows the repair: the 100 bytes written above have been
        // replaced by the whole file.
        EXPECT_EQ(ReadBytes(userFolder / ExpectedName(bytes)), bytes) << fixture;
    }

    // Bytes that are no cursor, an empty stream and a null stream all end in a null pointer.
    EXPECT_FALSE(application.CreateSystemCursor(StreamOf("not a cursor at all")));
    EXPECT_FALSE(application.CreateSystemCursor(StreamOf("")));
    EXPECT_FALSE(application.CreateSystemCursor(nullptr));

    const auto arrow = boost::dynamic_pointer_cast<SystemCursorWin>(application.CreateDefaultSystemCursor());
    ASSERT_TRUE(arrow);
    // The default arrow is shared with the system, so the object must not count as its owner.
    EXPECT_FALSE(arrow->IsOwned());
}

TEST(SystemCursors, AnOwnedHandleGoesWithItsLastHolderAndTheArrowStays)
{
    StartedApplication started;
    ASSERT_TRUE(started.started);
    Application& application = started.App();
    // Plain handles do not keep a cursor alive, so they can be used to find out what became of it
    // once the objects are gone.
    HCURSOR owned = nullptr, arrow = nullptr;
    {
        // The block drops the local pointers at its end, which leaves the application as the one
        // holder of the chosen cursor.
        auto cursor = application.CreateSystemCursor(StreamOf(Fixture("System.cur")));
        ASSERT_TRUE(cursor);
        owned = boost::static_pointer_cast<SystemCursorWin>(cursor)->GetHandle();
        arrow = boost::static_pointer_cast<SystemCursorWin>(application.CreateDefaultSystemCursor())->GetHandle();
        application.SetCursor(cursor);
    }
    // The application still holds the chosen cursor.
    EXPECT_EQ(SetCursor(owned), owned);
    // This releases the last reference. The handle is destroyed with it, which is why destroying
    // it again fails on the next line.
    application.SetCursor(nullptr);
    EXPECT_FALSE(DestroyCursor(owned));
    EXPECT_TRUE(DestroyCursor(arrow));
    // The return value shows that the arrow was already current, and that DestroyCursor did not
    // take it away.
    EXPECT_EQ(SetCursor(arrow), arrow);
}

TEST(SystemCursors, ACursorObjectTakesTheAnimatedFileBeforeTheStaticOneElseTheArrow)
{
    const TempFolder content = TempFolder::Unique();
    // These models name Kavo::Object; CreateObject<Cursor> below still makes cursors, because the
    // caller gives the class.
    for (const char* name : {"Both", "Static", "None"})
        content.WriteFile(std::string("Cursors/") + name + ".xml", "<Model TYPE=\"Kavo::Object\"/>");
    content.WriteFile("Cursors/Both/System.ani", Fixture("System.ani"));
    content.WriteFile("Cursors/Both/System.cur", Fixture("System.cur"));
    content.WriteFile("Cursors/Static/System.cur", Fixture("System.cur"));
    // Gives "None" a folder that exists but holds no cursor file.
    content.WriteFile("Cursors/None/Readme.txt", "nothing here");

    StartedApplication started;
    ASSERT_TRUE(started.started);
    ASSERT_TRUE(started.App().GetStorage()->Mount(content.Path(), true));
    const fs::path userFolder = started.App().GetUserDataPackage()->GetRootPath();

    const auto both = CreateObject<Cursor>("Cursors/Both");
    EXPECT_EQ(both->GetName(), "Both");
    // The stored file shows which one was chosen. Both checks must come before "Cursors/Static" is
    // created, since that stores System.cur in the same user folder.
    EXPECT_TRUE(fs::exists(userFolder / ExpectedName(Fixture("System.ani"))));
    EXPECT_FALSE(fs::exists(userFolder / ExpectedName(Fixture("System.cur"))));

    const auto statik = CreateObject<Cursor>("Cursors/Static");
    EXPECT_TRUE(fs::exists(userFolder / ExpectedName(Fixture("System.cur"))));

    const auto none = CreateObject<Cursor>("Cursors/None");
    for (const auto& cursor : {both, statik, none})
        ASSERT_TRUE(cursor->GetSystemCursor()) << cursor->GetName();
    EXPECT_TRUE(boost::static_pointer_cast<SystemCursorWin>(both->GetSystemCursor())->IsOwned());
    EXPECT_TRUE(boost::static_pointer_cast<SystemCursorWin>(statik->GetSystemCursor())->IsOwned());
    EXPECT_FALSE(boost::static_pointer_cast<SystemCursorWin>(none->GetSystemCursor())->IsOwned());
}

// Content names the class in the model: the factory makes the cursor with its system cursor.
// Its Save writes its state into the model and leaves the files alone.
TEST(SystemCursors, AModelOfTypeCursorMakesACursorWhoseSaveUpdatesOnlyTheModel)
{
    const TempFolder content = TempFolder::Unique();
    const std::string model = "<Model TYPE=\"Kavo::Cursor\"/>";
    content.WriteFile("Cursors/Made.xml", model);
    content.WriteFile("Cursors/Made/System.cur", Fixture("System.cur"));
    StartedApplication started;
    ASSERT_TRUE(started.started);
    ASSERT_TRUE(started.App().GetStorage()->Mount(content.Path(), true));
    ASSERT_TRUE(GetObjectFactory() && GetObjectFactory()->IsRegistered("Kavo::Cursor"));

    // No class is given here, so it has to come from the model's TYPE, and the cast proves that it
    // did.
    const auto cursor = boost::dynamic_pointer_cast<Cursor>(Kavo::CreateObject(std::string("Cursors/Made")));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->GetName(), "Made");
    ASSERT_TRUE(cursor->GetSystemCursor());
    EXPECT_TRUE(boost::static_pointer_cast<SystemCursorWin>(cursor->GetSystemCursor())->IsOwned());

    cursor->pipes.render.Set(false);
    cursor->Save(true);
    const DataStorage& data = cursor->GetModel().GetData();
    ASSERT_TRUE(data.Has("Pipes"));
    // The default passed is true, so a missing "Render" entry fails the check just as a wrong
    // value would.
    EXPECT_FALSE(data.GetData("Pipes").GetBool("Render", true));
    EXPECT_EQ(ReadBytes(content.Path() / "Cursors/Made.xml"), model) << "no file is written";
}

} // namespace
