#include "Kavo/Gameplays/Match3/Match3Types.h"

#include "Kavo/Gameplays/Match3/CellsLocker.h"
#include "Kavo/object/ObjectFactory.h"

namespace Kavo
{
namespace Match3
{

// The board's cell locker, made from the board and its grid.
void RegisterMatch3Types(ObjectFactory& factory)
{
    using Made = ObjectFactory::ComponentPtr(Object&, const CellGrid&);
    ObjectFactory::CreatorEntry entry;
    entry.rawCreator = ObjectFactory::MakeCreator<Made>(
        [](Object& board, const CellGrid& grid) { return ObjectFactory::ComponentPtr(new CellsLocker(board, grid)); });
    factory.Register("Kavo::Match3::Board::CellsLocker", ObjectFactory::KeyOf<Object&, const CellGrid&>(), entry);
}

} // namespace Match3
} // namespace Kavo
