/*
 * Weighs the heap size and the time elapsed against the figures Collected stored last; with
 * nothing stored yet, the zero heap mark lets any size through.
 */
#include "Kavo/application/CollectionPacing.h"

namespace Kavo
{

bool CollectionPacing::Allows(int heapKilobytes, Clock::time_point now) const
{
    return heapKilobytes >= HeapGrowth * heapAfterLast || now - lastEnded >= TimeFactor * lastCost;
}

void CollectionPacing::Collected(int heapKilobytesAfter, Clock::time_point started, Clock::time_point ended)
{
    heapAfterLast = heapKilobytesAfter;
    lastCost = ended - started;
    lastEnded = ended;
}

} // namespace Kavo
