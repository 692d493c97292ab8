#pragma once

#include <string>

namespace Kavo
{

// Names of a web package on their way into request targets and back out of listings.

// True for a name a request may carry: relative and without ".." elements ("/" and "\" both
// separate).
bool IsWebNameAllowed(const std::string& name);

// The name as the path of a URL below the package root: "\" separates like "/", and every byte
// of an element other than letters, digits and "-._~" is percent-encoded, so no name can add a
// query, a fragment or another element to the target.
std::string EncodeWebName(const std::string& name);

// Undoes the percent-encoding of a name the server lists; a "%" that does not start an escape
// stays as it is.
std::string DecodeListedName(const std::string& text);

// True for a name a listing may hold: one element, neither "", "." nor "..".
bool IsListedNameAllowed(const std::string& name);

} // namespace Kavo
