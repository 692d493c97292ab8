/*
 * Implements Kavo::Package over a map from full file name to bytes, so a test can fill it with
 * Put, let other code save into it and read the result with Text. WriteFile counts the writes that
 * succeed and tracks how many run at once, while the two public atomics steer its result and its
 * duration. One mutex guards the map; the counters are atomics because WriteFile changes them
 * without holding it. Folders are not stored: List derives them from the prefixes of file names.
 */
#pragma once

#include "Kavo/resources/Package.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace KavoTest
{

// A package of files held in memory that counts its writes and can be told to fail them or to
// take its time, so saves can be watched.
class RecordingPackage : public Kavo::Package
{
public:
    explicit RecordingPackage(Kavo::PackageType::Type type = Kavo::PackageType::Memory, bool readOnly = false)
        : Package(type, "/recording"), readOnly(readOnly)
    {
        valid = true;
    }

    // Stores bytes without touching the write count or looking at failWrites, so a test can set up
    // files unnoticed.
    void Put(const std::string& name, const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(mutex);
        files[name] = bytes;
    }

    // A missing file and an empty one both give an empty string; FileExists tells them apart.
    std::string Text(const std::string& name) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = files.find(name);
        return found == files.end() ? std::string() : found->second;
    }

    int WriteCount() const { return writes; }
    int MostWritesAtOnce() const { return mostAtOnce; }

    std::atomic<bool> failWrites{false};
    std::atomic<int> writeDelayMilliseconds{0};

    bool IsReadOnly() const override { return readOnly; }

    std::unique_ptr<Kavo::MemoryStream> OpenFile(const std::string& name) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = files.find(name);
        if (found == files.end())
            return nullptr;
        return std::make_unique<Kavo::MemoryStream>(found->second.data(), static_cast<std::uint32_t>(found->second.size()));
    }

    bool FileExists(const std::string& name) const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return files.count(name) != 0;
    }

    bool GetFiles(const std::string& folder, std::vector<std::string>& names) const override
    {
        return List(folder, names, false);
    }

    bool GetFilesRecursive(const std::string& folder, std::vector<std::string>& names) const override
    {
        return List(folder, names, true);
    }

    bool WriteFile(const std::string& name, const boost::shared_ptr<Kavo::MemoryStream>& data) override
    {
        // The new value includes this call: with one write still asleep, a second one gets 2 here.
        int atOnce = ++writing;
        mostAtOnce = std::max(mostAtOnce.load(), atOnce);
        // The delay runs before the mutex is taken, so slow writes can overlap and readers are not
        // held up meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(writeDelayMilliseconds));
        // Read after the delay, so a test can still change the outcome of a write that is asleep.
        bool ok = !failWrites;
        if (ok)
        {
            ++writes;
            // Put locks the mutex itself, and std::mutex is not recursive, so it must not be held
            // here.
            Put(name, std::string(reinterpret_cast<const char*>(data->GetData()), data->GetSize()));
        }
        --writing;
        return ok;
    }

    bool FileDelete(const std::string& name) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return files.erase(name) != 0;
    }

    bool DirectoryExists(const std::string& name) const override
    {
        // The recursive listing makes a folder count even if it has only subfolders: with
        // "a/b/c.xml" stored, "a" exists.
        std::vector<std::string> names;
        return List(name, names, true);
    }

    bool GetDirectories(const std::string&, std::vector<std::string>& folders) const override
    {
        folders.clear();
        return false;
    }
    bool GetDirectoriesRecursive(const std::string&, std::vector<std::string>& folders) const override
    {
        folders.clear();
        return false;
    }
    bool DirectoryCreate(const std::string&) override { return false; }
    bool DirectoryDelete(const std::string&) override { return false; }

private:
    // Replaces names with the matches, relative to the folder, and returns false if there are
    // none. With "Levels/1.xml" and "Levels/a/2.xml" stored, listing "Levels" gives "1.xml", and
    // "a/2.xml" too when recursive.
    bool List(const std::string& folder, std::vector<std::string>& names, bool recursive) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        names.clear();
        // The added slash keeps "Levels" from matching "Levels2/x.xml"; an empty folder gives an
        // empty prefix, which matches all files.
        std::string prefix = folder.empty() ? std::string() : folder + "/";
        for (const auto& file : files)
        {
            if (file.first.compare(0, prefix.size(), prefix) != 0)
                continue;
            std::string rest = file.first.substr(prefix.size());
            if (recursive || rest.find('/') == std::string::npos)
                names.push_back(rest);
        }
        return !names.empty();
    }

    bool readOnly;
    mutable std::mutex mutex;
    std::map<std::string, std::string> files;
    std::atomic<int> writes{0};
    std::atomic<int> writing{0};
    std::atomic<int> mostAtOnce{0};
};

} // namespace KavoTest
