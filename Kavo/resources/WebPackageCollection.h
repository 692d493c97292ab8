#pragma once

#include "platform/netlib/HttpClient.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Kavo
{

class MemoryStream;

// The server side of a web package: the collection's URL, the HTTP client and the package's
// index of file names, kept on the server as "List.xml". The package and the background end of
// its transactions share it, so a job that outlives the package touches only this. Every
// operation may be called from any thread.
class WebPackageCollection
{
public:
    using ClientOptions = boost::network::http::client::options;
    using Clock = std::chrono::steady_clock;
    // When a request must have ended at the latest: its own deadline is cut to what is left. A
    // request is not sent once the time has passed (Failed, without a row: the caller reports it).
    using Until = Clock::time_point;
    static constexpr Until NoEnd = Until::max();

    enum class Answer
    {
        Found,
        Missing, // the server answered 404
        Failed,  // a refused name, a transport failure or any other error status (logged)
    };

    static const char* const IndexName;

    WebPackageCollection(const std::string& rootUrl, const ClientOptions& options);

    // "" is the collection itself.
    Answer Get(const std::string& name, std::string& body, Until until = NoEnd) const;
    bool Put(const std::string& name, const MemoryStream& data, Until until = NoEnd) const;
    bool Delete(const std::string& name) const;

    bool IsKnownFile(const std::string& name) const;

    // Reads the index from the server, or stores a new one when the server has none (a read-only
    // package only starts one in memory). False when the index can be neither read nor stored.
    bool LoadIndex(bool readOnly, Until until = NoEnd);
    // Adds the names and stores the index when one of them was new (or always, with
    // storeAlways). When storing fails, the new names are taken back and the result is false.
    bool AddToIndex(const std::vector<std::string>& names, bool storeAlways = false);
    // Forgets the name ("" forgets every name but the index's own) and stores the index.
    bool RemoveFromIndex(const std::string& name);

private:
    using Request = boost::network::http::client::request;
    using Response = boost::network::http::client::response;

    struct Reply
    {
        int status = 0; // 0 after a transport failure
        std::string body;
    };

    std::optional<Request> MakeRequest(const std::string& name) const;
    // The client for a request that must end by `until`; none when that time has passed.
    std::optional<boost::network::http::client> ClientUntil(Until until) const;
    // Runs the call and logs a transport failure or an error status; a GET's 404 is an answer.
    template <class Call> Reply Exchange(const char* method, const Request& request, Call call) const;

    bool ReadIndex(const std::string& body);
    // The caller holds indexWriteMutex.
    bool StoreIndex(Until until = NoEnd);
    std::vector<std::string> InsertKnownFiles(const std::vector<std::string>& names);

    const std::string rootUrl;
    const ClientOptions options;
    mutable std::mutex knownFilesMutex;
    std::set<std::string> knownFiles;
    // Held from a change of the index until the server has it, so index writes keep their order.
    std::mutex indexWriteMutex;
};

} // namespace Kavo
