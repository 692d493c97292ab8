/*
 * Drives the HTTP client over loopback connections against FakeRestServer, which stores resources,
 * records requests and plays faults set for a path. Failures come out of the response, when body()
 * or status() is called, and not out of the call that makes the request; ExpectFailureMentioning
 * and the bare status() calls build on that. The reply parser is also tested alone, fed with
 * pieces of text and no connection. StalledListener supplies a case the fake server does not, a
 * connect that gets no answer. The last tests check the fake server itself, as the others depend
 * on its behaviour.
 */
#include "platform/netlib/HttpClient.h"
#include "platform/netlib/HttpReplyReader.h"
#include "tests/support/FakeRestServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <thread>

namespace
{

using boost::network::header;
using Client = boost::network::http::client;
using KavoTest::FakeRestServer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using tcp = boost::asio::ip::tcp;

// Gives the request a Content-Type of its own, which later tests expect to arrive once or to be
// replaced.
Client::request XmlRequest(const std::string& url)
{
    Client::request request(url);
    request << header("Content-Type", "application/xml");
    return request;
}

void ExpectFailureMentioning(const Client::response& response, const std::string& fragment)
{
    // ADD_FAILURE records that nothing was thrown. When something was, the message has to contain
    // the fragment, which keeps a failure of another kind from passing for the expected one.
    try
    {
        response.body();
        ADD_FAILURE() << "no exception";
    }
    catch (const std::exception& error)
    {
        EXPECT_NE(std::string(error.what()).find(fragment), std::string::npos) << error.what();
    }
}

Client FastClient()
{
    // Short enough for the time-out tests to finish soon, and shorter than the default, so that
    // elapsed time tells which setting was in force.
    return Client(Client::options().connect_timeout(milliseconds(300)).read_timeout(milliseconds(300)));
}

TEST(HttpClient, PutGetDeleteRoundTrip)
{
    FakeRestServer server;
    Client client;
    const std::string url = server.Url("/exist/rest/db/game/Levels/One.xml");

    EXPECT_EQ(client.put(XmlRequest(url), "<Level/>").status(), 201);
    // Looks into the server's store directly, so a fault in PUT cannot be hidden by a matching one
    // in GET.
    EXPECT_EQ(server.Resource("/exist/rest/db/game/Levels/One.xml"), "<Level/>");

    Client::response fetched = client.get(XmlRequest(url));
    EXPECT_EQ(fetched.status(), 200);
    EXPECT_EQ(fetched.body(), "<Level/>");

    EXPECT_EQ(client.delete_(XmlRequest(url)).status(), 200);
    // A missing resource is an ordinary reply: the status is 404 and the error page can be read as
    // the body.
    Client::response missing = client.get(XmlRequest(url));
    EXPECT_EQ(missing.status(), 404);
    EXPECT_NE(missing.body().find("<title>Error 404"), std::string::npos);
}

TEST(HttpClient, BinaryBodiesArriveUnchanged)
{
    FakeRestServer server;
    // Since 7 is odd, i * 7 runs through all 256 byte values, zeros and line ends included, and
    // repeats after 256 bytes. A client that treats the body as text would alter it.
    std::string bytes(300000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);

    Client client;
    // Asking for the status makes a failed PUT throw here, before the GET could report a confusing
    // difference.
    client.put(XmlRequest(server.Url("/blob")), bytes).status();
    EXPECT_EQ(client.get(XmlRequest(server.Url("/blob"))).body(), bytes);
}

TEST(HttpClient, EveryMethodSendsHostAndTheCallersContentTypeOnce)
{
    FakeRestServer server;
    server.PutResource("/db/a.xml", "x");
    Client client;
    const std::string url = server.Url("/db/a.xml");

    // Each status is known before the next request starts, so the server records the three in this
    // order.
    client.get(XmlRequest(url)).status();
    client.put(XmlRequest(url), "<A/>").status();
    client.delete_(XmlRequest(url)).status();

    const std::vector<FakeRestServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const char* methods[] = {"GET", "PUT", "DELETE"};
    for (std::size_t i = 0; i < requests.size(); ++i)
    {
        SCOPED_TRACE(methods[i]);
        EXPECT_EQ(requests[i].method, methods[i]);
        EXPECT_EQ(requests[i].target, "/db/a.xml");
        // Host has to name the port along with the address.
        EXPECT_EQ(requests[i].Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
        EXPECT_EQ(requests[i].HeaderCount("Content-Type"), 1u);
        EXPECT_EQ(requests[i].Header("Content-Type"), "application/xml");
    }
    // The length is the client's own work, as the caller never sets it: "<A/>" has 4 bytes.
    EXPECT_EQ(requests[1].Header("Content-Length"), "4");
    EXPECT_EQ(requests[1].body, "<A/>");
}

TEST(HttpClient, PutContentTypeReplacesTheRequestsOwn)
{
    FakeRestServer server;
    // The request already carries application/xml. The third argument has to take its place, since
    // adding it would send two headers.
    Client().put(XmlRequest(server.Url("/t.txt")), "text", "text/plain").status();

    const FakeRestServer::Request sent = server.Requests().at(0);
    EXPECT_EQ(sent.HeaderCount("Content-Type"), 1u);
    EXPECT_EQ(sent.Header("Content-Type"), "text/plain");
}

TEST(HttpClient, TargetIsSentExactlyAsWritten)
{
    FakeRestServer server;
    struct Case
    {
        std::string pathAndQuery;
        std::string target;
    };
    // An empty path becomes "/", and nothing else is touched: %2F is not decoded into a slash, %41
    // does not become A, unescaped letters stay as they are and double slashes are kept.
    const Case cases[] = {
        {"", "/"},
        {"/", "/"},
        {"/db/a%20b/%2Fc.xml", "/db/a%20b/%2Fc.xml"},
        {"/db/Ünïcode.xml", "/db/Ünïcode.xml"},
        {"/db/list?_howmany=10&x=%41", "/db/list?_howmany=10&x=%41"},
        {"/db//double//", "/db//double//"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pathAndQuery);
        // Drops the requests of earlier rows, so the count of 1 below belongs to this row and also
        // shows that nothing was sent twice.
        server.ClearRequests();
        Client().get(Client::request(server.Url(c.pathAndQuery))).status();
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0].target, c.target);
    }
}

TEST(HttpClient, ErrorStatusIsAnAnswerNotAFailure)
{
    FakeRestServer server;
    server.PutResource("/db/broken.xml", "content");
    FakeRestServer::Fault fault;
    // A 500 comes as a complete HTTP reply, so status and body must be readable without an
    // exception, unlike the broken connections in the next test.
    fault.status = 500;
    server.SetFault("/db/broken.xml", fault);

    Client::response response = Client().get(XmlRequest(server.Url("/db/broken.xml")));
    EXPECT_EQ(response.status(), 500);
    EXPECT_NE(response.body().find("<title>Error 500"), std::string::npos);
}

TEST(HttpClient, TransportFailuresThrowFromBodyAndStatus)
{
    FakeRestServer server;
    struct Case
    {
        const char* name;
        FakeRestServer::Fault fault;
    };
    FakeRestServer::Fault closed, garbage;
    closed.closeWithoutReply = true;
    garbage.malformedReply = true;
    const Case cases[] = {{"connection closed without reply", closed}, {"reply that is not HTTP", garbage}};

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        server.SetFault("/db/x", c.fault);
        Client::response response = Client().get(XmlRequest(server.Url("/db/x")));
        // status() is asked after body() has already thrown, so the response has to keep its
        // failure and report it again.
        EXPECT_THROW(response.body(), std::exception);
        EXPECT_THROW(response.status(), std::exception);
    }
}

TEST(HttpClient, BodiesBeyondTheLimitFailTheRequest)
{
    FakeRestServer server;
    // The limit itself is still allowed: 10 bytes pass with a limit of 10 and 11 fail.
    server.PutResource("/db/ten", "0123456789");
    server.PutResource("/db/eleven", "0123456789A");
    FakeRestServer::Fault declared, endless;
    // Announces 5 GiB, more than a 32-bit number can hold.
    declared.declaredLength = 5ull << 30;
    // A body without end can be refused only while it is being read, so the limit has to be
    // checked as bytes arrive.
    endless.endlessBody = true;
    server.SetFault("/db/declared", declared);
    server.SetFault("/db/endless", endless);
    const Client client(Client::options().body_limit(10));
    EXPECT_EQ(client.get(XmlRequest(server.Url("/db/ten"))).body(), "0123456789");
    for (const char* path : {"/db/eleven", "/db/declared", "/db/endless"})
    {
        SCOPED_TRACE(path);
        ExpectFailureMentioning(client.get(XmlRequest(server.Url(path))), "read: body limit exceeded");
    }
    // The default is 64 MiB, or 67108864 bytes.
    EXPECT_EQ(Client::options().body_limit(), 64u << 20);
}

// The read time-out starts again with every byte; the deadline counts the whole request. A
// deadline of 0 sets none.
TEST(HttpClient, TheDeadlineEndsARequestThatTricklesOn)
{
    FakeRestServer server;
    FakeRestServer::Fault slow, short_;
    slow.trickleBytes = 200; // ten seconds at the least
    slow.trickleInterval = milliseconds(50);
    short_.trickleBytes = 4;
    short_.trickleInterval = milliseconds(20);
    server.SetFault("/db/slow", slow);
    server.SetFault("/db/short", short_);
    // A byte every 50 ms keeps restarting the read time-out of 5000 ms, so the deadline of 300 ms
    // is what ends the request.
    const Client bounded(Client::options().read_timeout(milliseconds(5000)).deadline(milliseconds(300)));
    ExpectFailureMentioning(bounded.get(XmlRequest(server.Url("/db/slow"))),
                            "the request took longer than its deadline of 300 ms");
    // If 0 were taken as a deadline that has already passed, this short reply would fail as well.
    const Client unbounded(Client::options().read_timeout(milliseconds(5000)).deadline(milliseconds(0)));
    EXPECT_EQ(unbounded.get(XmlRequest(server.Url("/db/short"))).body(), "xxxx");
    EXPECT_EQ(Client::options().deadline(), milliseconds(60000));
}

// A connection may deliver a reply in pieces of any size, down to single bytes.
TEST(HttpReplyReader, RepliesSplitAnywhereReadTheSame)
{
    // In the first chunked reply the sizes 3 and 2 give "abc" and "de"; the ";x=y" after a size is
    // an extension and does not enter the body. A trailer after the last chunk is dropped too. The
    // HTTP/1.0 reply states no length, so its body runs until the connection ends.
    struct Case
    {
        std::string reply;
        unsigned status;
        std::string body;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello"},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", 404, ""},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;x=y\r\nde\r\n0\r\n\r\n", 200,
         "abcde"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nTrailer: t\r\n\r\n", 200, ""},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 200, ""},
        {"HTTP/1.0 200 OK\r\n\r\nto the end", 200, "to the end"},
    };
    for (const Case& c : cases)
    {
        // Goes from single bytes up to the whole reply at once, so that cuts fall inside the
        // status line, headers, chunk sizes and line ends.
        for (std::size_t piece = 1; piece <= c.reply.size(); ++piece)
        {
            SCOPED_TRACE(c.reply + " in pieces of " + std::to_string(piece));
            boost::network::http::detail::ReplyReader reader(1024);
            // The last piece is cut to what remains: 20 bytes in pieces of 8 would go in as 8, 8
            // and 4.
            for (std::size_t at = 0; at < c.reply.size() && !reader.IsDone(); at += piece)
                reader.Add(c.reply.data() + at, std::min(piece, c.reply.size() - at));
            // Marks the end of the connection. The reply without a length is complete only now;
            // for one that is already done the call must change nothing.
            reader.Finish();
            ASSERT_TRUE(reader.IsDone());
            const auto reply = reader.Release();
            EXPECT_EQ(reply.status, c.status);
            EXPECT_EQ(reply.body, c.body);
        }
    }
}

TEST(HttpClient, MalformedUriFailsInTheResponseNotWhenRequested)
{
    // In order: two schemes other than http, no "//", no host, a port above 65535, a port with a
    // letter in it, a user name before the host, and an empty string.
    const char* uris[] = {"https://127.0.0.1/db", "ftp://host/x", "http:relative", "http:///db",
                          "http://host:99999/db", "http://host:8o/db", "http://user@host/db", ""};
    for (const char* uri : uris)
    {
        SCOPED_TRACE(uri);
        // Stands outside EXPECT_THROW on purpose: an exception from get itself would fail the
        // test.
        Client::response response = Client().get(XmlRequest(uri));
        EXPECT_THROW(response.body(), std::exception);
    }
}

TEST(HttpClient, ClosedPortFailsQuickly)
{
    std::string url;
    {
        // The server is gone at the end of this scope, so its port is closed again while the URL
        // still names it.
        FakeRestServer gone;
        url = gone.Url("/db");
    }
    const Clock::time_point start = Clock::now();
    Client::response response = Client().get(XmlRequest(url));
    // Refused at once, not given up after the connect time-out (a bound that holds under any load).
    EXPECT_LT(Clock::now() - start, Client::options().connect_timeout());
    ExpectFailureMentioning(response, "connect: Connection refused");
}

// A listener that never accepts, with its queue filled, leaves further connects unanswered.
class StalledListener
{
public:
    // Port 0 lets the system choose a free one; Url asks the acceptor which it was.
    StalledListener() : acceptor(io, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0))
    {
        // Asks for the shortest queue. The system may still admit a connection or so, which is why
        // several fillers connect and not just one.
        acceptor.listen(0);
        // An asynchronous connect sends its SYN at once; io never runs, so nothing waits for it.
        for (tcp::socket& filler : fillers)
            filler.async_connect(acceptor.local_endpoint(), [](boost::system::error_code) {});
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/"; }

private:
    // Has to stay first: acceptor and sockets are built from it, and members are destroyed in
    // reverse order, so it also outlives them.
    boost::asio::io_context io;
    tcp::acceptor acceptor;
    // A socket needs its io_context when constructed, so the array cannot be left to default
    // construction and names each element.
    std::array<tcp::socket, 4> fillers{tcp::socket(io), tcp::socket(io), tcp::socket(io), tcp::socket(io)};
};

TEST(HttpClient, UnansweredConnectTripsTheConnectTimeout)
{
    // Must live until the request is over, because closing the listener would turn the silence
    // into a refusal.
    StalledListener listener;
    const Clock::time_point start = Clock::now();
    Client::response response = FastClient().get(XmlRequest(listener.Url()));
    ExpectFailureMentioning(response, "connect: The socket was closed due to a timeout");
    // The short time-out tripped, not the default one.
    EXPECT_LT(Clock::now() - start, Client::options().connect_timeout());
}

TEST(HttpClient, SilentServerTripsTheReadTimeout)
{
    FakeRestServer server;
    server.PutResource("/db/slow.xml", "late");
    struct Case
    {
        milliseconds delay;
        bool answered;
    };
    // The silent case waits 3000 ms against FastClient's read time-out of 300 ms, a wide margin
    // for a slow machine.
    const Case cases[] = {{milliseconds(50), true}, {milliseconds(3000), false}};

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.delay.count());
        FakeRestServer::Fault fault;
        fault.delay = c.delay;
        // Sets the fault for the same path again, so each row runs with its own delay.
        server.SetFault("/db/slow.xml", fault);

        const Clock::time_point start = Clock::now();
        // The answered case waits with the default read time-out, far above its delay under any load.
        Client::response response = (c.answered ? Client() : FastClient()).get(XmlRequest(server.Url("/db/slow.xml")));
        if (c.answered)
        {
            EXPECT_EQ(response.body(), "late");
            // The checks below belong to the request that was given up.
            continue;
        }
        // Given up before the server would have answered.
        EXPECT_LT(Clock::now() - start, c.delay);
        ExpectFailureMentioning(response, "read: The socket was closed due to a timeout");
    }
}

TEST(HttpClient, OneClientCarriesRequestsFromSeveralThreads)
{
    FakeRestServer server;
    Client client;
    std::vector<std::thread> threads;
    // Sized before any thread starts and never resized after that. Each thread writes its own
    // element, so no lock is needed.
    std::vector<std::string> bodies(8);
    for (std::size_t i = 0; i < bodies.size(); ++i)
    {
        server.PutResource("/db/" + std::to_string(i), "body " + std::to_string(i));
        // The index is captured by value because the loop goes on changing i while the thread
        // runs; the rest is shared by reference and outlives the join.
        threads.emplace_back([&, i] { bodies[i] = client.get(XmlRequest(server.Url("/db/" + std::to_string(i)))).body(); });
    }
    // The bodies may be read only after the join, as the threads write them until then.
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < bodies.size(); ++i)
        EXPECT_EQ(bodies[i], "body " + std::to_string(i));
}

// The fake server's listings, read the way the web package reads them.
std::vector<std::string> ListedNames(const std::string& listing, const char* kind)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(listing.c_str())) << listing;
    std::vector<std::string> names;
    // pugixml does not resolve namespaces, so the names are matched with their prefix as written.
    // The outer element is the listed collection itself, and its direct children of the given kind
    // are returned in document order.
    for (pugi::xml_node listed : document.document_element().children("exist:collection"))
        for (pugi::xml_node child : listed.children(kind))
            names.push_back(child.attribute("name").value());
    return names;
}

TEST(FakeRestServer, ListsCollectionsAndResources)
{
    FakeRestServer server;
    server.PutResource("/db/game/List.xml", "<List/>");
    server.PutResource("/db/game/b.xml", "b");
    server.PutResource("/db/game/Levels/One.xml", "1");
    // Nothing lies directly in Art, yet it has to be listed because of what is deeper down. Deep
    // itself must not appear, as it is no direct child of game.
    server.PutResource("/db/game/Art/Deep/x.png", "x");
    server.AddCollection("/db/game/Empty");
    Client client;

    // A path with a slash at the end must give the same listing as one without.
    for (const char* path : {"/db/game", "/db/game/"})
    {
        SCOPED_TRACE(path);
        const std::string listing = client.get(XmlRequest(server.Url(path))).body();
        EXPECT_EQ(ListedNames(listing, "exist:collection"), (std::vector<std::string>{"Art", "Empty", "Levels"}));
        // The order goes by character code, in which capitals come first: "List.xml" stands before
        // "b.xml".
        EXPECT_EQ(ListedNames(listing, "exist:resource"), (std::vector<std::string>{"List.xml", "b.xml"}));
    }
    // An empty collection is a listing without resources, while an unknown path is a 404.
    EXPECT_EQ(ListedNames(client.get(XmlRequest(server.Url("/db/game/Empty"))).body(), "exist:resource"),
              std::vector<std::string>{});
    EXPECT_EQ(client.get(XmlRequest(server.Url("/db/other"))).status(), 404);
}

TEST(FakeRestServer, DeletingACollectionRemovesEverythingBelowIt)
{
    FakeRestServer server;
    server.PutResource("/db/game/a.xml", "a");
    server.PutResource("/db/game/Sub/b.xml", "b");
    // Begins with the same letters as "/db/game" but is not below it. A delete that compares bare
    // prefixes would take this resource too.
    server.PutResource("/db/gamer/c.xml", "c");

    EXPECT_EQ(Client().delete_(XmlRequest(server.Url("/db/game"))).status(), 200);
    EXPECT_EQ(server.ResourcePaths(), std::vector<std::string>{"/db/gamer/c.xml"});
    // A second delete finds nothing, which shows that the collection itself went along with its
    // contents.
    EXPECT_EQ(Client().delete_(XmlRequest(server.Url("/db/game"))).status(), 404);
}

} // namespace
