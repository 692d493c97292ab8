#pragma once

#include "Kavo/object/Object.h"

#include <string>

namespace Kavo
{
namespace Match3
{

// The base of everything a cell holds: an object made from its own model and attached under the
// cell. Item classes pull their own keys in their constructors (flag false); a full reload (flag
// true) reads every class's keys, base first.
class ICellItem : public Object
{
public:
    explicit ICellItem(const std::string& modelPath) : Object(modelPath) {}
};

} // namespace Match3
} // namespace Kavo
