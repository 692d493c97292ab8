/*
 * Decides which names may go into requests or be taken from listings, and encodes names for URLs.
 * EncodeWebName does not check its input, so names must pass IsWebNameAllowed first.
 */
#include "Kavo/resources/WebPackageNames.h"

#include "Kavo/resources/PackageNames.h"

#include <cctype>

namespace Kavo
{

namespace
{

bool IsUnreserved(unsigned char c)
{
    // The parameter is unsigned because std::isalnum is undefined for negative values.
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// A "." element reaches the folder that holds it: the server would answer with its listing.
bool HasDotElement(const std::string& name)
{
    std::string element;
    // The added "/" closes the last element, so "a/." is caught too, while "a/.b" passes.
    for (char c : name + "/")
    {
        if (c != '/' && c != '\\')
            element += c;
        else if (element == ".")
            return true;
        else
            element.clear();
    }
    return false;
}

} // namespace

bool IsWebNameAllowed(const std::string& name) { return IsNameInsideRoot(name) && !HasDotElement(name); }

std::string EncodeWebName(const std::string& name)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(name.size());
    for (char c : name)
    {
        // Without the cast, a byte above 0x7F could be negative and index outside the digits.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\')
            encoded += '/';
        else if (IsUnreserved(byte))
            encoded += c;
        else
        {
            // "a b\c" becomes "a%20b/c". A "%" becomes "%25", so an encoded name must not be
            // passed in again.
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 0x0F];
        }
    }
    return encoded;
}

bool IsListedNameAllowed(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

} // namespace Kavo
