#pragma once

#include "Kavo/object/Object.h"

namespace Kavo
{

class Text;

namespace Dialogs
{

// Fits a standard dialog's message into its frame (the child "Panel"): the message lies between
// the parts above it (a title, else the frame's top) and those below it (buttons, a text box). A
// message wider than the frame is made smaller; one taller than the room there grows the frame,
// moves the parts below it down and keeps the dialog centred on its origin, up to maxHeight (in
// the dialog's units), beyond which the message is made smaller. A frame that is already taller
// than maxHeight never grows: the message is made to fit the room it has. Without a frame nothing
// changes.
void FitMessageIntoFrame(Object& dialog, Text& message, float maxHeight);

} // namespace Dialogs
} // namespace Kavo
