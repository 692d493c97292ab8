/*
 * Builds one shared line on the first call, already cut when handed out, and keeps it for good.
 */
#include "Kavo/object/Lifeline.h"

namespace Kavo
{

Lifeline* Lifeline::GetSevered()
{
    static Lifeline* severed = []
    {
        auto* line = new Lifeline;
        intrusive_ptr_add_ref(line); // never released
        line->Cut("the handle's target is destroyed");
        return line;
    }();
    return severed;
}

} // namespace Kavo
