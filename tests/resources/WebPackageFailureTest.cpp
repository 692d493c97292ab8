/*
 * Drives WebPackage against a local fake server that can answer with an error status, hang up,
 * send a malformed reply or stall. A failure is judged by three things together: what the call
 * returns, how many errors are logged, and what List.xml holds on the server afterwards. That
 * index decides which files a package knows, so it has to agree with what the server really
 * stored. The later tests look at the request lines sent, to show that a file name cannot reach
 * outside the collection.
 */
#include "tests/resources/WebPackageTest.h"

#include "Kavo/resources/Storage.h"

#include "tests/support/LogCapture.h"

#include <chrono>
#include <functional>

using namespace Kavo;
using namespace KavoTest;
using Strings = std::vector<std::string>;
using Fault = FakeRestServer::Fault;

namespace
{

Fault Status(int status)
{
    Fault fault;
    fault.status = status;
    return fault;
}

Fault Hangup()
{
    Fault fault;
    fault.closeWithoutReply = true;
    return fault;
}

Fault Garbage()
{
    Fault fault;
    fault.malformedReply = true;
    return fault;
}

} // namespace

TEST(WebPackageMount, AClosedPortMountsNothingAndLogsOneGetError)
{
    std::string url;
    {
        // The server lives just long enough to give a URL; its end closes the port, so the mount
        // finds nothing listening there.
        FakeRestServer gone;
        url = gone.Url("/db/game");
    }
    LogCapture log;
    Storage storage;
    EXPECT_EQ(storage.Mount(url, false), nullptr);
    EXPECT_EQ(log.ErrorCount(), 1u);
    EXPECT_TRUE(log.Contains("WebPackage GET request error: "));
}

TEST_F(WebPackageTest, AMountWithoutCollectionOrReadableIndexFailsAndWritesNothing)
{
    struct Case
    {
        const char* what;
        std::function<void(FakeRestServer&)> prepare;
    };
    // A collection with no index does mount, as the transaction test below shows. An index that
    // cannot be read must be told apart from that, or a fresh one would replace the list of files
    // already there.
    const Case cases[] = {
        {"no collection", [](FakeRestServer&) {}},
        {"collection answers 500",
         [](FakeRestServer& s) { s.AddCollection(Collection); s.SetFault(Collection, Status(500)); }},
        {"index answers 500",
         [](FakeRestServer& s) { s.AddCollection(Collection); s.SetFault(Path("List.xml"), Status(500)); }},
        {"index hangs up",
         [](FakeRestServer& s) { s.AddCollection(Collection); s.SetFault(Path("List.xml"), Hangup()); }},
        {"index is damaged", [](FakeRestServer& s) { s.PutResource(Path("List.xml"), "<List><F>a.xml</F"); }},
    };
    for (const Case& c : cases)
    {
        FakeRestServer fresh;
        c.prepare(fresh);
        // Taken before the package is constructed, because mounting is when an index could be
        // written. The placeholder lets an absent index be compared in the same way.
        const std::string index = fresh.Resource(Path("List.xml")).value_or("(none)");
        WebPackage package(fresh.Url(Collection), false);
        EXPECT_FALSE(package.IsValid()) << c.what;
        EXPECT_EQ(fresh.Resource(Path("List.xml")).value_or("(none)"), index) << c.what;
    }
}

TEST_F(WebPackageTest, ErrorAnswersAndBrokenRepliesAreFailedRequests)
{
    struct Case
    {
        const char* what;
        const char* faultName;
        Fault fault;
        std::function<bool(WebPackage&)> request; // true when it reports success
        std::function<void(WebPackage&)> check;
        // A 404 is an ordinary answer and logs nothing, though the request still fails; the other
        // rows expect one error.
        std::size_t errorRows;
    };
    // These build the request and the check of a row. The inner lambdas copy the pointer to the
    // name, which is a string literal and so outlives them.
    auto open = [](const char* name) { return [=](WebPackage& p) { return p.OpenFile(name) != nullptr; }; };
    auto write = [](const char* name) { return [=](WebPackage& p) { return p.WriteFile(name, Bytes("new")); }; };
    auto remove = [](const char* name) { return [=](WebPackage& p) { return p.FileDelete(name); }; };
    auto unknown = [](const char* name) { return [=](WebPackage& p) { EXPECT_FALSE(p.FileExists(name)) << name; }; };
    auto known = [](const char* name) { return [=](WebPackage& p) { EXPECT_TRUE(p.FileExists(name)) << name; }; };
    auto nothing = [](WebPackage&) {};
    // After a failed write a new name must stay unknown, while a name listed before stays known.
    // This holds even when the file is accepted and only the index is refused, because a file
    // missing from the index would not be found by the next mount. A failed delete likewise leaves
    // the name in place.
    const Case cases[] = {
        {"GET 404 of a listed file", "a.xml", Status(404), open("a.xml"), nothing, 0},
        {"GET 500", "a.xml", Status(500), open("a.xml"), nothing, 1},
        {"GET hang-up", "a.xml", Hangup(), open("a.xml"), nothing, 1},
        {"listing 500", "", Status(500), [](WebPackage& p) { Strings n; return p.GetFiles("", n); }, nothing, 1},
        {"PUT 403 of a new file", "new.xml", Status(403), write("new.xml"), unknown("new.xml"), 1},
        {"PUT hang-up", "new.xml", Hangup(), write("new.xml"), unknown("new.xml"), 1},
        {"PUT garbage reply", "a.xml", Garbage(), write("a.xml"), known("a.xml"), 1},
        {"index PUT refused", "List.xml", Status(500), write("new.xml"), unknown("new.xml"), 1},
        {"DELETE 500", "a.xml", Status(500), remove("a.xml"), known("a.xml"), 1},
        {"DELETE hang-up", "a.xml", Hangup(), remove("a.xml"), known("a.xml"), 1},
    };
    for (const Case& c : cases)
    {
        // A new server for each row keeps the fault and files of one case out of the next.
        FakeRestServer fresh;
        fresh.PutResource(Path("a.xml"), "A");
        fresh.PutResource(Path("List.xml"), "<List><F>List.xml</F><F>a.xml</F></List>");
        WebPackage package(fresh.Url(Collection), false);
        ASSERT_TRUE(package.IsValid()) << c.what;
        const std::string index = *fresh.Resource(Path("List.xml"));
        // Set only after the mount, which has to succeed for the request itself to be tested.
        fresh.SetFault(Path(c.faultName), c.fault);
        LogCapture log;
        EXPECT_FALSE(c.request(package)) << c.what;
        EXPECT_EQ(log.ErrorCount(), c.errorRows) << c.what;
        c.check(package);
        // In the one row left out, the index is itself the target of the failed request.
        if (std::string(c.faultName) != "List.xml")
            EXPECT_EQ(*fresh.Resource(Path("List.xml")), index) << c.what << ": the index was rewritten";
    }
}

TEST_F(WebPackageTest, ATransactionIndexesOnlyTheFilesTheServerStored)
{
    server.AddCollection(Collection);
    auto package = Mount();
    // Only the second of the two files is refused, so the transaction ends half done.
    server.SetFault(Path("b.xml"), Status(507));
    LogCapture log;
    package->BeginTransaction(false);
    package->WriteFile("a.xml", Bytes("A"));
    package->WriteFile("b.xml", Bytes("B"));
    package->EndTransaction();
    // The index names the stored file and itself but not the refused one, so a later mount does
    // not list a file that the server lacks. The failed file is the only error logged.
    EXPECT_EQ(Index(), "<List><F>List.xml</F><F>a.xml</F></List>");
    EXPECT_TRUE(package->FileExists("a.xml"));
    EXPECT_FALSE(package->FileExists("b.xml"));
    EXPECT_EQ(log.ErrorCount(), 1u);
}

TEST_F(WebPackageTest, ASlowServerTimesOut)
{
    StoreFiles({"a.xml"});
    WebPackage::ClientOptions quick;
    // The reply is delayed by 3 seconds and reading gives up after 200 milliseconds. The limit of
    // 2 seconds below lies between the two: it allows for a slow machine, yet fails if the client
    // waits for the answer.
    quick.connect_timeout(std::chrono::milliseconds(500)).read_timeout(std::chrono::milliseconds(200));
    WebPackage package(Url(), false, quick);
    ASSERT_TRUE(package.IsValid());
    Fault slow;
    slow.delay = std::chrono::seconds(3);
    server.SetFault(Path("a.xml"), slow);

    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(package.OpenFile("a.xml"), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(log.ErrorCount(), 1u);
}

TEST_F(WebPackageTest, NamesCannotChangeTheRequestTarget)
{
    StoreFiles({"a.xml"});
    auto package = Mount();
    // Forgets the requests made by mounting, so that what Sent returns comes from the calls below.
    server.ClearRequests();

    for (const char* name : {"../x.xml", "a/../../x.xml", "..\\x.xml", "/x.xml", "\\x.xml", ""})
        EXPECT_FALSE(package->WriteFile(name, Bytes("x"))) << name;
    Strings names;
    EXPECT_FALSE(package->DirectoryExists(".."));
    EXPECT_FALSE(package->GetFiles("../..", names));
    EXPECT_FALSE(package->GetDirectoriesRecursive("/", names));
    // The names are refused before anything is sent, so the result does not depend on how a server
    // would resolve "..".
    EXPECT_TRUE(Sent().empty());

    // Every other byte travels percent-encoded within its element, and reads back unchanged.
    const std::string odd = "My Levels/a b?c#d%e;f&g+h:é.xml";
    ASSERT_TRUE(package->WriteFile(odd, Bytes("odd")));
    // The slash stays as the separator between elements, and é becomes %C3%A9 because it is two
    // bytes in UTF-8. Only the first request is compared, since the index is sent as well.
    EXPECT_EQ(Sent().at(0), "PUT /db/game/My%20Levels/a%20b%3Fc%23d%25e%3Bf%26g%2Bh%3A%C3%A9.xml");
    EXPECT_EQ(Text(package->OpenFile(odd)), "odd");
    EXPECT_TRUE(package->GetFilesRecursive("", names));
    // Names come in byte order, in which the capital M sorts before the small a.
    EXPECT_EQ(names, Strings({"My Levels/a b?c#d%e;f&g+h:é.xml", "a.xml"}));
    EXPECT_TRUE(package->GetFiles("My Levels", names));
    EXPECT_EQ(names, Strings({"a b?c#d%e;f&g+h:é.xml"}));
}

TEST_F(WebPackageTest, TheIndexIsEscapedAndHostileIndexEntriesAreIgnored)
{
    // The parent path, the empty name and the absolute path are dropped one by one, so a bad entry
    // does not cost the mount or its good neighbours.
    server.PutResource(Path("List.xml"),
                       "<List><F>List.xml</F><F>../up.xml</F><F></F><F>/abs.xml</F><F>ok.xml</F></List>");
    auto package = Mount();
    ASSERT_TRUE(package->IsValid());
    EXPECT_TRUE(package->FileExists("ok.xml"));
    for (const char* name : {"../up.xml", "", "/abs.xml"})
        EXPECT_FALSE(package->FileExists(name)) << name;

    ASSERT_TRUE(package->WriteFile("Tom & Jerry <1>.xml", Bytes("x")));
    // The write replaces the whole index, so the ignored entries disappear from it. Markup
    // characters are escaped, and the new mount below has to turn them back into the same name.
    EXPECT_EQ(Index(), "<List><F>List.xml</F><F>Tom &amp; Jerry &lt;1&gt;.xml</F><F>ok.xml</F></List>");
    EXPECT_TRUE(Mount()->FileExists("Tom & Jerry <1>.xml"));
}

TEST_F(WebPackageTest, ListedNamesThatLeaveOrLoopAreLeftOut)
{
    StoreFiles({"ok.xml"});
    // The fake server lists stored paths element by element, as given.
    for (const char* stored : {"../evil.xml", "/loop.xml", "./dot.xml", "c\\d.xml"})
        server.PutResource(Path(stored), "x");
    auto package = Mount();
    server.ClearRequests();
    LogCapture log;

    Strings names;
    EXPECT_TRUE(package->GetFilesRecursive("", names));
    EXPECT_EQ(names, Strings({"ok.xml"}));
    // A single request shows that no refused name was followed as a folder: an empty or "."
    // element would lead back to this same collection, and ".." would leave it.
    EXPECT_EQ(Sent(), Strings({"GET /db/game"}));
    EXPECT_TRUE(package->GetDirectoriesRecursive("", names));
    EXPECT_TRUE(names.empty());
    // Four names are left out and two listings were made, with one warning for each name in each
    // listing.
    EXPECT_EQ(log.WarningCount(), 8u);
}
