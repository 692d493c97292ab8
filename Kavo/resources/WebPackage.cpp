/*
 * Turns the calls of a Package into requests to a WebPackageCollection, which the package shares
 * with the background jobs that end its transactions. Construction mounts the package, and the
 * collection's set of known names then decides which files can be opened or deleted. Folder
 * listings bypass that set: they are fetched from the server and parsed by WebPackageListing,
 * recursively with limits on depth, requests and time. A write goes out at once with an index
 * update, or waits in the open transaction until EndTransaction hands the queue to SendWrites.
 */
#include "Kavo/resources/WebPackage.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/WorkerPool.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/PackageNames.h"
#include "Kavo/resources/WebPackageListing.h"
#include "Kavo/resources/WebPackageNames.h"

#include <chrono>
#include <limits>

namespace Kavo
{

namespace
{

using Answer = WebPackageCollection::Answer;

std::string JoinName(const std::string& folder, const std::string& name)
{
    // An empty parent must not add a "/", since names sent to the server are relative to the
    // package root.
    const std::string parent = NormalizeFolderPath(folder);
    return parent.empty() ? name : parent + "/" + name;
}

bool IsRootIndex(const std::string& folder, const WebPackageListing::Entry& entry)
{
    // The index at the root is the package's own bookkeeping and stays out of listings. A resource
    // of the same name in a subfolder is ordinary content and is listed.
    return folder.empty() && !entry.isCollection && entry.name == WebPackageCollection::IndexName;
}

// When something that begins now must have ended; a deadline of 0 sets none.
WebPackage::Clock::time_point EndOf(std::chrono::milliseconds deadline)
{
    return deadline.count() > 0 ? WebPackage::Clock::now() + deadline : WebPackageCollection::NoEnd;
}

bool HasPassed(WebPackage::Clock::time_point end)
{
    // NoEnd is tested first, so work without a deadline is never reported as late.
    return end != WebPackageCollection::NoEnd && WebPackage::Clock::now() >= end;
}

std::string DeadlineText(std::chrono::milliseconds deadline)
{
    return "took longer than its deadline of " + std::to_string(deadline.count()) + " ms";
}

} // namespace

// The collection receives the client part of the options; the two deadlines that belong to the
// package are kept here. Mount runs in the body because it uses collection, readOnly and
// mountDeadline, which must be set by then.
WebPackage::WebPackage(const std::string& url, bool isReadOnly, const Options& options)
    : Package(PackageType::Web, url),
      collection(std::make_shared<WebPackageCollection>(GetRootPath().string(), options)),
      readOnly(isReadOnly),
      listingDeadline(options.listing_deadline()),
      mountDeadline(options.mount_deadline())
{
    valid = Mount(EndOf(mountDeadline));
}

bool WebPackage::Mount(Clock::time_point until)
{
    std::string listing;
    // The request for "" proves that the collection exists before LoadIndex may store a new index
    // in it. Both steps share one end time, so a slow first answer leaves less time for the
    // second.
    if (collection->Get("", listing, until) == Answer::Found && collection->LoadIndex(readOnly, until))
        return true;
    // The collection sends nothing and logs nothing once the time is up, so the reason is logged
    // here.
    if (HasPassed(until))
        GetLog()->WriteError("WebPackage: mounting " + GetRootPath().string() + " " + DeadlineText(mountDeadline) +
                             "; it is given up");
    return false;
}

WebPackage::~WebPackage() = default;

WebPackage::ClientOptions WebPackage::DefaultClientOptions()
{
    ClientOptions options;
    options.connect_timeout(std::chrono::seconds(5));
    options.read_timeout(std::chrono::seconds(10));
    options.body_limit(MaxBodySize);
    options.deadline(RequestDeadline);
    return options;
}

std::unique_ptr<MemoryStream> WebPackage::OpenFile(const std::string& name)
{
    std::string body;
    // An unknown name is refused without a request, so a resource that is on the server but not in
    // the index cannot be opened.
    if (!collection->IsKnownFile(name) || collection->Get(name, body) != Answer::Found)
        return nullptr;
    // The stream takes a 32-bit size; a longer body would be cut by the cast below.
    if (body.size() > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    return std::make_unique<MemoryStream>(body.data(), static_cast<std::uint32_t>(body.size()));
}

bool WebPackage::FileExists(const std::string& name) const { return collection->IsKnownFile(name); }

bool WebPackage::DirectoryExists(const std::string& name) const
{
    std::string body;
    // A GET is the test, so the whole reply is fetched and then dropped.
    return collection->Get(name, body) == Answer::Found;
}

bool WebPackage::ReadListing(const std::string& folder, WebPackageListing& listing, Clock::time_point until) const
{
    std::string body;
    return collection->Get(folder, body, until) == Answer::Found && listing.Parse(body);
}

bool WebPackage::ListFolder(const std::string& folder, bool wantCollections, std::vector<std::string>& names) const
{
    // Cleared before the request, so a failed listing leaves no old names behind.
    names.clear();
    WebPackageListing listing;
    if (!ReadListing(folder, listing))
        return false;
    for (const WebPackageListing::Entry& entry : listing.GetEntries())
        if (entry.isCollection == wantCollections && !IsRootIndex(folder, entry))
            names.push_back(entry.name);
    return true;
}

bool WebPackage::ListFolderRecursive(const std::string& folder, bool wantCollections,
                                     std::vector<std::string>& names) const
{
    // One walk is passed through the whole recursion, so its request count and end time bound the
    // listing as a whole and not each folder.
    ListingWalk walk{folder, EndOf(listingDeadline)};
    if (ListBelow(folder, wantCollections, walk, 0, names))
        return true;
    // The names gathered before a failure are dropped: the caller gets a complete listing or none.
    names.clear();
    return false;
}

// Files: each resource, then each collection's files below its name, in listing order.
// Folders: each collection, directly followed by the folders below it.
bool WebPackage::ListBelow(const std::string& folder, bool wantCollections, ListingWalk& walk, unsigned depth,
                           std::vector<std::string>& names) const
{
    names.clear();
    // Tested before the request is counted: with a limit of 1024, the 1024th listing is still
    // fetched and the next one ends the walk.
    if (walk.requests == MaxListingRequests)
        return GiveUpListing(walk, "needs more than " + std::to_string(MaxListingRequests) + " requests");
    ++walk.requests;
    WebPackageListing listing;
    // Running out of the walk's time gets its own row; after other failures the walk just ends.
    if (!ReadListing(folder, listing, walk.end))
        return HasPassed(walk.end) ? GiveUpListing(walk, DeadlineText(listingDeadline)) : false;
    for (const WebPackageListing::Entry& entry : listing.GetEntries())
    {
        if (!entry.isCollection)
        {
            if (!wantCollections && !IsRootIndex(folder, entry))
                names.push_back(entry.name);
            continue;
        }
        // The start folder has depth 0, so with a limit of 64 a folder at depth 64 is still
        // listed, but a collection found in it ends the walk, even when only files are wanted.
        if (depth == MaxListingDepth)
            return GiveUpListing(walk, "goes deeper than " + std::to_string(MaxListingDepth) + " folders");
        if (wantCollections)
            names.push_back(entry.name);
        std::vector<std::string> below;
        // The level that gave up has already logged why, so the levels above just pass the failure
        // on.
        if (!ListBelow(JoinName(folder, entry.name), wantCollections, walk, depth + 1, below))
            return false;
        // Names come back relative to the folder listed at that level, and each return adds one
        // element: "a.dds" in "Models/Cars" becomes "Cars/a.dds", then "Models/Cars/a.dds" for a
        // walk from the root.
        for (const std::string& name : below)
            names.push_back(entry.name + "/" + name);
    }
    return true;
}

bool WebPackage::GiveUpListing(const ListingWalk& walk, const std::string& why) const
{
    // Names the folder where the walk started, not the one where it stopped. The false result lets
    // callers log and fail in one statement.
    GetLog()->WriteError("WebPackage: the listing of \"" + walk.start + "\" in " + GetRootPath().string() + " " + why +
                         "; it is given up");
    return false;
}

bool WebPackage::GetFiles(const std::string& folder, std::vector<std::string>& files) const
{
    return ListFolder(folder, false, files);
}

bool WebPackage::GetDirectories(const std::string& folder, std::vector<std::string>& folders) const
{
    return ListFolder(folder, true, folders);
}

bool WebPackage::GetFilesRecursive(const std::string& folder, std::vector<std::string>& files) const
{
    return ListFolderRecursive(folder, false, files);
}

bool WebPackage::GetDirectoriesRecursive(const std::string& folder, std::vector<std::string>& folders) const
{
    return ListFolderRecursive(folder, true, folders);
}

bool WebPackage::WriteFile(const std::string& name, const boost::shared_ptr<MemoryStream>& data)
{
    // The empty name stands for the collection itself and cannot be written as a file.
    if (readOnly || !data || name.empty() || !IsWebNameAllowed(name))
        return false;
    if (transaction)
    {
        // The queue shares the stream instead of copying it, so its contents must stay unchanged
        // until they are sent. True means queued here, not stored.
        transaction->queue.emplace_back(name, data);
        return true;
    }
    // The file goes first, so the index does not gain a name whose upload failed.
    return collection->Put(name, *data) && collection->AddToIndex({name});
}

bool WebPackage::FileDelete(const std::string& name)
{
    // The empty name skips the index test because it addresses the whole collection. Deletes are
    // sent at once, even while a transaction is open.
    if (readOnly || (!name.empty() && !collection->IsKnownFile(name)))
        return false;
    return collection->Delete(name) && collection->RemoveFromIndex(name);
}

// Sends nothing.
bool WebPackage::DirectoryCreate(const std::string&) { return !readOnly; }

bool WebPackage::DirectoryDelete(const std::string& name) { return FileDelete(name); }

void WebPackage::BeginTransaction(bool parallel) { transaction = Transaction{parallel, {}}; }

void WebPackage::EndTransaction()
{
    if (!transaction)
        return;
    // The queue is moved out and the transaction closed before anything is sent, so a WriteFile
    // that follows goes straight to the server while the job may still be running.
    Transaction ending = std::move(*transaction);
    transaction.reset();
    // The job holds the collection, not the package: the package may be unloaded meanwhile.
    auto job = [target = collection, writes = std::move(ending.queue)] { SendWrites(*target, writes); };
    WorkerPool* workers = pool ? pool : GetDataServices().workers;
    if (ending.parallel && workers)
        workers->RunInParallel(job);
    else
        job();
}

void WebPackage::SendWrites(WebPackageCollection& target, const std::vector<QueuedWrite>& writes)
{
    std::vector<std::string> stored;
    // A failed write does not stop the ones after it. Of three writes whose second fails, the
    // first and third names go to the index, with one index upload for both.
    for (const QueuedWrite& write : writes)
        if (target.Put(write.first, *write.second))
            stored.push_back(write.first);
    target.AddToIndex(stored);
}

} // namespace Kavo
