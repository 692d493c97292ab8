/*
 * Exercises a list that keeps its order while entries are removed by the place they were added at,
 * also in the middle of a walk. Filled adds entries 0, 1, 2 and so on and remembers each pointer
 * and place, so a test can remove an entry by its value. Values reads the items directly and
 * Walked goes through WalkItems; both give text such as "0 1 2 " to compare with.
 */
#include "Kavo/object/StableList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using Entry = std::shared_ptr<int>;
using List = Kavo::StableList<Entry>;

// A list of `count` entries 0..count-1 and the place each was added at.
struct Filled
{
    explicit Filled(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            entries.push_back(std::make_shared<int>(i));
            // The place is asked for before Add, since GetNextPlace speaks of the entry still to
            // come.
            places.push_back(list.GetNextPlace());
            list.Add(entries.back());
        }
    }
    // The value doubles as the index into both vectors, so it must lie below the count given to
    // the constructor.
    bool Remove(int value) { return list.RemoveAddedAt(entries[value], places[value]); }

    List list;
    std::vector<Entry> entries;
    std::vector<std::size_t> places;
};

std::string Values(const List::Items& items)
{
    std::string text;
    for (const Entry& entry : items)
        text += std::to_string(*entry) + " ";
    return text;
}

std::string Walked(List& list)
{
    std::string text;
    for (const Entry& entry : list.WalkItems())
        text += std::to_string(*entry) + " ";
    return text;
}

struct RemovalCase
{
    const char* name;
    std::vector<int> removals;
    const char* left;
};

TEST(StableListTest, RemovingByTheAddedPlaceTakesTheEntryWhereverIsNowAndKeepsTheOrder)
{
    const RemovalCase cases[] = {
        {"from the front", {0, 1, 2}, "3 4 5 6 "},
        {"from the back", {6, 5, 4}, "0 1 2 3 "},
        {"from the middle", {3, 2, 4}, "0 1 5 6 "},
        {"mixed", {0, 6, 3, 1, 5}, "2 4 "},
        {"every entry", {4, 0, 6, 2, 1, 5, 3}, ""},
    };
    for (const RemovalCase& c : cases)
    {
        Filled filled(7);
        for (int value : c.removals)
            EXPECT_TRUE(filled.Remove(value)) << c.name << ": " << value;
        EXPECT_EQ(c.left, Values(filled.list.GetItems())) << c.name;
        // The fixture still holds the removed entry's pointer and place, so the second try passes
        // the same arguments and must report failure.
        EXPECT_FALSE(filled.Remove(c.removals.front())) << c.name << ": removed twice";
    }
}

TEST(StableListTest, AnEntryAddedAgainIsFoundAtItsNewPlace)
{
    Filled filled(5);
    filled.Remove(1);
    // The new place is noted before the entry goes back in. Removing 0 afterwards shifts the rest
    // forward, so this place no longer equals the index either.
    filled.places[1] = filled.list.GetNextPlace();
    filled.list.Add(filled.entries[1]);
    filled.Remove(0);
    EXPECT_EQ("2 3 4 1 ", Values(filled.list.GetItems()));
    EXPECT_TRUE(filled.Remove(1));
    EXPECT_EQ("2 3 4 ", Values(filled.list.GetItems()));
}

TEST(StableListTest, AWrongPlaceStillRemovesTheEntry)
{
    Filled filled(5);
    // Entry 4 is given a place too low and entry 0 one too high: the pointer decides what is
    // removed, not the place.
    EXPECT_TRUE(filled.list.RemoveAddedAt(filled.entries[4], 1));
    EXPECT_TRUE(filled.list.RemoveAddedAt(filled.entries[0], 3));
    EXPECT_EQ("1 2 3 ", Values(filled.list.GetItems()));
    EXPECT_FALSE(filled.list.RemoveAddedAt(std::make_shared<int>(9), 0));
}

// The walk removes entries when it reaches entry 1, and adds entry 7.
struct WalkCase
{
    const char* name;
    std::vector<int> removals;
    const char* walked;
    const char* left;
};

TEST(StableListTest, WalksSkipEntriesRemovedMeanwhileAtAnyPlaceAndSeeAddedOnesNextTime)
{
    const WalkCase cases[] = {
        {"front", {0, 1}, "0 1 2 3 4 5 ", "2 3 4 5 7 "},
        {"back", {5, 4}, "0 1 2 3 ", "0 1 2 3 7 "},
        {"middle", {2, 3}, "0 1 4 5 ", "0 1 4 5 7 "},
    };
    for (const WalkCase& c : cases)
    {
        Filled filled(6);
        std::string outer, inner;
        for (const Entry& entry : filled.list.WalkItems())
        {
            outer += std::to_string(*entry) + " ";
            // The changes come once, after entry 1 was noted. In the case "back", 5 and 4 are gone
            // before the walk gets there, so it gives 0 1 2 3.
            if (*entry != 1)
                continue;
            for (int value : c.removals)
                filled.Remove(value);
            filled.list.Add(std::make_shared<int>(7));
            inner = Walked(filled.list);
        }
        EXPECT_EQ(c.walked, outer) << c.name << ": the walk under way";
        EXPECT_EQ(c.left, inner) << c.name << ": a walk begun after the changes";
        EXPECT_EQ(c.left, Walked(filled.list)) << c.name;
    }
}

TEST(StableListTest, AWalkKeepsItsEntriesAliveUntilItEnds)
{
    Filled filled(4);
    std::weak_ptr<int> watched = filled.entries[2];
    {
        List::Walk walk = filled.list.WalkItems();
        filled.Remove(2);
        // With the fixture's pointer dropped, the walk holds the last one, so the entry dies when
        // the walk's scope closes.
        filled.entries[2].reset();
        EXPECT_FALSE(watched.expired()) << "the walk's buffer still holds it";
    }
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ("0 1 3 ", Values(filled.list.GetItems()));
}

TEST(StableListTest, TakingAllHandsTheEntriesOverInOrderAndWalksUnderWaySkipThem)
{
    Filled filled(5);
    std::weak_ptr<int> watched = filled.entries[4];
    std::string walked;
    List::Items taken;
    for (const Entry& entry : filled.list.WalkItems())
    {
        walked += std::to_string(*entry) + " ";
        if (*entry == 1)
        {
            taken = filled.list.TakeAll();
            // The fixture's pointers have to go as well, or watched could not expire once the
            // taken entries are cleared.
            filled.entries.clear();
            EXPECT_TRUE(filled.list.IsEmpty());
        }
    }
    EXPECT_EQ("0 1 ", walked) << "the rest went with the taken entries";
    EXPECT_EQ("0 1 2 3 4 ", Values(taken));
    taken.clear();
    EXPECT_TRUE(watched.expired()) << "the walk kept nothing once it ended";
    EXPECT_EQ("", Walked(filled.list));
}

} // namespace
