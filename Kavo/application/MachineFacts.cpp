#include "Kavo/application/MachineFacts.h"

namespace Kavo
{

MachineFacts MachineFacts::Read()
{
    MachineFacts facts;
    facts.computerName = "Unknown";
    facts.operatingSystem = "Unknown";
    facts.language = "Unknown";
    facts.processor = "Unknown";
    facts.video = "Unknown";
    facts.memoryStatus = "Unknown";
    return facts;
}

} // namespace Kavo
