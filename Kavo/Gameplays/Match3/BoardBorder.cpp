/*
 * Dresses the board's outline and its holes with border objects. A rebuild walks a rectangle of
 * squares: each square drops the pieces it placed before, then a cell gets corners and outer
 * edges, while a hole gets decor chosen from its four neighbours. Pieces are created from the
 * prototypes in Borders, and BorderPieces files them under the square that asked for them, which
 * may differ from the square they stand on.
 */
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

// The values index both Borders.pieces and BorderPieceSet::Keys, so the order here must match
// those two.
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
    Decor3EdgesTop,
    Decor3EdgesBottom,
    Decor3EdgesLeft,
    Decor3EdgesRight,
    DecorTopLeft,
    DecorTopRight,
    DecorBottomLeft,
    DecorBottomRight,
    DecorClosed,
};

} // namespace

std::vector<ObjectPtr> Board::GetBorderPieces(const CellCoord& square) const
{
    auto found = BorderPieces.find(std::make_pair(square.i, square.j));
    return found == BorderPieces.end() ? std::vector<ObjectPtr>() : found->second;
}

// The piece is filed under square but stands at the position of at. A missing or default prototype
// leaves the spot bare.
void Board::PlaceBorderPiece(const CellCoord& square, int pieceIndex, const CellCoord& at)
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
    // Columns run along x and rows along y: with CellSize 50, at (2, 3) shifts the prototype's
    // position by (150, 100).
    if (Components::Transform* transform = piece->GetTransform())
        transform->SetPosition(protoPosition + Vector(at.j * CellSize, at.i * CellSize));
    piece->SetName(BorderPieceSet::Keys[pieceIndex]);
    piece->AttachTo(shared_from_this());
    SetIgnoreOnPush(piece, true);
    BorderPieces[std::make_pair(square.i, square.j)].push_back(piece);
}

void Board::RemoveBorderPieces(int i, int j)
{
    auto old = BorderPieces.find(std::make_pair(i, j));
    if (old == BorderPieces.end())
        return;
    // Taken out first: the detach hooks may rebuild borders.
    const std::vector<ObjectPtr> pieces = std::move(old->second);
    BorderPieces.erase(old);
    for (const ObjectPtr& piece : pieces)
        piece->Detach();
}

// A corner needs both sides and the diagonal between them to be empty. Straight edges are placed
// here only along the board's rectangle; beside an inner hole PlaceHoleDecor takes care of them.
void Board::PlaceCellBorder(int i, int j)
{
    const CellCoord o(i, j);
    const auto open = [this](int a, int b) { return !IsCellExists(a, b); };
    const auto edge = [this](int a, int b) { return !IsCellInBoardEdges(a, b); };
    const bool top = open(i - 1, j);
    const bool bottom = open(i + 1, j);
    const bool left = open(i, j - 1);
    const bool right = open(i, j + 1);
    if (top && left && open(i - 1, j - 1))
        PlaceBorderPiece(o, TopLeft, o);
    if (top && right && open(i - 1, j + 1))
        PlaceBorderPiece(o, TopRight, o);
    if (bottom && left && open(i + 1, j - 1))
        PlaceBorderPiece(o, BottomLeft, o);
    if (bottom && right && open(i + 1, j + 1))
        PlaceBorderPiece(o, BottomRight, o);
    if (edge(i - 1, j))
        PlaceBorderPiece(o, Top, o);
    if (edge(i + 1, j))
        PlaceBorderPiece(o, Bottom, o);
    if (edge(i, j - 1))
        PlaceBorderPiece(o, Left, o);
    if (edge(i, j + 1))
        PlaceBorderPiece(o, Right, o);
}

void Board::PlaceHoleDecor(int i, int j)
{
    const CellCoord o(i, j);
    const bool top = IsCellExists(i - 1, j);
    const bool bottom = IsCellExists(i + 1, j);
    const bool left = IsCellExists(i, j - 1);
    const bool right = IsCellExists(i, j + 1);
    const int count = int(top) + int(bottom) + int(left) + int(right);
    // With three neighbours the piece is named after the missing side, with two adjacent ones
    // after the corner where they meet: cells above and to the left give DecorTopLeft.
    if (count == 4)
        PlaceBorderPiece(o, DecorClosed, o);
    else if (count == 3)
        PlaceBorderPiece(o, !top ? Decor3EdgesTop : !bottom ? Decor3EdgesBottom : !left ? Decor3EdgesLeft : Decor3EdgesRight,
                         o);
    else if ((top || bottom) && (left || right))
        PlaceBorderPiece(o, top ? (left ? DecorTopLeft : DecorTopRight) : (left ? DecorBottomLeft : DecorBottomRight),
                         o);
    else
    {
        // A single neighbour, or two facing ones, get plain edges that stand on the neighbour but
        // are filed under the hole, so rebuilding the hole removes them. For a hole at (2, 3) with
        // a cell above, Bottom is placed at (1, 3).
        if (top)
            PlaceBorderPiece(o, Bottom, CellCoord(i - 1, j));
        if (bottom)
            PlaceBorderPiece(o, Top, CellCoord(i + 1, j));
        if (left)
            PlaceBorderPiece(o, Right, CellCoord(i, j - 1));
        if (right)
            PlaceBorderPiece(o, Left, CellCoord(i, j + 1));
    }
}

void Board::BuildBorderDecor(int i1, int j1, int i2, int j2)
{
    if (!Shown)
        return;
    for (int i = i1; i <= i2; ++i)
        for (int j = j1; j <= j2; ++j)
        {
            // A rebuild replaces the pieces this square placed before.
            RemoveBorderPieces(i, j);
            if (IsCellExists(i, j))
                PlaceCellBorder(i, j);
            else
                PlaceHoleDecor(i, j);
        }
    // The copy lets a handler change the list while it runs. Handlers run once per rebuild, not
    // once per square.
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
    // The border choices look one step away, diagonals included, so a changed cell affects the
    // squares around it. The range is clamped to the board: around (0, 4) it starts at row 0.
    BuildBorderDecor(std::max(0, i - 1), std::max(0, j - 1), std::min(GetRowCount() - 1, i + 1),
                     std::min(GetColumnCount() - 1, j + 1));
}

} // namespace Match3
} // namespace Kavo
