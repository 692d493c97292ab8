#pragma once

#include <string>

namespace Kavo
{

// Names of a web package on their way into request targets and back out of listings.

// True for a name a request may carry: relative and without "." or ".." elements ("/" and "\"
// both separate).
bool IsWebNameAllowed(const std::string& name);

// The name as the path of a URL below the package root: "\" separates like "/", and every byte
// of an element other than letters, digits and "-._~" is percent-encoded, so no name can add a
// query, a fragment or another element to the target.
std::string EncodeWebName(const std::string& name);

// True for a name a listing may hold: one element, neither "", "." nor "..".
bool IsListedNameAllowed(const std::string& name);

} // namespace Kavo
