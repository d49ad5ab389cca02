#pragma once
// Number text of the G-code operations: reading a word's number and the
// number formats every rewritten or generated number is written in.
// Plain C++, always C-locale ("." as the decimal separator, no thousands
// separators), whatever the process locale is.
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelvane::gcodeops {

// A number text that is not a number. The text is what the default error box shows.
class ConversionError : public std::runtime_error
{
public:
    explicit ConversionError(std::string_view text);
    const std::string &numberText() const { return m_text; }

private:
    std::string m_text;
};

// The number conversion: optional blanks before and after, an optional "+" or
// "-", digits with an optional "." (at least one digit), an optional exponent
// ("E" or "e", optional sign, digits). Blanks inside the number make it invalid.
// Throws ConversionError.
double convertNumber(std::string_view text);
// The same without the exception; false when the text does not convert.
bool tryConvertNumber(std::string_view text, double &value);

// Rounding, in every format below: the value is first written with 18
// significant digits, and that digit string is cut to the wanted length with
// half away from zero (0.125 at 2 decimals gives 0.13, 2.5 at 0 decimals 3).
// A negative value that rounds to zero is written without its "-".

// Fixed point: at most `precision` significant digits and exactly `decimals`
// decimals (trailing zeros kept, no "." when decimals is 0). When the integer
// part needs more digits than `precision`, FormatGeneral(value, precision).
std::string FormatFixed(double value, int precision, int decimals);

// The rewriters' format: FormatFixed(value, 12, decPlaces), then "." appended
// when the text has none (so 40 gives "40." with 0 decimals).
std::string FormatRewrite(double value, int decPlaces);

// General: `precision` significant digits, trailing zeros dropped; plain form
// while the decimal exponent E (value = 0.d1d2... x 10^E) is within -3..precision,
// else exponent form ("1.235E4", "5E-5").
std::string FormatGeneral(double value, int precision);

// Pattern: "###0.####", "######.######", "######" and the like. Decimals as many
// as the placeholders after the point, trailing zeros dropped, the point only
// when a decimal remains; an integer part of 0 is written only when the pattern
// has a "0" before its point; the integer part is written in full.
std::string FormatPattern(double value, std::string_view pattern);

// Integer text: decimal digits, "-" before negative values, no leading zeros.
std::string IntegerText(long long value);

// Appends FormatRewrite(value, decPlaces) to out; the fast path of the rewriters.
void appendRewrite(std::string &out, double value, int decPlaces);

} // namespace pelvane::gcodeops
