#pragma once

#include <cstddef>
#include <string>

namespace Kavo
{

// The text itself when it has at most maxBytes bytes; otherwise its first maxBytes bytes at most
// (a UTF-8 sequence is never cut) followed by "... (N bytes)", N being the whole text's size.
// For quoting a value that comes from content in a log row.
std::string BoundedText(const std::string& text, std::size_t maxBytes);

} // namespace Kavo
