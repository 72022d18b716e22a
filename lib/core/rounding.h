#pragma once

#include <cmath>
#include <limits>

// "Rounded" in this system means to the nearest integer with halves going to the even
// neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). qRound and std::lround send halves away from
// zero and must not be used for it. The result does not depend on the floating-point rounding
// mode, and values outside int (and NaN, which cannot be converted at all) saturate instead of
// being undefined behaviour: NaN gives 0.
inline int RoundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    const double lower = std::floor(value);
    const double fraction = value - lower;
    double rounded = lower;
    if (fraction > 0.5)
        rounded = lower + 1.0;
    else if (fraction == 0.5)
        rounded = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(rounded);
}

// Drops the fraction (towards zero), saturating like RoundHalfEven; NaN gives 0.
inline int TruncSaturated(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(std::trunc(value));
}
