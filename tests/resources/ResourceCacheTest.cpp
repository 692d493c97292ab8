/*
 * Checks how ResourceDescriptor handles share, count and release cached resources. FakeResource is
 * plugged in through a ResourceTraits specialisation whose Load and Delete keep two global
 * counters, and the fixture resets these before a test and expects no live resource after it. A
 * test that creates a FakeResource itself and gives it to the cache must raise live by hand,
 * because Delete will lower it.
 */
#include "Kavo/resources/ResourceDescriptor.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A resource whose loads and deletions are counted; names starting with "missing" do not load.
struct FakeResource
{
    std::string name;
};

// Counts attempts to load, failed ones included, while live counts the resources that exist. Both
// are atomic because the threaded test loads and deletes on several threads.
std::atomic<int> loads{0};
std::atomic<int> live{0};

} // namespace

namespace Kavo
{

// A specialisation has to be in the template's own namespace and be declared before anything
// instantiates the trait for FakeResource.
template <> struct ResourceTraits<FakeResource>
{
    static FakeResource* Load(const std::string& name)
    {
        ++loads;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (name.rfind("missing", 0) == 0)
            return nullptr;
        ++live;
        return new FakeResource{name};
    }

    static void Delete(FakeResource* resource)
    {
        // A name that did not load has a null resource, which was not counted as live and must not
        // be subtracted.
        if (resource)
            --live;
        delete resource;
    }
};

} // namespace Kavo

namespace
{

using Handle = Kavo::ResourceDescriptor<FakeResource>;

class ResourceCache : public ::testing::Test
{
protected:
    ResourceCache()
    {
        loads = 0;
        live = 0;
    }
    // Runs after the test body, when its local handles are already gone.
    ~ResourceCache() override { EXPECT_EQ(live.load(), 0) << "every resource is deleted with its last handle"; }
};

TEST_F(ResourceCache, HandlesOfOnePathShareOneLoadAndTheLastOneDeletesIt)
{
    {
        Handle first("Sprites/Box");
        {
            Handle second("Sprites/Box");
            Handle copy(second);
            EXPECT_EQ(loads.load(), 1);
            EXPECT_EQ(first.GetHandler(), second.GetHandler());
            EXPECT_EQ(copy.GetHandler(), first.GetHandler());
            EXPECT_EQ(copy.GetPath(), "Sprites/Box");
        }
        EXPECT_TRUE(Handle::IsLoaded("Sprites/Box"));
        EXPECT_EQ(live.load(), 1);
    }
    EXPECT_FALSE(Handle::IsLoaded("Sprites/Box"));
    EXPECT_EQ(live.load(), 0);
}

TEST_F(ResourceCache, NamesAreExactKeys)
{
    // The extension is part of the key, so these are two entries with two loads.
    Handle plain("Sprites/Box");
    Handle withExtension("Sprites/Box.png");
    EXPECT_EQ(loads.load(), 2);
    EXPECT_NE(plain.GetHandler(), withExtension.GetHandler());
}

TEST_F(ResourceCache, AssigningTheSameEntryNeverReleasesIt)
{
    Handle only("Sprites/Box");
    FakeResource* resource = only.GetHandler();
    Handle& alias = only;
    // The entry has a single reference here, so an assignment that released the old one before
    // taking the new one would delete the resource.
    only = alias;
    EXPECT_EQ(only.GetHandler(), resource);
    Handle other(only);
    // Both handles already hold the same entry, so the count has to stay at two; emptying the
    // other then leaves one.
    only = other;
    other = Handle();
    EXPECT_TRUE(Handle::IsLoaded("Sprites/Box"));
    EXPECT_EQ(only.GetHandler(), resource);
    EXPECT_EQ(live.load(), 1);
}

TEST_F(ResourceCache, AssignmentMovesTheReferenceToTheOtherEntry)
{
    Handle box("Sprites/Box");
    Handle ball("Sprites/Ball");
    // box was the only handle of its entry, so the assignment unloads Sprites/Box at once.
    box = ball;
    EXPECT_FALSE(Handle::IsLoaded("Sprites/Box"));
    EXPECT_EQ(box.GetPath(), "Sprites/Ball");
    box = Handle();
    EXPECT_TRUE(box.IsEmpty());
    EXPECT_EQ(box.GetHandler(), nullptr);
    EXPECT_EQ(box.GetPath(), "");
}

TEST_F(ResourceCache, AMissingPathIsLoggedOncePerRequestWhileNoHandleHoldsIt)
{
    KavoTest::LogCapture log;
    {
        Handle first("missing/Box");
        // The failed load stays cached as an entry with a null resource, so this handle finds it
        // and does not load again.
        Handle second("missing/Box");
        EXPECT_EQ(first.GetHandler(), nullptr);
        EXPECT_FALSE(first.IsEmpty());
        EXPECT_TRUE(Handle::IsLoaded("missing/Box"));
        EXPECT_EQ(loads.load(), 1);
    }
    // Both handles are gone and the entry with them, so this request loads and logs a second time.
    Handle again("missing/Box");
    EXPECT_EQ(loads.load(), 2);
    EXPECT_EQ(log.ErrorCount(), 2u);
    EXPECT_TRUE(log.Contains("Resource not loaded: missing/Box"));
}

TEST_F(ResourceCache, GeneratedNamesCountUpForTheWholeRun)
{
    Handle first(new FakeResource{"a"});
    Handle second(new FakeResource{"b"});
    live += 2;
    const std::string prefix = "GeneratedName:";
    ASSERT_EQ(first.GetPath().rfind(prefix, 0), 0u);
    // The number depends on how many names were generated earlier in the run, so only the step
    // between two is checked: after 7 comes 8.
    const int number = std::stoi(first.GetPath().substr(prefix.size()));
    EXPECT_EQ(second.GetPath(), prefix + std::to_string(number + 1));
}

TEST_F(ResourceCache, ANameTakenTwiceKeepsTheFirstResource)
{
    auto* first = new FakeResource{"first"};
    // This one is on the stack and not counted in live: the constructor must leave a refused
    // resource to its owner, as deleting it would be invalid.
    FakeResource second{"second"};
    ++live;
    Handle entered("Video/Frame", first);
    Handle again("Video/Frame", &second);
    EXPECT_EQ(again.GetHandler(), first);
}

// Scripts can enter a texture they got from a handle under a new name: deleting it once per name
// would free it twice.
TEST_F(ResourceCache, AResourceEnteredUnderASecondNameStaysWithItsFirstEntry)
{
    auto* resource = new FakeResource{"shared"};
    ++live;
    Handle first("Textures/Shared", resource);
    {
        // The cache recognises the pointer and joins the handle to the existing entry, so the new
        // name is not entered at all.
        Handle second("Textures/Alias", resource);
        EXPECT_EQ(second.GetHandler(), resource);
        EXPECT_EQ(second.GetPath(), "Textures/Shared");
        EXPECT_FALSE(Handle::IsLoaded("Textures/Alias"));
    }
    EXPECT_EQ(live.load(), 1);
}

TEST_F(ResourceCache, FindDoesNotLoadAndAdoptFreesAResourceWhoseNameIsTaken)
{
    EXPECT_TRUE(Handle::Find("Sprites/Box").IsEmpty());
    EXPECT_FALSE(Handle::IsLoaded("Sprites/Box"));
    Handle held("Sprites/Box");
    EXPECT_EQ(Handle::Find("Sprites/Box").GetHandler(), held.GetHandler());
    ++live;
    // Unlike the constructor, Adopt deletes a resource whose name is taken, so live goes from 1 to
    // 2 by hand and back to 1.
    Handle adopted = Handle::Adopt("Sprites/Box", new FakeResource{"late"});
    EXPECT_EQ(adopted.GetHandler(), held.GetHandler());
    EXPECT_EQ(live.load(), 1);
}

// Threads that keep taking and dropping handles of a few names: a find that is not counted in the
// same step as the lookup lets another thread delete the entry in between (ASan reports it).
TEST_F(ResourceCache, HandlesComeAndGoOnManyThreads)
{
    const std::vector<std::string> names = {"Threads/A", "Threads/B", "Threads/C"};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&names, t] {
            for (int i = 0; i < 2000; ++i)
            {
                // The thread number shifts the first name: for t = 1 and i = 0 the handle takes B
                // and the copy is reassigned to A, while for t = 3 both stay on one entry.
                Handle handle(names[(i + t) % names.size()]);
                Handle copy = handle;
                copy = Handle(names[i % names.size()]);
                // A failure returns from the lambda, so it ends only this thread's loop.
                ASSERT_NE(handle.GetHandler(), nullptr);
                EXPECT_EQ(handle.GetHandler()->name, handle.GetPath());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& name : names)
        EXPECT_FALSE(Handle::IsLoaded(name));
}

} // namespace
