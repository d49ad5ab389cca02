#pragma once
#include <cstddef>
#include <string>

namespace pelvane::viewer3d {

// Number text of the viewer's files, always with '.' whatever the user's locale.

// General format with up to 15 significant digits: fixed notation for values from
// 0.00001 up to 15 digits before the point, else mantissa, "E" and the exponent
// ("9.9E-6", "1E15"); no trailing zeros, whole numbers without a point, -0 as "0".
std::string formatGeneral(double value);

// The same into a buffer of at least GeneralTextSize characters; returns the length.
constexpr size_t GeneralTextSize = 32;
size_t writeGeneral(char *out, double value);

// Fixed notation with the given number of decimals ("10.00").
std::string formatFixed(double value, int decimals);

} // namespace pelvane::viewer3d
