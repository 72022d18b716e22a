/*
 * Tests RoundHalfEven and TruncSaturated, the conversions from floating point to int. Exact halves
 * must go to the even neighbour, and the result must not depend on the current floating-point
 * rounding mode. Values beyond the int range saturate, and NaN gives 0.
 */
#include "rounding.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <limits>

namespace {

struct RoundCase
{
    double value;
    int expected;
};

const RoundCase kRoundCases[] = {
    { 0.0, 0 },
    { 0.4, 0 },
    { 0.5, 0 },
    { 0.6, 1 },
    { 1.5, 2 },
    { 2.5, 2 },
    { 3.5, 4 },
    { 22.5, 22 },
    { 23.5, 24 },
    { -0.5, 0 },
    { -1.5, -2 },
    { -2.5, -2 },
    { -2.6, -3 },
    { 76.5, 76 },
    { 2.4999999, 2 },
    { 1e9 + 0.5, 1000000000 },
};

TEST(RoundHalfEven, halvesGoToTheEvenNeighbour)
{
    for (const RoundCase& c : kRoundCases)
        EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
}

TEST(RoundHalfEven, floatHalvesComputedInSinglePrecision)
{
    // 0.3 x 255 in 32-bit floats is 76.5 exactly: the even neighbour is 76 where qRound gives 77.
    const float alpha = 0.3f * 255.0f;
    // Takes the float overload, so the half is seen exactly as single precision computed it.
    EXPECT_EQ(RoundHalfEven(alpha), 76);
}

TEST(RoundHalfEven, ignoresTheFloatingPointRoundingMode)
{
    const int saved = std::fegetround();
    // A round that followed the mode would give 3 for 2.5 under FE_UPWARD and 3 for 3.5 under
    // FE_DOWNWARD.
    std::fesetround(FE_UPWARD);
    const int up = RoundHalfEven(2.5);
    std::fesetround(FE_DOWNWARD);
    const int down = RoundHalfEven(3.5);
    // The saved mode is restored before the checks, so the rest of the run uses the normal mode.
    std::fesetround(saved);
    EXPECT_EQ(up, 2);
    EXPECT_EQ(down, 4);
}

TEST(RoundHalfEven, outOfRangeSaturatesAndNanGivesZero)
{
    // 1e30 lies far beyond INT_MAX and clamps to it, and positive infinity does the same.
    EXPECT_EQ(RoundHalfEven(1e30), std::numeric_limits<int>::max());
    EXPECT_EQ(RoundHalfEven(-1e30), std::numeric_limits<int>::min());
    EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::infinity()), std::numeric_limits<int>::max());
    EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(TruncSaturated, dropsTheFractionTowardsZero)
{
    EXPECT_EQ(TruncSaturated(46.15), 46);
    EXPECT_EQ(TruncSaturated(-46.9), -46);
    // Saturation and NaN handling are the same as for RoundHalfEven. Only the fraction rule
    // differs, with 46.15 giving 46 and -46.9 giving -46.
    EXPECT_EQ(TruncSaturated(1e30), std::numeric_limits<int>::max());
    EXPECT_EQ(TruncSaturated(std::numeric_limits<double>::quiet_NaN()), 0);
}

} // namespace
