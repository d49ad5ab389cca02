#pragma once
#include <QString>
#include <optional>

// The number conversion and the general number format of the G-code operations,
// for the QString texts of the generators.
namespace pelvane::gcodeops {

// The value of a number text (C-locale; blanks around it allowed); nullopt when it
// is no number.
std::optional<double> numberValue(const QString &text);

// General format with `precision` significant digits.
QString formatGeneral(double value, int precision);

} // namespace pelvane::gcodeops
