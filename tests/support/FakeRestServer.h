#pragma once

// An in-memory stand-in for the XML database's REST interface, for tests of code that talks HTTP.
//
// It listens on 127.0.0.1 on a free port from construction to destruction, on a thread of its own,
// and answers one request per connection (HTTP/1.1, "Connection: close"):
// - PUT stores the body as the resource at the request's path (201);
// - GET returns a resource's content (200), or, for a collection, the listing
//       <exist:result xmlns:exist="http://exist.sourceforge.net/NS/exist">
//         <exist:collection name="/the/path" ...>
//           <exist:collection name="sub" .../> <exist:resource name="file.xml" .../> ...
//         </exist:collection>
//       </exist:result>
//   with sub-collections first, each group in byte-wise order;
// - DELETE removes a resource, or a collection with everything below it (200);
// - a missing resource or collection gets a 404 whose HTML body holds "<title>Error 404".
// A collection exists when something is stored below it or it was added with AddCollection.
// A request's path is its target up to any "?", percent-decoded, with "." and ".." elements
// resolved and one trailing "/" dropped, as a real server takes it; listings show stored names
// as they are. PutResource and AddCollection take paths as given (no decoding), so a test can
// store names a client could never send. Every request is recorded before it is answered.

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace KavoTest
{

class FakeRestServer
{
public:
    struct Request
    {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers; // in the order received
        std::string body;

        // The value of the first header of that name (case-insensitive); empty when there is none.
        std::string Header(const std::string& name) const;
        // How many headers of that name (case-insensitive) the request carried.
        std::size_t HeaderCount(const std::string& name) const;
    };

    // How the server misbehaves for one path, whatever the method.
    struct Fault
    {
        int status = 0;                      // answer with this status and an error page instead
        std::chrono::milliseconds delay{0}; // wait this long before answering
        bool closeWithoutReply = false;      // close the connection instead of answering
        bool malformedReply = false;         // answer with bytes that are not HTTP
        std::uint64_t declaredLength = 0;    // answer 200 declaring a body this long; send a few bytes of it
        bool endlessBody = false;            // answer 200 with a chunked body that never ends
        // Answer 200 with a body of trickleBytes bytes sent one at a time, trickleInterval apart
        // (or until the client hangs up).
        std::size_t trickleBytes = 0;
        std::chrono::milliseconds trickleInterval{0};
    };

    FakeRestServer();
    ~FakeRestServer();
    FakeRestServer(const FakeRestServer&) = delete;
    FakeRestServer& operator=(const FakeRestServer&) = delete;

    std::uint16_t Port() const;
    // "http://127.0.0.1:<port>" followed by the path (which should begin with "/").
    std::string Url(const std::string& path = std::string()) const;

    void PutResource(const std::string& path, const std::string& content);
    void AddCollection(const std::string& path);
    std::optional<std::string> Resource(const std::string& path) const;
    // Every stored resource path, in byte-wise order.
    std::vector<std::string> ResourcePaths() const;

    // A GET of the collection at the path, or of any collection below it, lists `width`
    // sub-collections "d0", "d1", ..., down to `depth` levels below the path (for ever by default).
    void SetGeneratedCollections(const std::string& path, unsigned width,
                                 unsigned depth = std::numeric_limits<unsigned>::max());

    void SetFault(const std::string& path, const Fault& fault);
    // The fault for the path and every path below it that has none of its own.
    void SetFaultBelow(const std::string& path, const Fault& fault);
    void ClearFaults();

    std::vector<Request> Requests() const;
    void ClearRequests();

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace KavoTest
