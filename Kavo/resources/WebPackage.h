#pragma once

#include "Kavo/resources/Package.h"
#include "Kavo/resources/WebPackageCollection.h"

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace Kavo
{

class WebPackageListing;
class WorkerPool;

// A package over a collection of an XML database, reached over plain HTTP through its REST
// interface (GET lists a collection or reads a resource, PUT stores, DELETE removes). The
// package keeps its own index of file names on the server ("List.xml"); existence tests use it
// and send nothing. Writes can be grouped in a transaction that sends them, and the index once,
// at its end, optionally on the worker pool. Every other request blocks until the server
// answered, a time-out struck or the request's deadline passed. The options (the client's time-outs,
// body limit and request deadline, and the package's listing and mount deadlines) are the
// constructor's; Options() gives those below.
class WebPackage : public Package
{
public:
    using ClientOptions = WebPackageCollection::ClientOptions;
    using Clock = WebPackageCollection::Clock;

    // Every file read is held whole in memory. The largest files the engine reads are textures,
    // and a 4096 x 4096 texture of 32-bit pixels is 64 MiB even uncompressed; listings and the
    // index are far smaller. A longer reply fails its request.
    static constexpr std::uint64_t MaxBodySize = 64u << 20;
    // Every request fails, with an error row, when it has not ended this long after it began, however
    // steadily the server trickles its reply: the read time-out alone starts again with every byte.
    // A reply of MaxBodySize needs about 0.6 MB/s to arrive in time.
    static constexpr std::chrono::seconds RequestDeadline{120};
    // Recursive listings end, with an error row and a failed listing, at folders this deep below
    // the listed one or after this many listing requests: a server that keeps answering with
    // deeper or more folders would otherwise hold the package without end.
    static constexpr unsigned MaxListingDepth = 64;
    static constexpr unsigned MaxListingRequests = 1024;
    // A recursive listing ends, with an error row and a failed listing, when it has not ended this
    // long after it began: within the bounds above, a server that answers every listing just
    // before the request deadline would otherwise hold the calling thread for hours. Each of
    // the walk's requests gets at most what is left of it.
    static constexpr std::chrono::seconds ListingDeadline{120};
    // The same for mounting: the requests that find the collection and read or store its index.
    static constexpr std::chrono::seconds MountDeadline{120};

    static ClientOptions DefaultClientOptions();

    // The client's options with the package's own deadlines; a deadline of 0 sets none.
    class Options : public ClientOptions
    {
    public:
        Options() : Options(DefaultClientOptions()) {}
        Options(const ClientOptions& client) : ClientOptions(client), listing(ListingDeadline), mount(MountDeadline) {}

        Options& listing_deadline(std::chrono::milliseconds value)
        {
            listing = value;
            return *this;
        }
        Options& mount_deadline(std::chrono::milliseconds value)
        {
            mount = value;
            return *this;
        }
        std::chrono::milliseconds listing_deadline() const { return listing; }
        std::chrono::milliseconds mount_deadline() const { return mount; }

    private:
        std::chrono::milliseconds listing;
        std::chrono::milliseconds mount;
    };

    // Valid when the collection exists and its index could be read or created within the mount
    // deadline.
    WebPackage(const std::string& url, bool readOnly, const Options& options = Options());
    // Writes still queued in an open transaction are dropped.
    ~WebPackage() override;

    bool IsReadOnly() const override { return readOnly; }
    std::unique_ptr<MemoryStream> OpenFile(const std::string& name) override;
    bool FileExists(const std::string& name) const override;
    bool GetFiles(const std::string& folder, std::vector<std::string>& files) const override;
    bool GetFilesRecursive(const std::string& folder, std::vector<std::string>& files) const override;
    bool WriteFile(const std::string& name, const boost::shared_ptr<MemoryStream>& data) override;
    // Also deletes the whole collection, for the name "".
    bool FileDelete(const std::string& name) override;
    // An existing resource counts as well.
    bool DirectoryExists(const std::string& name) const override;
    bool GetDirectories(const std::string& folder, std::vector<std::string>& folders) const override;
    bool GetDirectoriesRecursive(const std::string& folder, std::vector<std::string>& folders) const override;
    // Collections come into being with the first resource stored in them.
    bool DirectoryCreate(const std::string& name) override;
    bool DirectoryDelete(const std::string& name) override;

    // Writes queue up until EndTransaction; an open transaction is replaced, its writes dropped.
    void BeginTransaction(bool parallel);
    void EndTransaction();
    // Where a parallel transaction ends: the application's workers unless a pool is set here (tests);
    // without either it ends at once, on the calling thread.
    void SetWorkerPool(WorkerPool* workerPool) { pool = workerPool; }

private:
    using QueuedWrite = std::pair<std::string, boost::shared_ptr<MemoryStream>>;

    struct Transaction
    {
        bool parallel = false;
        std::vector<QueuedWrite> queue;
    };

    // Sends the writes in order, then adds the names that were stored to the index.
    static void SendWrites(WebPackageCollection& collection, const std::vector<QueuedWrite>& writes);

    // One recursive listing: where it started, the requests it has sent and when it must end.
    struct ListingWalk
    {
        std::string start;
        Clock::time_point end;
        unsigned requests = 0;
    };

    bool ListFolder(const std::string& folder, bool wantCollections, std::vector<std::string>& names) const;
    bool ListFolderRecursive(const std::string& folder, bool wantCollections, std::vector<std::string>& names) const;
    bool ListBelow(const std::string& folder, bool wantCollections, ListingWalk& walk, unsigned depth,
                   std::vector<std::string>& names) const;
    bool GiveUpListing(const ListingWalk& walk, const std::string& why) const;
    bool ReadListing(const std::string& folder, WebPackageListing& listing,
                     Clock::time_point until = Clock::time_point::max()) const;
    bool Mount(Clock::time_point until);

    std::shared_ptr<WebPackageCollection> collection;
    bool readOnly;
    std::chrono::milliseconds listingDeadline;
    std::chrono::milliseconds mountDeadline;
    std::optional<Transaction> transaction;
    WorkerPool* pool = nullptr;
};

} // namespace Kavo
