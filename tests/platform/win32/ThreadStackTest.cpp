// GetCurrentThreadStackLimits: the calling thread's own stack, for the main thread (bounded by
// RLIMIT_STACK) and for a thread made with a stack of a given size.

#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

namespace
{

// The stack's bounds as the call reported them, and the address of a frame that must lie between
// them.
struct Limits
{
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    ULONG_PTR frame = 0;
};

// Has to run on the thread being measured, since both the limits and the frame address are those
// of the caller.
Limits LimitsHere()
{
    Limits limits;
    GetCurrentThreadStackLimits(&limits.low, &limits.high);
    limits.frame = reinterpret_cast<ULONG_PTR>(__builtin_frame_address(0));
    return limits;
}

TEST(ThreadStack, TheMainThreadsStackHoldsItsFramesAndKeepsToTheStackLimit)
{
    const Limits limits = LimitsHere();
    ASSERT_NE(limits.low, 0u);
    EXPECT_LT(limits.low, limits.frame);
    EXPECT_LT(limits.frame, limits.high);
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
    // An unlimited stack gives no number to compare with.
    if (limit.rlim_cur != RLIM_INFINITY)
        EXPECT_LE(limits.high - limits.low, limit.rlim_cur);
}

TEST(ThreadStack, AThreadsStackIsTheSizeItWasMadeWith)
{
    // Two sizes are tried, so a fixed default reported for every thread could not pass both.
    for (std::size_t size : {std::size_t(256 * 1024), std::size_t(2 * 1024 * 1024)})
    {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        ASSERT_EQ(pthread_attr_setstacksize(&attributes, size), 0);
        // Written by the new thread and read here only after pthread_join, so no lock is needed.
        Limits limits;
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, &attributes,
                                 [](void* limits) -> void* {
                                     *static_cast<Limits*>(limits) = LimitsHere();
                                     return nullptr;
                                 },
                                 &limits),
                  0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attributes);
        EXPECT_LT(limits.low, limits.frame) << size;
        EXPECT_LT(limits.frame, limits.high) << size;
        EXPECT_GE(limits.high - limits.low, size) << size;
        // The span may exceed the request by less than 64 KiB: for 256 KiB it must be at least
        // 262144 and below 327680 bytes.
        EXPECT_LT(limits.high - limits.low, size + 64 * 1024) << size;
    }
}

} // namespace
