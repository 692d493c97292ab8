// A server that answers with what no honest collection holds: every answer fails within the
// package's bounds and never comes back as wrong content.
#include "tests/resources/WebPackageTest.h"

#include "tests/support/LogCapture.h"

#include <functional>

using namespace Kavo;
using namespace KavoTest;
using Strings = std::vector<std::string>;
using Fault = FakeRestServer::Fault;

TEST_F(WebPackageTest, RecursiveListingsEndAtTheirDepthAndRequestBounds)
{
    struct Case
    {
        const char* what;
        unsigned width; // sub-collections in every listing
        unsigned depth; // levels that have sub-collections
        std::size_t requests;
        const char* row;
    } cases[] = {
        {"ever deeper", 1, std::numeric_limits<unsigned>::max(), WebPackage::MaxListingDepth + 1,
         "goes deeper than 64 folders"},
        {"too wide", 40, 2, WebPackage::MaxListingRequests, "needs more than 1024 requests"},
    };
    for (const Case& c : cases)
    {
        FakeRestServer hostile;
        hostile.AddCollection(Collection);
        hostile.SetGeneratedCollections(Path("Deep"), c.width, c.depth);
        WebPackage package(hostile.Url(Collection), true);
        ASSERT_TRUE(package.IsValid()) << c.what;
        // Files for one case and folders for the other: both walk alike.
        for (bool folders : {c.width > 1})
        {
            hostile.ClearRequests();
            LogCapture log;
            Strings names{"stale"};
            EXPECT_FALSE(folders ? package.GetDirectoriesRecursive("Deep", names)
                                 : package.GetFilesRecursive("Deep", names))
                << c.what;
            EXPECT_TRUE(names.empty()) << c.what;
            EXPECT_EQ(hostile.Requests().size(), c.requests) << c.what;
            EXPECT_EQ(log.ErrorCount(), 1u) << c.what;
            EXPECT_TRUE(log.Contains("listing of \"Deep\" in " + hostile.Url(Collection) + " " + c.row)) << c.what;
        }
    }
}

// A server that answers every request late, and every listing with one folder deeper: within the
// depth and request bounds it could hold a walk or a mount for hours, but each ends at a deadline
// of its own.
TEST_F(WebPackageTest, SlowWalksAndMountsEndAtTheirOwnDeadlines)
{
    using std::chrono::milliseconds;
    FakeRestServer hostile;
    hostile.AddCollection(Collection);
    hostile.SetGeneratedCollections(Path("Deep"), 1);
    const std::string url = hostile.Url(Collection);
    // Mounted while the server is quick; each answer then comes 400 ms late.
    WebPackage::Options options;
    options.listing_deadline(milliseconds(1500)).mount_deadline(milliseconds(600));
    options.read_timeout(std::chrono::seconds(10));
    WebPackage package(url, true, WebPackage::Options(options).mount_deadline(WebPackage::MountDeadline));
    ASSERT_TRUE(package.IsValid());
    Fault slow;
    slow.delay = milliseconds(400);
    hostile.SetFaultBelow(Collection, slow);

    struct Case
    {
        const char* what;
        std::function<bool()> succeeds;
        std::string row;
    };
    const Case cases[] = {
        {"a listing walk",
         [&] {
             Strings names{"stale"};
             return package.GetFilesRecursive("Deep", names) || !names.empty();
         },
         "WebPackage: the listing of \"Deep\" in " + url + " took longer than its deadline of 1500 ms; it is given up"},
        // Two requests: the collection, then its index.
        {"a mount", [&] { return WebPackage(url, true, options).IsValid(); },
         "WebPackage: mounting " + url + " took longer than its deadline of 600 ms; it is given up"},
    };
    for (const Case& c : cases)
    {
        hostile.ClearRequests();
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(c.succeeds()) << c.what;
        // Without the deadline the walk would take 65 answers, 26 seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6)) << c.what;
        EXPECT_LE(hostile.Requests().size(), 4u) << c.what;
        EXPECT_TRUE(log.Contains(c.row)) << c.what;
        // The deadline's row, and the row of the request it cut short, if one was under way.
        EXPECT_LE(log.ErrorCount(), 2u) << c.what;
    }
}

TEST_F(WebPackageTest, ABoundedTreeListsWhole)
{
    std::string deep = "d";
    for (unsigned level = 1; level < WebPackage::MaxListingDepth; ++level)
        deep += "/d";
    StoreFiles({deep + "/bottom.xml", "top.xml"});
    auto package = Mount(true);
    LogCapture log;
    Strings names;
    EXPECT_TRUE(package->GetFilesRecursive("", names));
    EXPECT_EQ(names, Strings({deep + "/bottom.xml", "top.xml"}));
    EXPECT_EQ(log.ErrorCount(), 0u);
}

TEST_F(WebPackageTest, HugeAndEndlessBodiesFailTheRequest)
{
    struct Case
    {
        const char* what;
        Fault fault;
    };
    Fault declared, endless;
    declared.declaredLength = 5ull << 30;
    endless.endlessBody = true;
    const Case cases[] = {{"declared 5 GiB", declared}, {"endless chunks", endless}};
    for (const Case& c : cases)
    {
        FakeRestServer hostile;
        hostile.PutResource(Path("a.png"), "small");
        hostile.PutResource(Path("List.xml"), "<List><F>List.xml</F><F>a.png</F></List>");
        WebPackage package(hostile.Url(Collection), true);
        ASSERT_TRUE(package.IsValid()) << c.what;
        hostile.SetFault(Path("a.png"), c.fault);
        hostile.SetFault(Path("Folder"), c.fault);
        LogCapture log;
        EXPECT_EQ(package.OpenFile("a.png"), nullptr) << c.what;
        Strings names;
        EXPECT_FALSE(package.GetFiles("Folder", names)) << c.what;
        EXPECT_EQ(log.ErrorCount(), 2u) << c.what;
        EXPECT_TRUE(log.Contains("WebPackage GET request error: read: body limit exceeded")) << c.what;
    }
}

// A "." element reaches the collection itself, whose listing would come back as the file.
TEST_F(WebPackageTest, DotNamesAreNeverSent)
{
    StoreFiles({"a.xml"});
    server.PutResource(Path("List.xml"),
                       "<List><F>List.xml</F><F>a.xml</F><F>.</F><F>./a.xml</F><F>s/./a.xml</F></List>");
    LogCapture log;
    auto package = Mount();
    ASSERT_TRUE(package->IsValid());
    EXPECT_EQ(log.WarningCount(), 3u);
    server.ClearRequests();

    Strings names;
    for (const char* name : {".", "./a.xml", "s/./a.xml", ".\\a.xml", "s\\.\\a.xml"})
    {
        EXPECT_FALSE(package->FileExists(name)) << name;
        EXPECT_EQ(package->OpenFile(name), nullptr) << name;
        EXPECT_FALSE(package->DirectoryExists(name)) << name;
        EXPECT_FALSE(package->GetFiles(name, names)) << name;
        EXPECT_FALSE(package->GetFilesRecursive(name, names)) << name;
        EXPECT_FALSE(package->WriteFile(name, Bytes("x"))) << name;
        EXPECT_FALSE(package->FileDelete(name)) << name;
    }
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Text(package->OpenFile("a.xml")), "a.xml");
}

// Names are what the listing says: a "%" in a stored name is part of it, and it is encoded on
// the way out like any other byte.
TEST_F(WebPackageTest, ListedNamesAreTakenAsTheyStand)
{
    server.PutResource(Path("pct%41.txt"), "percent");
    server.PutResource(Path("pctA.txt"), "wrong file");
    server.PutResource(Path("sub%2Fdir/in.txt"), "inside");
    server.PutResource(Path("%2E%2E/up.txt"), "not up");
    server.PutResource(Path("List.xml"), "<List><F>List.xml</F><F>pct%41.txt</F><F>sub%2Fdir/in.txt</F>"
                                         "<F>%2E%2E/up.txt</F></List>");
    auto package = Mount(true);
    server.ClearRequests();

    Strings names;
    EXPECT_TRUE(package->GetFilesRecursive("", names));
    EXPECT_EQ(names, Strings({"%2E%2E/up.txt", "sub%2Fdir/in.txt", "pct%41.txt", "pctA.txt"}));
    EXPECT_TRUE(package->GetDirectories("", names));
    EXPECT_EQ(names, Strings({"%2E%2E", "sub%2Fdir"}));
    EXPECT_EQ(Text(package->OpenFile("pct%41.txt")), "percent");
    EXPECT_EQ(Text(package->OpenFile("sub%2Fdir/in.txt")), "inside");
    EXPECT_EQ(Text(package->OpenFile("%2E%2E/up.txt")), "not up");
    EXPECT_EQ(Sent().at(Sent().size() - 3), "GET /db/game/pct%2541.txt");
    EXPECT_EQ(Sent().at(Sent().size() - 2), "GET /db/game/sub%252Fdir/in.txt");
    EXPECT_EQ(Sent().back(), "GET /db/game/%252E%252E/up.txt");
}

// A server that sends its reply a byte at a time never lets the read time-out strike, as it starts
// again with every byte; the request's deadline ends the request, whatever its method.
TEST_F(WebPackageTest, ATricklingServerIsCutOffAtTheRequestDeadline)
{
    EXPECT_EQ(WebPackage::DefaultClientOptions().deadline(), WebPackage::RequestDeadline);
    StoreFiles({"a.png"});
    WebPackage::ClientOptions options = WebPackage::DefaultClientOptions();
    // The deadline leaves the mount's own small requests room on a loaded machine.
    options.read_timeout(std::chrono::seconds(10)).deadline(std::chrono::milliseconds(2000));
    WebPackage package(Url(), false, options);
    ASSERT_TRUE(package.IsValid());
    // Ten seconds at the least for the whole reply; the server stops by itself once the client is gone.
    Fault trickle;
    trickle.trickleBytes = 200;
    trickle.trickleInterval = std::chrono::milliseconds(50);
    server.SetFault(Path("a.png"), trickle);

    LogCapture log;
    EXPECT_EQ(package.OpenFile("a.png"), nullptr);
    EXPECT_FALSE(package.WriteFile("a.png", Bytes("new")));
    ASSERT_EQ(log.ErrorCount(), 2u);
    EXPECT_TRUE(log.Contains("WebPackage GET request error: the request took longer than its deadline of 2000 ms"));
    EXPECT_TRUE(log.Contains("WebPackage PUT request error: the request took longer than its deadline of 2000 ms"));
}
