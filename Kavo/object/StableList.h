#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Kavo
{

// A list that the code called during a walk over it may change. A walk sees the entries as they
// were when it began and keeps them alive; an entry removed during the walk is skipped, one added
// during the walk is seen by the next walk. Walking costs no allocation: the list is copied only
// when it changes while a walk is under way (the walks go on over the old buffer, kept until the
// last walk ends). T is an owning pointer type (shared_ptr) or any type with a null value.
template <typename T> class StableList
{
public:
    using Items = std::vector<T>;

    StableList() = default;
    StableList(const StableList&) = delete;
    StableList& operator=(const StableList&) = delete;

    // The live entries; read them, but walk them with Walk when code may change the list meanwhile.
    const Items& GetItems() const { return items; }
    bool IsEmpty() const { return items.empty(); }
    std::size_t GetSize() const { return items.size(); }
    bool IsWalked() const { return walks > 0; }

    void Add(T item)
    {
        BeforeChange();
        items.push_back(std::move(item));
    }

    // Removes the first entry equal to the item; false when there is none.
    bool Remove(const T& item)
    {
        auto found = std::find(items.begin(), items.end(), item);
        if (found == items.end())
            return false;
        BeforeChange();
        found = std::find(items.begin(), items.end(), item);
        items.erase(found);
        ForgetInWalkedBuffers(item, NoPlace);
        return true;
    }

    // The index that the next Add gives its entry.
    std::size_t GetNextPlace() const { return items.size(); }

    // Removes the item from a list that holds it at most once, given the index it was added at
    // (GetNextPlace before its Add). Entries only ever move towards the front, so the item lies at
    // or below that index, in the live list and in the buffers of walks; looking from both ends of
    // that range finds it at once when lists empty from the front or from the back.
    bool RemoveAddedAt(const T& item, std::size_t addedAt)
    {
        std::size_t at = Find(items, item, addedAt);
        if (at == NoPlace)
        {
            // Not where the place says: the place is wrong, so look everywhere.
            addedAt = NoPlace;
            at = Find(items, item, NoPlace);
        }
        if (at == NoPlace)
            return false;
        BeforeChange();
        items.erase(items.begin() + std::ptrdiff_t(at));
        ForgetInWalkedBuffers(item, addedAt);
        return true;
    }

    // Empties the list at once and hands over its entries in order; walks under way skip them
    // from now on. What teardown uses: removing the entries one by one from the front would move
    // all those behind each time.
    Items TakeAll()
    {
        BeforeChange();
        Items taken;
        taken.swap(items);
        if (retired)
            for (Items& buffer : retired->buffers)
                for (T& entry : buffer)
                    if (entry)
                        Forget(entry);
        return taken;
    }

    void ShrinkToFit()
    {
        if (walks == 0)
            items.shrink_to_fit();
    }

    class Walk
    {
    public:
        class Iterator
        {
        public:
            Iterator(const T* at, const T* end) : at(at), end(end) { SkipRemoved(); }
            const T& operator*() const { return *at; }
            Iterator& operator++()
            {
                ++at;
                SkipRemoved();
                return *this;
            }
            bool operator!=(const Iterator& other) const { return at != other.at; }

        private:
            void SkipRemoved()
            {
                while (at != end && !*at)
                    ++at;
            }
            const T* at;
            const T* end;
        };

        explicit Walk(StableList* list) : list(list)
        {
            if (!list)
                return;
            first = list->items.data();
            last = first + list->items.size();
            generation = list->generation;
            ++list->walks;
            ++list->liveWalks;
        }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
        Walk(Walk&& other) noexcept
            : list(std::exchange(other.list, nullptr)), first(other.first), last(other.last),
              generation(other.generation)
        {
        }
        ~Walk()
        {
            if (list)
                list->EndWalk(generation);
        }

        Iterator begin() const { return Iterator(first, last); }
        Iterator end() const { return Iterator(last, last); }

    private:
        StableList* list = nullptr;
        const T* first = nullptr;
        const T* last = nullptr;
        std::uint32_t generation = 0;
    };

    Walk WalkItems() { return Walk(this); }

private:
    // Buffers that walks still go over, and the entries removed from them meanwhile.
    struct Retired
    {
        std::vector<Items> buffers;
        Items removed;
    };

    // While a walk goes over the live buffer, it becomes a retired buffer and the list goes on in
    // a copy.
    void BeforeChange()
    {
        if (liveWalks == 0)
            return;
        if (!retired)
            retired.reset(new Retired);
        retired->buffers.push_back(std::move(items));
        items = retired->buffers.back();
        liveWalks = 0;
        ++generation;
    }

    static constexpr std::size_t NoPlace = std::size_t(-1);

    // The index of the item at or below `highest` (NoPlace: anywhere), looking from both ends of the
    // range; NoPlace when it is not there.
    static std::size_t Find(const Items& list, const T& item, std::size_t highest)
    {
        if (list.empty())
            return NoPlace;
        std::size_t low = 0;
        std::size_t high = std::min(highest, list.size() - 1);
        while (low <= high)
        {
            if (list[high] == item)
                return high;
            if (list[low] == item)
                return low;
            ++low;
            if (high-- == 0)
                break;
        }
        return NoPlace;
    }

    // Without a known place every buffer is searched, and every copy of the item goes.
    void ForgetInWalkedBuffers(const T& item, std::size_t addedAt)
    {
        if (!retired)
            return;
        for (Items& buffer : retired->buffers)
        {
            if (addedAt != NoPlace)
            {
                const std::size_t at = Find(buffer, item, addedAt);
                if (at != NoPlace)
                    Forget(buffer[at]);
                continue;
            }
            for (T& entry : buffer)
                if (entry == item)
                    Forget(entry);
        }
    }

    void Forget(T& entry)
    {
        retired->removed.push_back(std::move(entry));
        entry = T();
    }

    void EndWalk(std::uint32_t walkGeneration)
    {
        if (walkGeneration == generation)
            --liveWalks;
        if (--walks > 0 || !retired)
            return;
        // Releasing the entries may run destructors that change this list again.
        std::unique_ptr<Retired> released = std::move(retired);
    }

    Items items;
    std::unique_ptr<Retired> retired;
    std::uint32_t generation = 0;
    std::uint16_t walks = 0;
    std::uint16_t liveWalks = 0;
};

} // namespace Kavo
