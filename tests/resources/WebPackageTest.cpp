/*
 * Pins down what a web package asks of its server and what it answers by itself. Mounting reads
 * the collection and its index List.xml; from then on the index decides which files exist, while
 * contents and listings come from the server. Writes and deletes are sent first and the index
 * after them, if its names changed. Many tests clear the fake server's record after mounting and
 * then compare the exact order of requests.
 */
#include "tests/resources/WebPackageTest.h"

#include "Kavo/application/WorkerPool.h"
#include "Kavo/resources/FileSystemPackage.h"
#include "Kavo/resources/Storage.h"

#include <algorithm>
#include <chrono>

using namespace Kavo;
using namespace KavoTest;
using Strings = std::vector<std::string>;

// The second GET finds no List.xml, so the mount stores an index that names only itself. Where an
// index exists, as in the next test, a mount sends just the two GETs.
TEST_F(WebPackageTest, MountingAnEmptyCollectionStoresAnIndexOfItself)
{
    server.AddCollection(Collection);
    auto package = Mount();
    ASSERT_TRUE(package->IsValid());
    EXPECT_EQ(Sent(), Strings({"GET /db/game", "GET /db/game/List.xml", "PUT /db/game/List.xml"}));
    for (const FakeRestServer::Request& request : server.Requests())
        EXPECT_EQ(request.Header("Content-Type"), "application/xml") << request.method;
    EXPECT_EQ(Index(), "<List><F>List.xml</F></List>");
    EXPECT_TRUE(package->FileExists("List.xml"));
    EXPECT_EQ(package->GetType(), PackageType::Web);
}

TEST_F(WebPackageTest, TheIndexDecidesWhichFilesExist)
{
    StoreFiles({"Models/Menu.xml"});
    server.PutResource(Path("Unlisted.xml"), "not in the index");
    auto package = Mount();
    ASSERT_TRUE(package->IsValid());
    EXPECT_EQ(Sent(), Strings({"GET /db/game", "GET /db/game/List.xml"}));

    server.ClearRequests();
    EXPECT_TRUE(package->FileExists("Models/Menu.xml"));
    EXPECT_FALSE(package->FileExists("Unlisted.xml"));
    // The server holds this resource, but a name the index lacks is refused without a request, as
    // the empty record below shows.
    EXPECT_EQ(package->OpenFile("Unlisted.xml"), nullptr);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Text(package->OpenFile("Models/Menu.xml")), "Models/Menu.xml");
    EXPECT_EQ(Sent(), Strings({"GET /db/game/Models/Menu.xml"}));
}

TEST_F(WebPackageTest, WritingANewFileStoresItAndThenTheIndex)
{
    server.AddCollection(Collection);
    auto package = Mount();
    server.ClearRequests();

    ASSERT_TRUE(package->WriteFile("Textures/chip.png", Bytes("png bytes")));
    // In this order the stored index never names a file whose upload has not been sent yet.
    EXPECT_EQ(Sent(), Strings({"PUT /db/game/Textures/chip.png", "PUT /db/game/List.xml"}));
    EXPECT_EQ(server.Requests().at(0).Header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(server.Requests().at(1).Header("Content-Type"), "application/xml");
    EXPECT_EQ(Index(), "<List><F>List.xml</F><F>Textures/chip.png</F></List>");
    EXPECT_TRUE(package->FileExists("Textures/chip.png"));

    server.ClearRequests();
    ASSERT_TRUE(package->WriteFile("Textures/chip.png", Bytes("new bytes")));
    // The name is already listed, so new contents leave the index as it was and cost one request
    // instead of two.
    EXPECT_EQ(Sent(), Strings({"PUT /db/game/Textures/chip.png"}));
    EXPECT_EQ(Text(package->OpenFile("Textures/chip.png")), "new bytes");

    // An empty file is a file.
    ASSERT_TRUE(package->WriteFile("Empty.xml", Bytes("")));
    EXPECT_EQ(Text(package->OpenFile("Empty.xml")), "");
}

TEST_F(WebPackageTest, ATransactionSendsItsWritesAtTheEndAndTheIndexOnce)
{
    StoreFiles({"a.xml"});
    auto package = Mount();
    server.ClearRequests();

    package->BeginTransaction(false);
    // Inside a transaction, true means accepted and not stored: nothing is sent, and a new name
    // stays unknown until the end.
    EXPECT_TRUE(package->WriteFile("a.xml", Bytes("A")));
    EXPECT_TRUE(package->WriteFile("b.png", Bytes("B")));
    EXPECT_TRUE(package->WriteFile("c/d.xml", Bytes("D")));
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(package->FileExists("b.png"));

    package->EndTransaction();
    EXPECT_EQ(Sent(), Strings({"PUT /db/game/a.xml", "PUT /db/game/b.png", "PUT /db/game/c/d.xml",
                               "PUT /db/game/List.xml"}));
    EXPECT_EQ(Index(), "<List><F>List.xml</F><F>a.xml</F><F>b.png</F><F>c/d.xml</F></List>");
    EXPECT_TRUE(package->FileExists("c/d.xml"));

    server.ClearRequests();
    package->BeginTransaction(false);
    package->WriteFile("dropped.xml", Bytes("x"));
    package->BeginTransaction(false); // replaces the open one
    package->WriteFile("a.xml", Bytes("A2"));
    package->EndTransaction();
    package->EndTransaction(); // none open: nothing
    // The dropped file went with the replaced transaction, and a.xml is already listed, so not
    // even the index is sent.
    EXPECT_EQ(Sent(), Strings({"PUT /db/game/a.xml"}));
}

TEST_F(WebPackageTest, AParallelTransactionFinishesAfterItsPackageWasUnloaded)
{
    server.AddCollection(Collection);
    FakeRestServer::Fault slow;
    // The delay on the first file keeps the transaction busy while the package leaves its scope,
    // so the remaining PUTs have to work without it.
    slow.delay = std::chrono::milliseconds(300);
    server.SetFault(Path("a.xml"), slow);
    WorkerPool pool(1);
    {
        auto package = Mount();
        package->SetWorkerPool(&pool);
        package->BeginTransaction(true);
        package->WriteFile("a.xml", Bytes("A"));
        package->WriteFile("b.xml", Bytes("B"));
        package->EndTransaction();
    }
    // The checks below rely on this call returning only once the queued transaction is done, its
    // index included.
    pool.Shutdown();
    EXPECT_EQ(server.Resource(Path("a.xml")), "A");
    EXPECT_EQ(server.Resource(Path("b.xml")), "B");
    EXPECT_EQ(Index(), "<List><F>List.xml</F><F>a.xml</F><F>b.xml</F></List>");
}

TEST_F(WebPackageTest, DeletingAFileRemovesItFromServerAndIndex)
{
    StoreFiles({"a.xml", "sub/b.xml"});
    auto package = Mount();
    server.ClearRequests();

    ASSERT_TRUE(package->FileDelete("a.xml"));
    EXPECT_EQ(Sent(), Strings({"DELETE /db/game/a.xml", "PUT /db/game/List.xml"}));
    EXPECT_FALSE(package->FileExists("a.xml"));
    EXPECT_EQ(server.Resource(Path("a.xml")), std::nullopt);
    EXPECT_EQ(Index(), "<List><F>List.xml</F><F>sub/b.xml</F></List>");

    server.ClearRequests();
    EXPECT_FALSE(package->FileDelete("unknown.xml"));
    EXPECT_FALSE(package->DirectoryDelete("sub")); // a collection, not a known file
    EXPECT_TRUE(Sent().empty());
}

TEST_F(WebPackageTest, DeletingTheRootEmptiesTheCollectionButKeepsAnIndex)
{
    StoreFiles({"a.xml", "sub/b.xml"});
    auto package = Mount();
    server.ClearRequests();

    // The empty name stands for the collection itself. Its DELETE takes List.xml along with the
    // rest, so a fresh index has to follow.
    ASSERT_TRUE(package->DirectoryDelete(""));
    EXPECT_EQ(Sent(), Strings({"DELETE /db/game", "PUT /db/game/List.xml"}));
    EXPECT_EQ(server.ResourcePaths(), Strings({"/db/game/List.xml"}));
    EXPECT_EQ(Index(), "<List><F>List.xml</F></List>");
    EXPECT_FALSE(package->FileExists("sub/b.xml"));
}

TEST_F(WebPackageTest, ListingsFollowTheCollections)
{
    StoreFiles({"a.xml", "Models/Menu.xml", "Models/Chips/Red.xml", "Textures/chip.png"});
    auto package = Mount();
    Strings names;

    EXPECT_TRUE(package->GetFiles("", names));
    EXPECT_EQ(names, Strings({"a.xml"})); // the index is not one of the package's files
    EXPECT_TRUE(package->GetDirectories("", names));
    EXPECT_EQ(names, Strings({"Models", "Textures"}));
    EXPECT_TRUE(package->GetFiles("Models", names));
    EXPECT_EQ(names, Strings({"Menu.xml"}));
    // A folder's contents come before the files of the same level, so Models/Chips/Red.xml
    // precedes Models/Menu.xml and a.xml is last. Names are relative to the folder asked for:
    // started at Models/, the walk gives Chips/Red.xml.
    EXPECT_TRUE(package->GetFilesRecursive("", names));
    EXPECT_EQ(names, Strings({"Models/Chips/Red.xml", "Models/Menu.xml", "Textures/chip.png", "a.xml"}));
    EXPECT_TRUE(package->GetFilesRecursive("Models/", names));
    EXPECT_EQ(names, Strings({"Chips/Red.xml", "Menu.xml"}));
    EXPECT_TRUE(package->GetDirectoriesRecursive("", names));
    EXPECT_EQ(names, Strings({"Models", "Models/Chips", "Textures"}));

    EXPECT_TRUE(package->DirectoryExists("Models/Chips"));
    EXPECT_FALSE(package->DirectoryExists("None"));
    // The vector still holds the three folders of the last listing; a failed call must clear it
    // and not leave old entries.
    EXPECT_FALSE(package->GetFiles("None", names));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(package->GetFilesRecursive("None", names));
}

TEST_F(WebPackageTest, AReadOnlyPackageReadsButSendsNoWrite)
{
    StoreFiles({"a.xml"});
    auto package = Mount(true);
    ASSERT_TRUE(package->IsValid());
    server.ClearRequests();
    EXPECT_FALSE(package->WriteFile("b.xml", Bytes("B")));
    EXPECT_FALSE(package->FileDelete("a.xml"));
    EXPECT_FALSE(package->DirectoryCreate("c"));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Text(package->OpenFile("a.xml")), "a.xml");
}

TEST_F(WebPackageTest, AFolderUploadedToTheServerReadsLikeTheFolder)
{
    FileSystemPackage folder("data/web/game", true);
    Strings files, folders;
    ASSERT_TRUE(folder.GetFilesRecursive("", files));
    ASSERT_TRUE(folder.GetDirectoriesRecursive("", folders));
    // With a missing or nearly empty sample folder the comparisons below would prove little.
    ASSERT_GE(files.size(), 5u);

    server.AddCollection(Collection);
    {
        auto upload = Mount();
        // One transaction for the whole upload, so the index is sent once at the end and not after
        // each new file.
        upload->BeginTransaction(false);
        for (const std::string& name : files)
            upload->WriteFile(name, boost::shared_ptr<MemoryStream>(folder.OpenFile(name)));
        upload->EndTransaction();
    }

    Storage storage;
    Storage::PackagePtr web = storage.Mount(Url(), true);
    ASSERT_TRUE(web);
    ASSERT_EQ(web->GetType(), PackageType::Web);
    Strings webFiles, webFolders;
    ASSERT_TRUE(web->GetFilesRecursive("", webFiles));
    ASSERT_TRUE(web->GetDirectoriesRecursive("", webFolders));
    // The two packages may list in different orders, so the names are sorted before they are
    // compared.
    for (Strings* names : {&files, &folders, &webFiles, &webFolders})
        std::sort(names->begin(), names->end());
    EXPECT_EQ(webFiles, files);
    EXPECT_EQ(webFolders, folders);
    for (const std::string& name : files)
    {
        EXPECT_TRUE(web->FileExists(name)) << name;
        EXPECT_EQ(Text(web->OpenFile(name)), Text(folder.OpenFile(name))) << name;
        // The first member of the result is the package that served the file.
        EXPECT_EQ(storage.OpenFile(name).first, web) << name;
    }
    EXPECT_EQ(web->GetDirectorySize("Models"), folder.GetDirectorySize("Models"));
    EXPECT_EQ(web->GetDirectoryFilesCount(""), folder.GetDirectoryFilesCount(""));
}
