#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/Gameplays/Match3/BoardHooks.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/resources/Model.h"

#include <algorithm>

namespace Kavo
{
namespace Match3
{

namespace
{

enum Piece
{
    Left,
    Right,
    Top,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

} // namespace

std::vector<ObjectPtr> Board::GetBorderPieces(const CellCoord& square) const
{
    auto found = BorderPieces.find(std::make_pair(square.i, square.j));
    return found == BorderPieces.end() ? std::vector<ObjectPtr>() : found->second;
}

void Board::PlaceBorderPiece(const CellCoord& square, int pieceIndex)
{
    const ObjectPtr& proto = Borders.pieces[std::size_t(pieceIndex)];
    if (!proto || proto->GetModel().IsDefault())
        return;
    ObjectPtr piece = CreateObject(proto->GetModel().GetPath(), false);
    if (!piece)
        return;
    const Vector protoPosition = proto->GetTransform() ? proto->GetTransform()->GetPosition() : Vector();
    if (!piece->GetTransform())
        piece->AddComponent<Components::Transform>();
    piece->GetTransform()->SetPosition(protoPosition +
                                       Vector((square.j + 0.5f) * CellSize, (square.i + 0.5f) * CellSize));
    piece->pipes.render.Set(true);
    piece->AttachTo(shared_from_this());
    SetIgnoreOnPush(piece, true);
    BorderPieces[std::make_pair(square.i, square.j)].push_back(piece);
}

void Board::BuildBorderDecor(int i1, int j1, int i2, int j2)
{
    if (!Shown)
        return;
    for (int i = i1; i <= i2; ++i)
        for (int j = j1; j <= j2; ++j)
        {
            // A rebuild replaces the square's earlier pieces.
            auto old = BorderPieces.find(std::make_pair(i, j));
            if (old != BorderPieces.end())
            {
                for (const ObjectPtr& piece : old->second)
                    piece->Detach();
                BorderPieces.erase(old);
            }
            if (!IsCellSquare(i, j))
                continue;
            const bool up = !IsCellSquare(i - 1, j);
            const bool down = !IsCellSquare(i + 1, j);
            const bool left = !IsCellSquare(i, j - 1);
            const bool right = !IsCellSquare(i, j + 1);
            const CellCoord square(i, j);
            if (up && left && !IsCellSquare(i - 1, j - 1))
                PlaceBorderPiece(square, TopLeft);
            if (up && right && !IsCellSquare(i - 1, j + 1))
                PlaceBorderPiece(square, TopRight);
            if (down && left && !IsCellSquare(i + 1, j - 1))
                PlaceBorderPiece(square, BottomLeft);
            if (down && right && !IsCellSquare(i + 1, j + 1))
                PlaceBorderPiece(square, BottomRight);
            if (left)
                PlaceBorderPiece(square, Left);
            if (right)
                PlaceBorderPiece(square, Right);
            if (up)
                PlaceBorderPiece(square, Top);
            if (down)
                PlaceBorderPiece(square, Bottom);
        }
    const auto handlers = BorderRebuiltHandlers;
    for (const Function& handler : handlers)
        if (handler)
            handler();
}

void Board::RebuildBorder()
{
    BuildBorderDecor(0, 0, GetRowCount() - 1, GetColumnCount() - 1);
    CallHook("OnRebuildBorder");
}

void Board::RebuildBorderAroundCell(int i, int j)
{
    BuildBorderDecor(std::max(0, i - 1), std::max(0, j - 1), std::min(GetRowCount() - 1, i + 1),
                     std::min(GetColumnCount() - 1, j + 1));
}

} // namespace Match3
} // namespace Kavo
