#pragma once

// Watches the heap through AddressSanitizer's allocation hooks while it lives: the largest single
// block, the sum of every block allocated since it started, and the peak of the bytes allocated
// since it started (frees of older blocks count too, so the peak is an upper bound). An
// allocation above the cap ends the process at once with a message, before the block is touched:
// a test of a decoder that would otherwise clear gigabytes fails quickly instead. Without
// AddressSanitizer nothing is watched (IsWatching is false). One watch at a time.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*)) __attribute__((weak));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer) __attribute__((weak));
}

namespace KavoTest
{

class AllocationWatch
{
public:
    explicit AllocationWatch(std::uint64_t capBytes)
    {
        State& state = Shared();
        state.cap = capBytes;
        state.current = 0;
        state.peak = 0;
        state.largest = 0;
        state.total = 0;
        state.active = true;
        // Hooks stay installed for the process (there is no way to remove them); they do nothing
        // while no watch is active.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks &&
                                      __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
        watching = installed;
    }
    ~AllocationWatch() { Shared().active = false; }
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    bool IsWatching() const { return watching; }
    std::uint64_t LargestBlock() const { return Shared().largest; }
    std::uint64_t TotalBytes() const { return Shared().total; }
    std::uint64_t PeakBytes() const { return static_cast<std::uint64_t>(std::max<std::int64_t>(0, Shared().peak)); }

private:
    struct State
    {
        std::atomic<bool> active{false};
        std::atomic<std::uint64_t> cap{0};
        std::atomic<std::int64_t> current{0};
        std::atomic<std::int64_t> peak{0};
        std::atomic<std::uint64_t> largest{0};
        std::atomic<std::uint64_t> total{0};
    };

    static State& Shared()
    {
        static State state;
        return state;
    }

    static void OnMalloc(const volatile void*, std::size_t size)
    {
        State& state = Shared();
        if (!state.active)
            return;
        if (size > state.cap)
        {
            std::fprintf(stderr, "AllocationWatch: a block of %zu bytes is beyond the cap of %llu bytes\n", size,
                         static_cast<unsigned long long>(state.cap.load()));
            std::abort();
        }
        std::uint64_t largest = state.largest;
        while (size > largest && !state.largest.compare_exchange_weak(largest, size))
        {
        }
        state.total += size;
        const std::int64_t now = state.current += static_cast<std::int64_t>(size);
        std::int64_t peak = state.peak;
        while (now > peak && !state.peak.compare_exchange_weak(peak, now))
        {
        }
    }

    static void OnFree(const volatile void* pointer)
    {
        State& state = Shared();
        if (state.active && pointer && __sanitizer_get_allocated_size)
            state.current -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(pointer));
    }

    bool watching = false;
};

} // namespace KavoTest
