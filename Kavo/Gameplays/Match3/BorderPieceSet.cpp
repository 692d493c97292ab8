/*
 * Builds the board's border and decoration prototypes from its model, stopping at the first one
 * that cannot be made.
 */
#include "Kavo/Gameplays/Match3/BorderPieceSet.h"

#include "Kavo/application/Log.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/resources/Model.h"

namespace Kavo
{
namespace Match3
{

// A key's position is also its index in pieces: "BorderLeft" is 0 and "DecorClosed" 16.
const char* const BorderPieceSet::Keys[BorderPieceSet::Count] = {
    "BorderLeft",        "BorderRight",       "BorderTop",        "BorderBottom",     "BorderTopLeft",
    "BorderTopRight",    "BorderBottomLeft",  "BorderBottomRight", "Decor3EdgesTop",  "Decor3EdgesBottom",
    "Decor3EdgesLeft",   "Decor3EdgesRight",  "DecorTopLeft",     "DecorTopRight",    "DecorBottomLeft",
    "DecorBottomRight",  "DecorClosed",
};

bool BorderPieceSet::Load(const Model& model)
{
    for (int index = 0; index < Count; ++index)
    {
        const char* key = Keys[index];
        ObjectPtr piece;
        if (model.Has(key))
            piece = model.GetDataHolding(key).CreateObjectFromValue<Object>(key);
        if (!piece)
        {
            GetLog()->WriteError("Board model " + model.GetPath() + ": no border piece \"" + key + "\"");
            // Pieces made before the failure stay in the array, so callers must go by the result.
            return false;
        }
        piece->pipes.render.Set(false);
        pieces[index] = piece;
    }
    return true;
}

} // namespace Match3
} // namespace Kavo
