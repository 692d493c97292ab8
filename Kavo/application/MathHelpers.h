#pragma once

#include "Kavo/application/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kavo
{

class Math;

// Float to int conversion toward zero that is defined for every input: values beyond the 32-bit
// range saturate to its ends, NaN becomes 0.
std::int32_t TruncateToInt(float value);
std::int32_t TruncateToInt(double value);

// The one checked conversion for numbers that data and scripts turn into integers (places, sizes,
// counts, texture coordinates). A value is accepted when it is finite and its truncation toward
// zero lies within [lowest, highest].
bool IsIntInRange(double value, int lowest, int highest);
// The value truncated toward zero, or, when IsIntInRange refuses it, the fallback after an error
// row: "<what>: <value> is not a whole number from <lowest> to <highest>; <fallback> is used".
int CheckedToInt(double value, int lowest, int highest, int fallback, const std::string& what);
// As CheckedToInt, but a refused value leaves `result` alone, writes an error row ending "... it is
// refused" and answers false.
bool TryCheckedToInt(double value, int lowest, int highest, int& result, const std::string& what);

// The one generator state behind every random draw: S = S * 214013 + 2531011 (mod 2^32). It starts
// from the calendar time in seconds. Not locked: draw from one thread at a time.
void SetRandomState(std::uint32_t state);
std::uint32_t GetRandomState();
// Advances the state one step and returns the new state; every draw below takes exactly one step
// (random_bool(1.0) takes none).
std::uint32_t NextRandomState();

// In [a, b], both ends reachable.
float random(float a, float b);
// In [a, b] for a <= b. A reversed span (a > b) gives a; the full int span gives any int.
int random_int(int a, int b);
bool random_bool();
// True with probability p: p * 100 > random_int(0, 100). Exactly 1.0 is true without a draw.
bool random_bool(float p);

// Halves away from zero; 0 and NaN are returned as they are.
float round(float x);
float degree_to_radians(float x);
float radians_to_degree(float x);
// True for 1, 2, 4, ... up to positive infinity (which stands for 2^128 and above); fractions are not powers.
bool is_power_of_2(float x);
// The exponent k of n = 2^k; -1 when n is not such a power (0 and negatives included).
int get_log_2(int n);
// The power of two nearest |n| on the exponent scale (the threshold is 2^k * sqrt(2)); 1 for 0.
// Saturates at the int maximum where the power leaves the int range.
int get_closest_power_of_two(int n);
// b when a is strictly closer to b than to c, else c.
int get_closest(int a, int b, int c);
float clamp(float value, float low, float high);

const unsigned maxSplineSegments = 65536;
// segments + 1 points of the cubic Bezier from p0 to p2 whose control points are p1 (near p0) and
// p3 (near p2). A segment count of 0 or above maxSplineSegments (as a negative count becomes) is
// logged and gives an empty list.
std::vector<Vector> CreateSpline(const Vector& p0, const Vector& p1, const Vector& p2, const Vector& p3,
                                 unsigned segments);

// The process-wide instance, created on first use.
Math& get_math();

} // namespace Kavo
