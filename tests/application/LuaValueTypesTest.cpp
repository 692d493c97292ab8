/*
 * Checks the Lua bindings of the engine's value types and math helpers by running short scripts in
 * the shared script host. ExpectAllTrue takes expressions that must yield true without an error
 * report, and ExpectErrors takes statements that must each yield exactly one report. Objects a
 * script gets from C++ are first stored as Lua globals. Those globals live in one Lua state, so
 * they stay visible to later lists until they are cleared.
 */
#include "LuaTestSupport.h"

#include "Kavo/application/Anchor.h"
#include "Kavo/application/Log2Table.h"
#include "Kavo/application/MathHelpers.h"
#include "Kavo/application/Polygon.h"
#include "Kavo/application/VideoMode.h"

#include <gtest/gtest.h>

using namespace KavoTest;

namespace
{

// Each expression must evaluate to true.
void ExpectAllTrue(std::initializer_list<const char*> expressions)
{
    // Eval puts an assignment in front of the text, so each entry must be a single expression;
    // entries that need statements wrap them in a function called on the spot.
    for (const char* expression : expressions)
    {
        // A fresh collector per entry ties a report to its expression. Collectors must not nest,
        // as each one replaces the host's only sink and clears it on destruction.
        LuaErrors errors;
        EXPECT_TRUE(Eval<bool>(expression)) << expression;
        EXPECT_EQ(0u, errors.Count()) << expression << ": " << errors.Line();
    }
}

// Each line runs as a plain statement, so a bare expression such as an addition would count as a
// syntax error and hide what is being tested.
void ExpectErrors(std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
    {
        LuaErrors errors;
        RunLua(line);
        EXPECT_EQ(1u, errors.Count()) << line;
    }
}

} // namespace

TEST(LuaValueTypes, VectorOperatorsAndMethods)
{
    // The in-place methods are checked through v itself. Normalize returns a reference to v, so
    // r.x = 7 shows up in v.x. Clamp limits the length: (3, 4) has length 5, and a limit of 2.5
    // halves it to (1.5, 2). Round takes halves away from zero, while Truncate cuts towards zero.
    // Rotate(1, 0) takes the sine first, which turns (1, 0) into (0, 1).
    ExpectAllTrue({
        "Vector(1, 2) + Vector(3, 4) == Vector(4, 6)",
        "Vector(1, 2) - Vector(3, 5) == Vector(-2, -3)",
        "Vector(1, 2) * 2 == Vector(2, 4)",
        "Vector(1, 2) / 2 == Vector(0.5, 1)",
        "Vector(1, 2) ~= Vector(1, 3)",
        "Vector() == Vector(0, 0) and Vector(Vector(3, 4)):GetLength() == 5",
        "Vector(3, 4):GetLengthSquared() == 25 and Vector(0, 0):IsZero()",
        "math.abs(Vector(0, -1):GetAngle() - 4.712389) < 1e-6",
        "(function() local v = Vector(3, 4) local r = v:Normalize() r.x = 7 return v.x == 7 end)()",
        "(function() local v = Vector(3, 4) v:Clamp(2.5) return v == Vector(1.5, 2) end)()",
        "(function() local v = Vector(2.5, -2.5) v:Round() return v == Vector(3, -3) end)()",
        "(function() local v = Vector(1.9, -1.9) v:Truncate() return v == Vector(1, -1) end)()",
        "(function() local v = Vector(1, 5) v:GetBiggerParts(Vector(3, 2)) return v == Vector(3, 5) end)()",
        "(function() local v = Vector(1, 5) v:GetSmallerParts(Vector(3, 2)) return v == Vector(1, 2) end)()",
        "(function() local v = Vector(2, 3) v:Scale(Scale(2, -1)) return v == Vector(4, -3) end)()",
        "(function() local v = Vector(1, 0) v:Rotate(1, 0) return v == Vector(0, 1) end)()",
        "(function() local v = Vector(1, 0) v:Rotate(0) return v == Vector(1, 0) end)()",
        "Vector(3, 3):GetProjectionOnto(Vector(2, 0)) == Vector(3, 0)",
        "IntegerVector(7, -7).x == 7 and IntegerVector(IntegerVector(1, 2)).y == 2 and IntegerVector():IsZero()",
    });
    // A number is accepted only to the right of a Vector, unlike Scale, Angle and Alpha, which
    // also take it on the left.
    ExpectErrors({"local v = 2 * Vector(1, 1)", "Segment()"});
}

TEST(LuaValueTypes, ScaleAngleAlphaAndAnchorOperators)
{
    // Clamp and the Angle method both wrap into one turn: -1 + 2π gives 5.2831855 and 7 - 2π gives
    // 0.7168147, compared with a tolerance for float rounding. Alpha is not limited to 1, since
    // Alpha(2) * 0.75 must equal Alpha(1.5).
    ExpectAllTrue({
        "Scale() == Scale(1, 1) and Scale(2) == Scale(2, 2) and Scale(Vector(1, 3)) == Scale(1, 3)",
        "Scale(4, 6) / 2 == Scale(2, 3) and Scale(4, 6) / Scale(2, 3) == Scale(2, 2)",
        "Scale(1, 2) + Scale(1, 1) == Scale(2, 3) and Scale(1, 2) - Scale(1, 1) == Scale(0, 1)",
        "Scale(1, 2) * Scale(3, 3) == Scale(3, 6) and Scale(1, 2) * 2 == Scale(2, 4) and 2 * Scale(1, 2) == Scale(2, 4)",
        "(function() local s = Scale(Scale(1, 2)) s:SetScale(5) return s:GetVector() == Vector(5, 5) end)()",
        "Angle(1) + Angle(2) == Angle(3) and Angle(3) - Angle(1) == Angle(2)",
        "Angle(2) * Angle(3) == Angle(6) and Angle(1) * 2 == Angle(2) and 2 * Angle(1) == Angle(2)",
        "Angle(6) / Angle(2) == Angle(3) and Angle(Angle(0.5)).angle == 0.5",
        "(function() local a = Angle(-1) a:Clamp() return math.abs(a.angle - 5.2831855) < 1e-6 end)()",
        "(function() local a = Angle(7) a:Angle() return math.abs(a.angle - 0.7168147) < 1e-6 end)()",
        "Alpha(2) * 0.75 == Alpha(1.5) and 0.5 * Alpha(2) == Alpha(1) and Alpha(1) / 4 == Alpha(0.25)",
        "Alpha(1) + Alpha(2) == Alpha(3) and Alpha(3) - Alpha(2) == Alpha(1)",
        "Alpha(2) * Alpha(3) == Alpha(6) and Alpha(6) / Alpha(3) == Alpha(2) and Alpha(Alpha(0.5)).value == 0.5",
        "Alpha(0.5) < Alpha(1) and Alpha(0.5) < 1 and Alpha(1) <= Alpha(1) and Alpha(1) <= 1 and not (Alpha(2) < 1)",
    });
    // An Anchor reaches Lua from the engine (it has no constructor) and is a Vector there.
    luabind::globals(Lua())["__anchor"] = Kavo::Anchor(1, 2);
    ExpectAllTrue({"__anchor + Vector(1, 1) == Vector(2, 3) and __anchor:GetLength() > 2 and __anchor.y == 2"});
    ExpectErrors({"Angle()"});
}

TEST(LuaValueTypes, RectanglesAndPolygons)
{
    // Rect stores two corners, but IntRect stores a position and a size, so (1, 2) with size (3,
    // 4) ends at y = 6. Edges are inclusive: the point (10, 10) is contained, and rectangles
    // touching there intersect in one of zero size. A zero width alone does not make an IntRect
    // empty.
    ExpectAllTrue({
        "Rect(0, 0, 1, 1) == Rect(Vector(0, 0), Vector(1, 1)) and Rect() == Rect(0, 0, 0, 0)",
        "Rect(0, 0, 1, 1) ~= Rect(1, 1, 1, 1) and Rect(0, 0, 1, 2).p2.y == 2",
        "IntRect(0, 0, 10, 10):Contains(IntegerVector(10, 10))",
        "IntRect(0, 0, 10, 10):Contains(IntRect(2, 2, 3, 3)) and not IntRect(0, 0, 10, 10):Contains(IntRect(2, 2, 20, 20))",
        "IntRect(0, 0, 10, 10):Intersects(IntRect(10, 10, 5, 5))",
        "IntRect(0, 0, 10, 10):GetIntersectRect(IntRect(10, 10, 5, 5)) == IntRect(10, 10, 0, 0)",
        "IntRect(IntegerVector(1, 2), IntegerVector(3, 4)):GetRightBottom().y == 6",
        "IntRect():IsEmpty() and not IntRect(0, 0, 0, 5):IsEmpty() and IntRect(1, 2, 3, 4).size.x == 3",
    });
    Kavo::Polygon polygon;
    for (Kavo::Vector point : {Kavo::Vector(10, 10), Kavo::Vector(5, 5), Kavo::Vector(20, 5)})
        polygon.AddPoint(point);
    luabind::globals(Lua())["__polygon"] = &polygon;
    // The entries run in order on one polygon, so those that add a point or clear it come last.
    // The points span x from 5 to 20 and y from 5 to 10, which gives the size (15, 5). at counts
    // from 0.
    ExpectAllTrue({
        "__polygon:GetAABB() == Rect(5, 5, 20, 10) and __polygon:IsPointInside(Vector(12, 7))",
        "__polygon:GetPoints():size() == 3 and __polygon:GetPoints():at(1) == Vector(5, 5)",
        "__polygon:GetSize() == Vector(15, 5)",
        "(function() __polygon:AddPoint(Vector(0, 0)) return __polygon:GetAABB().p1 == Vector(0, 0) end)()",
        "(function() __polygon:Clear() return __polygon:GetPoints():empty() end)()",
    });
    // Lua holds a raw pointer to the local polygon, so the global must go before the polygon does.
    luabind::globals(Lua())["__polygon"] = luabind::nil;
    ExpectErrors({"Kavo.Polygon()"});
}

TEST(LuaValueTypes, MathHelpersAndVideoMode)
{
    // Fixes the random sequence; random_int comes first in the list because an earlier draw could
    // change its result.
    Kavo::SetRandomState(0);
    // Ties go upwards: 5 is as far from 3 as from 7, and 12 as far from 8 as from 16. The spline
    // call with a last argument of 1 returns two points, its first and third arguments.
    ExpectAllTrue({
        "random_int(1, 6) == 3",
        "round(2.5) == 3 and round(-2.5) == -3 and get_closest(5, 3, 7) == 7 and get_closest_power_of_two(-12) == 16",
        "get_log_2(8) == 3 and is_power_of_2(1024) and not is_power_of_2(0.5)",
        "random(3, 3) == 3 and random_bool(1.0) and not random_bool(0) and type(random_bool()) == 'boolean'",
        "math.abs(degree_to_radians(180) - 3.1415927) < 1e-6 and math.abs(radians_to_degree(3.1415927) - 180) < 1e-4",
        "boost.algorithm.clamp(5, 0, 2) == 2 and boost.algorithm.clamp(-1, 0, 2) == 0",
        "get_math() ~= nil",
        "(function() local s = CreateSpline(Vector(0, 0), Vector(1, 0), Vector(4, 0), Vector(3, 0), 1)"
        "  return s:size() == 2 and s:at(0) == Vector(0, 0) and s:at(1) == Vector(4, 0) end)()",
        "from_string_to_number('180d') == from_string_to_number('3.1415927') and from_string_to_number('0.25') == 0.25",
    });
    luabind::globals(Lua())["__log2"] = &Kavo::get_math().GetLog2Table();
    luabind::globals(Lua())["__mode"] = Kavo::VideoMode(1024, 768);
    ExpectAllTrue({"__log2:Get(1024) == 10 and __log2:Get(8) == 3", "__mode ~= nil"});
    // The value 1e39 exceeds the largest float, about 3.4e38, and must raise an error instead of
    // becoming infinity.
    ExpectErrors({"from_string_to_number('1d5')", "from_string_to_number('')", "Kavo.VideoMode(1, 2)",
                  "Log2Table()", "from_string_to_number('1e39')", "from_string_to_number('nan')"});
}
