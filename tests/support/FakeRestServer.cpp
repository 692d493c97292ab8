/*
 * An HTTP server on Boost.Asio and Beast, run by one background thread, with its contents held in
 * maps behind one mutex. Accept turns a connection into a Session, which reads a request, has Impl
 * record it and look up a fault, waits out the delay, then misbehaves or sends what Serve builds.
 * The public methods change or copy the same maps from the caller's thread under the same lock.
 * Wire paths are normalised by ServedPath, paths given by tests by the simpler PathOf, and the two
 * results must agree for a lookup to succeed.
 */
#include "tests/support/FakeRestServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <strings.h>
#include <thread>

namespace KavoTest
{

namespace
{

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace wire = boost::beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using Reply = wire::response<wire::string_body>;

// Normalises without decoding: "/db/a/" becomes "/db/a", and "/" becomes the empty string, which
// is also what ServedPath yields for the root.
std::string PathOf(const std::string& target)
{
    std::string path = target.substr(0, target.find('?'));
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// Gives -1 for a character that is no hex digit, on which PercentDecoded keeps the "%" as plain
// text.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Decodes in a single pass, so "%2541" yields "%41" and not "A".
std::string PercentDecoded(const std::string& text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // An escape needs two more characters; a cut-off or malformed one such as "%4" or "%G1"
        // leaves low at -1 and its "%" is copied as it is.
        const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low < 0)
        {
            decoded += text[i];
            continue;
        }
        // "%2F" gives 2 * 16 + 15 = 47, the slash.
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

// The path a request reaches: decoded, "." and ".." resolved.
std::string ServedPath(const std::string& target)
{
    // Decoding comes before the split, so encoded dots and slashes act like plain ones:
    // "/db/a/%2E%2E/b" becomes "/db/b".
    const std::string decoded = PercentDecoded(target.substr(0, target.find('?')));
    std::vector<std::string> elements;
    std::string element;
    // The added slash flushes the last element. Empty elements are dropped, so doubled slashes
    // collapse.
    for (char c : decoded + "/")
    {
        if (c != '/')
        {
            element += c;
            continue;
        }
        if (element == "..")
        {
            // A ".." at the root has nothing to remove and is ignored.
            if (!elements.empty())
                elements.pop_back();
        }
        else if (!element.empty() && element != ".")
            elements.push_back(element);
        element.clear();
    }
    std::string path;
    for (const std::string& kept : elements)
        path += "/" + kept;
    return path;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The listing puts attribute values in double quotes, so an apostrophe needs no escape.
std::string EscapeAttribute(const std::string& text)
{
    std::string escaped;
    for (char c : text)
    {
        switch (c)
        {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

Reply MakeReply(int status, std::string body, const char* contentType)
{
    // 11 is Beast's notation for HTTP/1.1.
    Reply reply(static_cast<wire::status>(status), 11);
    reply.set(wire::field::server, "FakeRestServer");
    reply.set(wire::field::content_type, contentType);
    reply.keep_alive(false);
    reply.body() = std::move(body);
    // Derives Content-Length from the body, so it has to come after the body is set.
    reply.prepare_payload();
    return reply;
}

// The error page of the database's servlet container.
Reply ErrorPage(int status, const std::string& path)
{
    const std::string reason(wire::obsolete_reason(static_cast<wire::status>(status)));
    const std::string title = "Error " + std::to_string(status) + " " + reason;
    return MakeReply(status,
                     "<html>\n<head>\n<title>" + title + "</title>\n</head>\n<body><h2>HTTP ERROR " +
                         std::to_string(status) + "</h2>\n<p>Problem accessing " + path +
                         ". Reason:\n<pre>    " + reason + "</pre></p>\n</body>\n</html>\n",
                     "text/html;charset=ISO-8859-1");
}

std::string Listing(const std::string& path, const std::set<std::string>& collections,
                    const std::set<std::string>& resources)
{
    const char* attributes = R"( created="2024-01-01T00:00:00.000Z" owner="admin" group="dba" permissions="rwxr-xr-x")";
    std::string xml = "<exist:result xmlns:exist=\"http://exist.sourceforge.net/NS/exist\">\n";
    xml += "<exist:collection name=\"" + EscapeAttribute(path) + "\"" + attributes + ">\n";
    for (const std::string& name : collections)
        xml += "<exist:collection name=\"" + EscapeAttribute(name) + "\"" + attributes + "/>\n";
    for (const std::string& name : resources)
        xml += "<exist:resource name=\"" + EscapeAttribute(name) + "\"" + attributes + "/>\n";
    xml += "</exist:collection>\n</exist:result>\n";
    return xml;
}

} // namespace

class FakeRestServer::Impl
{
public:
    // Port 0 lets the system pick a free port, which local_endpoint then reports.
    Impl() : acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0))
    {
        port = acceptor.local_endpoint().port();
        // The first accept is queued before the thread starts, because io.run() returns as soon as
        // it has no work.
        Accept();
        thread = std::thread([this] { io.run(); });
    }

    ~Impl()
    {
        // Stopping makes run() return without waiting for open connections, and the join ensures
        // that no handler uses the maps while they are destroyed. Handlers still pending go with
        // io, and their Sessions with them.
        io.stop();
        thread.join();
    }

    // Records the request and tells how to misbehave for it.
    Fault Record(const Request& request)
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(request);
        const std::string path = ServedPath(request.target);
        auto fault = faults.find(path);
        if (fault != faults.end())
            return fault->second;
        // The first match in byte-wise order wins, not the deepest: with faults below "/db" and
        // "/db/a", a request for "/db/a/x" gets the one of "/db". The added slash keeps "/dbx"
        // out.
        for (const auto& below : faultsBelow)
            if (path == below.first || StartsWith(path, below.first + "/"))
                return below.second;
        return Fault();
    }

    // Holds the lock for the whole request. Get, Delete and CollectionExists rely on that and must
    // not lock again, since a std::mutex cannot be taken twice by one thread.
    Reply Serve(const Request& request)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::string path = ServedPath(request.target);
        if (request.method == "PUT")
        {
            // Replaces an existing body, with 201 either way. Parent collections need no entry, as
            // CollectionExists infers them from the stored paths.
            resources[path] = request.body;
            return MakeReply(201, "", "text/plain");
        }
        if (request.method == "GET")
            return Get(path);
        if (request.method == "DELETE")
            return Delete(path);
        return ErrorPage(405, path);
    }

    // A resource wins over a collection of the same path, and a generated collection over stored
    // ones. Something stored below a generated collection can thus be fetched by its own path but
    // is missing from the listings.
    Reply Get(const std::string& path) const
    {
        auto resource = resources.find(path);
        if (resource != resources.end())
            return MakeReply(200, resource->second, "application/octet-stream");
        for (const auto& generated : generatedCollections)
            if (path == generated.first || StartsWith(path, generated.first + "/"))
                return GeneratedListing(path, generated.first, generated.second);
        if (!CollectionExists(path))
            return ErrorPage(404, path);

        // Sets merge repeated names: for "/db", the resources "/db/a/x" and "/db/a/y" leave "a/x"
        // and "a/y", which give one collection "a".
        std::set<std::string> childCollections, childResources;
        const std::string prefix = path + "/";
        for (const auto& stored : resources)
            if (StartsWith(stored.first, prefix))
                AddChild(stored.first.substr(prefix.size()), childCollections, childResources);
        // The appended slash makes AddChild file the name as a collection; "/db/a" would otherwise
        // leave "a" and be listed as a resource.
        for (const std::string& collection : collections)
            if (StartsWith(collection, prefix))
                AddChild(collection.substr(prefix.size()) + "/", childCollections, childResources);
        return MakeReply(200, Listing(path, childCollections, childResources), "application/xml");
    }

    struct Generated
    {
        unsigned width;
        unsigned depth;
    };

    // The level is the number of slashes after the top: below "/db/gen", the path "/db/gen/d0/d1"
    // is at level 2, so depth 3 still gives it children and depth 2 an empty listing. Only the
    // level counts; the names on the way are not checked.
    static Reply GeneratedListing(const std::string& path, const std::string& top, const Generated& shape)
    {
        const auto level = static_cast<unsigned>(std::count(path.begin() + top.size(), path.end(), '/'));
        std::set<std::string> children;
        for (unsigned i = 0; level < shape.depth && i < shape.width; ++i)
            children.insert("d" + std::to_string(i));
        return MakeReply(200, Listing(path, children, {}), "application/xml");
    }

    static void AddChild(const std::string& rest, std::set<std::string>& childCollections,
                         std::set<std::string>& childResources)
    {
        const std::size_t slash = rest.find('/');
        if (slash == std::string::npos)
            childResources.insert(rest);
        else
            childCollections.insert(rest.substr(0, slash));
    }

    // Looks at stored entries only, so a collection that exists merely as a generated one gets a
    // 404. A collection implied by its resources disappears with the last of them.
    Reply Delete(const std::string& path)
    {
        if (resources.erase(path) > 0)
            return MakeReply(200, "", "text/plain");
        if (!CollectionExists(path))
            return ErrorPage(404, path);
        const std::string prefix = path + "/";
        EraseBelow(resources, prefix);
        EraseBelow(collections, prefix);
        collections.erase(path);
        return MakeReply(200, "", "text/plain");
    }

    template <class Container>
    static void EraseBelow(Container& container, const std::string& prefix)
    {
        // Sorted order puts all keys with the prefix next to each other, starting at lower_bound.
        // The loop has no increment because erase returns the next iterator.
        for (auto it = container.lower_bound(prefix); it != container.end() && StartsWith(Key(*it), prefix);)
            it = container.erase(it);
    }

    static const std::string& Key(const std::string& key) { return key; }
    // The const in the pair's first type matches the map's element type. Without it the argument
    // would be converted to a temporary, and the returned reference would dangle.
    static const std::string& Key(const std::pair<const std::string, std::string>& entry) { return entry.first; }

    bool CollectionExists(const std::string& path) const
    {
        // The first key not less than the prefix decides, since any key below the collection would
        // sort there. "/db-x" does not interfere with "/db/": "-" sorts before "/", so lower_bound
        // skips it.
        const std::string prefix = path + "/";
        auto resource = resources.lower_bound(prefix);
        auto collection = collections.lower_bound(prefix);
        return collections.count(path) > 0 ||
               (resource != resources.end() && StartsWith(resource->first, prefix)) ||
               (collection != collections.end() && StartsWith(*collection, prefix));
    }

    // Guards the containers below, which the server thread and the callers of the public methods
    // share.
    mutable std::mutex mutex;
    std::map<std::string, std::string> resources;
    std::set<std::string> collections;
    std::map<std::string, Fault> faults;
    std::map<std::string, Fault> faultsBelow;
    std::map<std::string, Generated> generatedCollections;
    std::vector<Request> requests;
    // Written before the thread starts and not changed afterwards, so it is read without the lock.
    std::uint16_t port = 0;

private:
    class Session;
    void Accept();

    // Declared before the acceptor, which is built on it and must be destroyed first.
    asio::io_context io;
    tcp::acceptor acceptor;
    std::thread thread;
};

// One connection: read one request, record it, answer it (or misbehave), close.
class FakeRestServer::Impl::Session : public std::enable_shared_from_this<Session>
{
public:
    // The timer asks the member for its executor, as the parameter of the same name has already
    // been moved from.
    Session(tcp::socket socket, Impl& server)
        : socket(std::move(socket)), timer(this->socket.get_executor()), server(server)
    {
        // No limit; boost::none would trip Boost 1.74's parser on any Content-Length.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    }

    // Separate from the constructor because shared_from_this needs a shared_ptr that already owns
    // the object. Handlers hold such a pointer, so the Session lives while an operation is pending
    // and its socket closes when the last one ends.
    void Start()
    {
        wire::async_read(socket, buffer, parser,
                         [self = shared_from_this()](error_code ec, std::size_t) { self->OnRequest(ec); });
    }

private:
    void OnRequest(error_code ec)
    {
        // A request that fails to parse or arrive is not recorded; returning drops the last
        // reference and so the connection.
        if (ec)
            return;
        request = ToRecord(parser.get());
        // A copy, so ClearFaults does not alter an answer under way. As recording precedes the
        // delay, a request whose client gives up waiting is still listed.
        const FakeRestServer::Fault fault = server.Record(request);
        timer.expires_after(fault.delay);
        // A timer instead of a sleep leaves the single server thread free for other connections.
        timer.async_wait([self = shared_from_this(), fault](error_code) { self->Answer(fault); });
    }

    // When a fault sets several fields, the first one tested here wins; only the delay combines
    // with the others. Every faulty answer bypasses Serve, so a PUT that meets one stores nothing.
    void Answer(const FakeRestServer::Fault& fault)
    {
        if (fault.closeWithoutReply)
        {
            error_code ignored;
            socket.shutdown(tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
            return;
        }
        if (fault.malformedReply)
        {
            asio::async_write(socket, asio::buffer(garbage),
                              [self = shared_from_this()](error_code, std::size_t) { self->Finish(); });
            return;
        }
        if (fault.declaredLength != 0)
        {
            // The few bytes are sent and the connection stays open, as if the rest were on its way.
            head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                   std::to_string(fault.declaredLength) + "\r\nConnection: close\r\n\r\nthe start";
            asio::async_write(socket, asio::buffer(head),
                              [self = shared_from_this()](error_code, std::size_t) { self->WaitForClose(); });
            return;
        }
        if (fault.endlessBody)
        {
            head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n"
                   "Connection: close\r\n\r\n";
            // Chunk sizes are written in hex: 10000 is 65536, the number of "x" that follow. The
            // zero-sized chunk that would end the body is not sent.
            chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
            asio::async_write(socket, asio::buffer(head),
                              [self = shared_from_this()](error_code ec, std::size_t) { self->SendChunks(ec); });
            return;
        }
        if (fault.trickleBytes != 0)
        {
            head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                   std::to_string(fault.trickleBytes) + "\r\nConnection: close\r\n\r\n";
            asio::async_write(socket, asio::buffer(head), [self = shared_from_this(), fault](error_code ec, std::size_t) {
                if (!ec)
                    self->Trickle(fault.trickleBytes, fault.trickleInterval);
            });
            return;
        }
        reply = fault.status != 0 ? ErrorPage(fault.status, PathOf(request.target)) : server.Serve(request);
        wire::async_write(socket, reply, [self = shared_from_this()](error_code, std::size_t) { self->Finish(); });
    }

    // Ends only the sending side; the socket itself closes when the calling handler releases the
    // Session.
    void Finish()
    {
        error_code ignored;
        socket.shutdown(tcp::socket::shutdown_send, ignored);
    }

    // Until the client hangs up.
    void SendChunks(error_code ec)
    {
        if (ec)
            return;
        // The next write starts when the previous one completes, so just one is in flight and a
        // slow reader holds the loop back.
        asio::async_write(socket, asio::buffer(chunk),
                          [self = shared_from_this()](error_code next, std::size_t) { self->SendChunks(next); });
    }

    // One byte now, the next one an interval later, until the body is out or the client hung up.
    void Trickle(std::size_t left, std::chrono::milliseconds interval)
    {
        // With 3 bytes, the calls run with left at 3, 2, 1 and 0. The pause also follows the last
        // byte, so the connection ends one interval after the body is complete.
        if (left == 0)
        {
            Finish();
            return;
        }
        asio::async_write(socket, asio::buffer(trickled), [self = shared_from_this(), left, interval](error_code ec,
                                                                                                 std::size_t) {
            if (ec)
                return;
            self->timer.expires_after(interval);
            self->timer.async_wait([self, left, interval](error_code) { self->Trickle(left - 1, interval); });
        });
    }

    // Reads nothing but the end of the connection, which the client brings.
    void WaitForClose()
    {
        // The pending read is what keeps the Session, and with it the connection, alive.
        socket.async_read_some(asio::buffer(sink), [self = shared_from_this()](error_code ec, std::size_t) {
            if (!ec)
                self->WaitForClose();
        });
    }

    // The target is kept undecoded, so a test can check how the client encoded it.
    static FakeRestServer::Request ToRecord(const wire::request<wire::string_body>& message)
    {
        FakeRestServer::Request record;
        record.method = std::string(message.method_string());
        record.target = std::string(message.target());
        for (const auto& field : message)
            record.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        record.body = message.body();
        return record;
    }

    // Must stay ahead of the timer, whose initialiser uses it.
    tcp::socket socket;
    asio::steady_timer timer;
    Impl& server;
    beast::flat_buffer buffer;
    wire::request_parser<wire::string_body> parser;
    FakeRestServer::Request request;
    // Like the strings below, a member because an asynchronous write only refers to the data,
    // which must last until its handler runs.
    Reply reply;
    const std::string garbage = "this is not an HTTP reply\r\n\r\n";
    const std::string trickled = "x";
    std::string head;
    std::string chunk;
    std::array<char, 512> sink;
};

// Accepts one connection and then queues itself again; an aborted accept ends the chain, while any
// other error only skips that connection.
void FakeRestServer::Impl::Accept()
{
    acceptor.async_accept([this](error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted)
            return;
        if (!ec)
            std::make_shared<Session>(std::move(socket), *this)->Start();
        Accept();
    });
}

std::string FakeRestServer::Request::Header(const std::string& name) const
{
    for (const auto& header : headers)
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0)
            return header.second;
    return std::string();
}

// Tells a missing header (0) from one with an empty value, which Header cannot.
std::size_t FakeRestServer::Request::HeaderCount(const std::string& name) const
{
    std::size_t count = 0;
    for (const auto& header : headers)
        count += strcasecmp(header.first.c_str(), name.c_str()) == 0;
    return count;
}

FakeRestServer::FakeRestServer() : impl(std::make_unique<Impl>()) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
FakeRestServer::~FakeRestServer() = default;

std::uint16_t FakeRestServer::Port() const
{
    return impl->port;
}

std::string FakeRestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(impl->port) + path;
}

// The key is not decoded: "/db/a%20b" is stored with its "%20", while a GET of "/db/a%20b" looks
// for "/db/a b" and misses it. A client reaches it with "/db/a%2520b".
void FakeRestServer::PutResource(const std::string& path, const std::string& content)
{
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->resources[PathOf(path)] = content;
}

void FakeRestServer::AddCollection(const std::string& path)
{
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->collections.insert(PathOf(path));
}

std::optional<std::string> FakeRestServer::Resource(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(impl->mutex);
    auto resource = impl->resources.find(PathOf(path));
    if (resource == impl->resources.end())
        return std::nullopt;
    return resource->second;
}

std::vector<std::string> FakeRestServer::ResourcePaths() const
{
    std::lock_guard<std::mutex> lock(impl->mutex);
    std::vector<std::string> paths;
    for (const auto& resource : impl->resources)
        paths.push_back(resource.first);
    return paths;
}

void FakeRestServer::SetGeneratedCollections(const std::string& path, unsigned width, unsigned depth)
{
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->generatedCollections[PathOf(path)] = {width, depth};
}

// Requests are matched by their decoded path, so the fault's path is given decoded too. Setting it
// again replaces the earlier fault.
void FakeRestServer::SetFault(const std::string& path, const Fault& fault)
{
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->faults[PathOf(path)] = fault;
}

void FakeRestServer::SetFaultBelow(const std::string& path, const Fault& fault)
{
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->faultsBelow[PathOf(path)] = fault;
}

void FakeRestServer::ClearFaults()
{
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->faults.clear();
    impl->faultsBelow.clear();
}

// Returns a copy, which later requests do not change.
std::vector<FakeRestServer::Request> FakeRestServer::Requests() const
{
    std::lock_guard<std::mutex> lock(impl->mutex);
    return impl->requests;
}

void FakeRestServer::ClearRequests()
{
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->requests.clear();
}

} // namespace KavoTest
