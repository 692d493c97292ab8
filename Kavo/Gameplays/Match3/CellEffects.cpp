// The break effects of chains and backs: pieces that fly out of the cell on key-frame paths.
#include "Kavo/Gameplays/Match3/Cell.h"
#include "Kavo/Gameplays/Match3/EffectKeys.h"
#include "Kavo/application/Log.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"

#include <array>

namespace Kavo
{
namespace Match3
{

namespace
{

// The path of the first chain piece after it starts to fall (from 0.3 s, 1/30 s apart); the
// other pieces follow the same shape between their own start and last positions.
const std::array<Vector, 10> chainPath = {{{-27.5f, -6.5f}, {-38.5f, -7.0f}, {-51.0f, -1.25f}, {-57.5f, 8.0f},
                                           {-63.25f, 22.0f}, {-67.25f, 37.75f}, {-69.25f, 55.5f}, {-70.25f, 69.25f},
                                           {-72.0f, 88.25f}, {-73.5f, 106.75f}}};
// This start and the last point of chainPath equal the first row of chainPieces, so Reshape gives
// that piece the path unchanged.
const Vector chainPathStart(-18.5f, -3.75f);

// The path and the scales of the first back piece (positions 0.08 s apart, scales 0.04 s apart).
const std::array<Vector, 10> backPath = {{{-1.907f, -2.739f}, {-8.907f, -9.739f}, {-20.407f, -18.739f},
                                          {-41.407f, -26.239f}, {-60.907f, -19.239f}, {-70.407f, -0.239f},
                                          {-74.407f, 29.261f}, {-75.907f, 55.261f}, {-76.407f, 84.261f},
                                          {-76.407f, 112.261f}}};
// The negative y scales mirror the piece, which makes it seem to tumble as it flies.
const std::array<Vector, 19> backScales = {{{1, 1}, {1, 0.656f}, {1, -0.5f}, {1, -1.031f}, {1, -0.656f},
                                            {1, -0.219f}, {1.094f, 0.625f}, {1.25f, 1.156f}, {1.313f, 1.219f},
                                            {1.25f, 0.938f}, {1.219f, 0.75f}, {1.344f, -0.438f},
                                            {1.219f, -0.875f}, {1.188f, -1.031f}, {0.987f, -0.647f},
                                            {1.106f, -0.282f}, {0.739f, 0.503f}, {0.567f, 0.461f},
                                            {0.276f, 0.222f}}};

// The piece rests at start until stillUntil, then follows the reshaped chainPath to last, which it
// reaches at lastTime. Keep stillUntil below 0.3, the time of the first path key, or the position
// keys are no longer in time order.
struct ChainPiece
{
    const char* model;
    float stillUntil;
    Vector start;
    Vector last;
    float lastTime;
    float startAngle;
    float endAngle;
    bool lingers; // pieces 4 and 5 drift on to (16.5, 99.75) at 0.9667
};

// The times also choose the variant in ChainPieceKeys: lastTime sets the number of path keys and
// stillUntil the fade, so changing a time here can change more than the timing.
const ChainPiece chainPieces[] = {
    {"ChainPart1", 0.2333f, {-18.5f, -3.75f}, {-73.5f, 106.75f}, 0.6f, 0, -4.2487f, false},
    {"ChainPart1", 0.2333f, {-10.75f, 4.0f}, {-38.5f, 125.75f}, 0.6f, -2.6843f, -6.933f, false},
    {"ChainPart1", 0.2333f, {-1.0f, 11.75f}, {29.75f, 112.25f}, 0.6f, 0, 3.2602f, false},
    {"ChainPart1", 0.2333f, {-14.25f, -0.75f}, {15.0f, 100.25f}, 0.6f, 0, 3.9354f, true},
    {"ChainPart1", 0.2333f, {-14.25f, -0.75f}, {15.0f, 100.25f}, 0.6f, 0, 3.9354f, true},
    {"ChainPart2", 0.2667f, {18.75f, 19.5f}, {42.5f, 126.75f}, 0.5667f, 0, 6.2755f, false},
    {"ChainPart2", 0.2667f, {-20.0f, -18.75f}, {-55.0f, 95.0f}, 0.5667f, 0, 6.2755f, false},
};

struct BackPiece
{
    Vector start;
    Vector last;
    float lastTime;
    float endAngle;
};

// Keep each lastTime above 0.64, the time of the ninth position key, so that the tenth still comes
// after it.
const BackPiece backPieces[] = {
    {{-1.907f, -2.739f}, {-76.407f, 112.261f}, 0.72f, -6.1149f},
    {{20.093f, -0.989f}, {95.593f, 105.511f}, 0.76f, 6.1087f},
    {{-3.407f, 20.761f}, {-54.407f, 170.261f}, 0.72f, -4.7124f},
    {{14.593f, 22.761f}, {-14.407f, 160.261f}, 0.8f, -6.1149f},
    {{19.593f, 19.261f}, {72.093f, 144.761f}, 0.72f, 6.1087f},
};

float Fraction(float value, float from, float to)
{
    // When both ends are equal the result is 1, which avoids a division by zero and puts the point
    // at the piece's last coordinate. The result is not clamped, so a path may swing outside the
    // span between its ends.
    return to == from ? 1.0f : (value - from) / (to - from);
}

// A point of the model path carried over to a path from start to last.
Vector Reshape(const Vector& point, const Vector& modelStart, const Vector& modelLast, const Vector& start,
               const Vector& last)
{
    // Each axis is scaled by itself. For the second chain piece the model point (-27.5, -6.5) has
    // the fractions 0.164 and -0.025, which gives about (-15.29, 0.97): y first moves back from 4
    // before it travels to 125.75.
    return Vector(start.x + (last.x - start.x) * Fraction(point.x, modelStart.x, modelLast.x),
                  start.y + (last.y - start.y) * Fraction(point.y, modelStart.y, modelLast.y));
}

EffectKeys ChainPieceKeys(const ChainPiece& piece)
{
    EffectKeys keys;
    keys.ignoreOnPush = true;
    keys.positions = {{0.0f, piece.start}, {piece.stillUntil, piece.start}};
    // The threshold lies between the two end times in the table: 0.6 gives ten keys and 0.5667
    // gives nine, since 0.3 + 8/30 is already 0.5667.
    const int steps = piece.lastTime > 0.59f ? 10 : 9;
    for (int index = 0; index < steps; ++index)
    {
        // The last key takes lastTime itself, so the position ends at exactly the same time as the
        // angle.
        const float time = index + 1 == steps ? piece.lastTime : 0.3f + index / 30.0f;
        // Spreads the steps over the ten model points so that the last step always lands on the
        // last point. With nine steps, indexes 0 to 7 use points 0 to 7 and index 8 uses point 9,
        // so point 8 is skipped.
        const Vector& model = chainPath[index * (chainPath.size() - 1) / (steps - 1)];
        keys.positions.emplace_back(time, Reshape(model, chainPathStart, chainPath.back(), piece.start, piece.last));
    }
    if (piece.lingers)
        keys.positions.emplace_back(0.9667f, Vector(16.5f, 99.75f));
    // The start angle is given twice so that the piece does not turn while it rests.
    keys.angles = {{0.0f, piece.startAngle}, {piece.stillUntil, piece.startAngle}, {piece.lastTime, piece.endAngle}};
    // Pieces that rest until 0.2333 are hidden until then, fully shown at 0.2667 and gone at 0.6.
    // Those that rest until 0.2667 show from the start and are gone at 0.5667.
    if (piece.stillUntil < 0.25f)
        keys.alphas = {{0.0f, 0}, {0.2333f, 0}, {0.2667f, 1}, {0.5f, 1}, {0.6f, 0}};
    else
        keys.alphas = {{0.0f, 1}, {0.5f, 1}, {0.5667f, 0}};
    return keys;
}

EffectKeys BackPieceKeys(const BackPiece& piece)
{
    EffectKeys keys;
    keys.ignoreOnPush = true;
    const int last = int(backPath.size()) - 1;
    for (int index = 0; index <= last; ++index)
    {
        // The first nine keys have fixed times up to 0.64 and only the last depends on the piece,
        // so a lastTime of 0.8 stretches just the final stretch, from 0.08 to 0.16 seconds.
        const float time = index == last ? piece.lastTime : index * 0.08f;
        keys.positions.emplace_back(
            time, Reshape(backPath[index], backPath.front(), backPath.back(), piece.start, piece.last));
    }
    const int lastScale = int(backScales.size()) - 1;
    // Unlike the positions, the scale keys are spread evenly over the piece's life: 18 intervals
    // of 0.04 seconds for a lastTime of 0.72, and about 0.044 for 0.8.
    for (int index = 0; index <= lastScale; ++index)
        keys.scales.emplace_back(piece.lastTime * index / lastScale, backScales[index]);
    keys.angles = {{0.0f, 0}, {piece.lastTime, piece.endAngle}};
    // The piece fades in over the first 0.04 seconds and out over the last 0.04, so one that ends
    // at 0.72 is fully shown until 0.68.
    keys.alphas = {{0.0f, 0}, {0.04f, 1}, {piece.lastTime - 0.04f, 1}, {piece.lastTime, 0}};
    return keys;
}

} // namespace

void Cell::AddEffectPiece(const std::string& model, const EffectKeys& keys, const char* hookName)
{
    // A model that cannot be created costs only its own piece; the callers go on with the next
    // one.
    ObjectPtr piece = CreateObject(model, false);
    if (!piece)
        return;
    piece->AttachTo(shared_from_this());
    AddEffectKeys(*piece, std::string(), keys);
    if (!effectHook.empty())
    {
        // The hook is called through a copy, so it may replace or clear effectHook while it runs.
        const EffectHook hook = effectHook;
        hook(piece, 1.0f, hookName);
    }
}

void Cell::OnChainMatch()
{
    // The pieces fly only once the chain is gone, so the cell must have dropped it before this
    // call.
    if (chain)
        return;
    for (const ChainPiece& piece : chainPieces)
        AddEffectPiece(piece.model, ChainPieceKeys(piece), "Cell::OnChainMatch");
}

void Cell::OnBackMatch()
{
    if (!back)
    {
        GetLog()->WriteError("Cell \"" + GetName() + "\": OnBackMatch needs a back");
        return;
    }
    // The state change runs hooks that may replace the back: the matched one is kept.
    const boost::shared_ptr<Multilayered> matched = back;
    matched->OnMatch();
    // The layer is read after OnMatch, so it is the state the match has led to, not the one it
    // started from.
    const int layer = matched->GetStateIndex();
    if (layer < 4)
        PlayBackBreak(layer);
    // If a hook has put another back into the cell, that one stays. Otherwise the field is cleared
    // before onBackRemoved runs, so its handler finds the cell without a back.
    if (layer < 0 && back == matched)
    {
        DetachItem(matched);
        back.reset();
        CallIfSet(onBackRemoved);
    }
}

void Cell::PlayBackBreak(int layer)
{
    // The flash shows over the cell; the cell does not keep it.
    if (ObjectPtr flash = CreateObject("BackMatch", false))
        flash->AttachTo(shared_from_this());
    for (int index = 0; index < 5; ++index)
    {
        // Piece numbers start at 1, and the layer is raised by one so that the final state, -1,
        // gives the suffix 0: the first piece is then "DefaultBackPart1_0". The five passes match
        // the five rows of backPieces.
        const std::string model = "DefaultBackPart" + std::to_string(index + 1) + "_" + std::to_string(layer + 1);
        AddEffectPiece(model, BackPieceKeys(backPieces[index]), "Cell::OnBackMatch");
    }
}

} // namespace Match3
} // namespace Kavo
