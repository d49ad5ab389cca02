/*
 * Reads numbers from text and writes them back in several formats without using the process
 * locale. The formatters share one route: digits18 turns the value into a decimal digit string
 * with an exponent, roundDigits cuts it, and the formatter places the point, the sign and the
 * zeros. Because roundDigits can raise the exponent, the layout is decided after rounding.
 * appendRewrite and tryConvertNumber each try a quick arithmetic path first and fall back to the
 * slower one when its result might differ.
 */
#include "gcodeops/numberformat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace pelvane::gcodeops {

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid floating point value"), m_text(text)
{
}

namespace {

// 1e22 is the largest power of ten that a double holds exactly. The fast path in tryConvertNumber
// relies on every entry being exact.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value as a digit string: |value| = 0.d[0]d[1]...d[n-1] x 10^exp10.
// n == 0 means zero. Holds at most 18 significant digits.
struct Digits
{
    // Characters, not values, and no terminator; only the first n count. The last of them is not
    // '0', as digits18 and roundDigits both strip trailing zeros.
    char d[24];
    int n = 0;
    int exp10 = 0;
    bool negative = false;
    bool special = false; // infinity or not a number
};

Digits digits18(double value)
{
    Digits g;
    g.negative = std::signbit(value);
    if (std::isnan(value) || std::isinf(value)) {
        g.special = true;
        return g;
    }
    if (value == 0)
        return g;
    // 18 significant digits, correctly rounded from the stored binary value.
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
    const char *p = buf;
    g.d[g.n++] = *p++;
    if (*p == '.')
        ++p;
    while (p < res.ptr && isDigit(*p))
        g.d[g.n++] = *p++;
    int e = 0;
    // from_chars takes a '-' but no '+', so a plus is stepped over. For 250 the text ends in e+02,
    // so e is 2 and exp10 becomes 3: 0.25 x 10^3.
    std::from_chars(p + 1 + (p[1] == '+'), res.ptr, e); // "e+02" / "e-05"
    g.exp10 = e + 1;
    while (g.n > 0 && g.d[g.n - 1] == '0')
        --g.n;
    return g;
}

// Keeps the first `keep` digits, rounding half away from zero on the digit string.
void roundDigits(Digits &g, int keep)
{
    if (g.n == 0 || keep >= g.n)
        return;
    // The cut lies at least one place ahead of the first digit, so the value is below half a unit
    // and becomes zero. With keep 0 the first digit still decides: 0.007 at 2 decimals gives 0.01.
    if (keep < 0) {
        g.n = 0;
        return;
    }
    const bool up = g.d[keep] >= '5';
    g.n = keep;
    if (up) {
        // Nines before the cut turn into zeros, which are dropped rather than stored: 1.2996 kept
        // to 4 digits goes from 12996 to 13.
        int i = keep - 1;
        while (i >= 0 && g.d[i] == '9')
            --i;
        if (i < 0) { // 9.99 -> 10.0: one digit more before the point
            g.d[0] = '1';
            g.n = 1;
            g.exp10 += 1;
        } else {
            ++g.d[i];
            g.n = i + 1;
        }
    }
    while (g.n > 0 && g.d[g.n - 1] == '0')
        --g.n;
}

// An index below 0 also reads as '0', which supplies the zeros right after the point: 0.05 has
// exp10 -1, so its decimals start at index -1 and read 0, 5.
char digitAt(const Digits &g, int index) { return index >= 0 && index < g.n ? g.d[index] : '0'; }

// Digits from .. from + count - 1 of the string, "0" past its end (so all zeros
// for a value that rounded to zero).
void appendDigits(std::string &out, const Digits &g, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        out += digitAt(g, i);
}

std::string specialText(const Digits &g, double value)
{
    if (std::isnan(value))
        return "NAN";
    return g.negative ? "-INF" : "INF";
}

void appendInteger(std::string &out, std::uint64_t v)
{
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

} // namespace

bool tryConvertNumber(std::string_view text, double &value)
{
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end && *p == ' ')
        ++p;
    while (end > p && end[-1] == ' ')
        --end;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char *numberStart = p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    bool point = false;
    for (; p < end; ++p) {
        if (isDigit(*p)) {
            // Nineteen digits always fit into 64 bits. Further ones are only counted, and that
            // count then sends the number to from_chars, which reads the full text.
            if (digits < 19)
                mantissa = mantissa * 10 + std::uint64_t(*p - '0');
            ++digits;
            if (point)
                ++fractionDigits;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    bool exponent = false;
    if (p < end && (*p == 'E' || *p == 'e')) {
        exponent = true;
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        const char *expDigits = p;
        while (p < end && isDigit(*p))
            ++p;
        if (p == expDigits)
            return false;
    }
    if (p != end)
        return false;
    // Exact fast path: an integer mantissa below 2^53 divided by an exact power
    // of ten is correctly rounded.
    if (!exponent && digits <= 19 && mantissa < (std::uint64_t(1) << 53) && fractionDigits <= 22) {
        double v = double(mantissa) / kPow10[fractionDigits];
        value = negative ? -v : v;
        return true;
    }
    // The sign was taken off above because from_chars accepts no '+'. A number beyond the range of
    // a double, such as 1E999, ends here as false with value untouched.
    std::string clean(numberStart, end);
    double v = 0;
    auto res = std::from_chars(clean.data(), clean.data() + clean.size(), v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != clean.data() + clean.size())
        return false;
    value = negative ? -v : v;
    return true;
}

double convertNumber(std::string_view text)
{
    double v = 0;
    if (!tryConvertNumber(text, v))
        throw ConversionError(text);
    return v;
}

std::string FormatGeneral(double value, int precision)
{
    Digits g = digits18(value);
    if (g.special)
        return specialText(g, value);
    roundDigits(g, std::clamp(precision, 1, 18));
    if (g.n == 0)
        return "0";
    std::string out;
    if (g.negative)
        out += '-';
    // Read after rounding, which may have raised it: 999.96 at 4 digits becomes 1000 with e 4,
    // still in plain form.
    const int e = g.exp10;
    if (e >= -3 && e <= precision) {
        if (e <= 0) {
            out += "0.";
            out.append(std::size_t(-e), '0');
            out.append(g.d, std::size_t(g.n));
        } else {
            appendDigits(out, g, 0, e);
            if (g.n > e) {
                out += '.';
                out.append(g.d + e, std::size_t(g.n - e));
            }
        }
    } else {
        // exp10 belongs to the form 0.ddd and the written exponent to d.dd, hence e - 1: 12345 at
        // 4 digits has e 5 and gives 1.235E4.
        out += g.d[0];
        if (g.n > 1) {
            out += '.';
            out.append(g.d + 1, std::size_t(g.n - 1));
        }
        out += 'E';
        if (e - 1 < 0)
            out += '-';
        appendInteger(out, std::uint64_t(std::abs(e - 1)));
    }
    return out;
}

std::string FormatFixed(double value, int precision, int decimals)
{
    Digits g = digits18(value);
    if (g.special)
        return specialText(g, value);
    decimals = std::max(decimals, 0);
    // exp10 + decimals counts the digits up to the last wanted decimal, and precision caps it.
    // 1234567890.12345 at precision 12 with 4 decimals keeps 12 digits and is filled up to
    // 1234567890.1200.
    roundDigits(g, std::min(g.exp10 + decimals, std::min(precision, 18)));
    if (g.n > 0 && g.exp10 > precision)
        return FormatGeneral(value, precision);
    std::string out;
    if (g.negative && g.n > 0)
        out += '-';
    if (g.n == 0 || g.exp10 <= 0)
        out += '0';
    else
        appendDigits(out, g, 0, g.exp10);
    if (decimals > 0) {
        out += '.';
        appendDigits(out, g, g.exp10, decimals);
    }
    return out;
}

std::string FormatRewrite(double value, int decPlaces)
{
    std::string out;
    appendRewrite(out, value, decPlaces);
    return out;
}

void appendRewrite(std::string &out, double value, int decPlaces)
{
    // Fast path: the scaled value is small enough that its rounding error
    // (below 2e-6) cannot move it across the half, and it is far from a half,
    // so the 18-digit string would round the same way. Everything else takes
    // the digit-string route.
    if (decPlaces >= 0 && decPlaces <= 5) {
        const double a = std::fabs(value);
        const double s = a * kPow10[decPlaces];
        // Infinity and NaN fail this test, so the cast below stays in range. The scaled number has
        // at most ten digits here, so the 12-digit limit of FormatFixed would not change the
        // result.
        if (s < 8e9) {
            const auto whole = std::uint64_t(s); // s >= 0: truncation is the floor
            const double frac = s - double(whole);
            if (std::fabs(frac - 0.5) > 1e-5) {
                std::uint64_t n = whole + (frac > 0.5 ? 1 : 0);
                // Digits written backwards into a small buffer, appended at once.
                char buf[32];
                char *p = buf + sizeof buf;
                // 12.34567 at 4 decimals: s is 123456.7 and n is 123457. The decimals 7, 5, 4, 3
                // go in from the back, then the point, then 2 and 1, giving 12.3457.
                for (int i = 0; i < decPlaces; ++i) {
                    *--p = char('0' + n % 10);
                    n /= 10;
                }
                *--p = '.';
                do {
                    *--p = char('0' + n % 10);
                    n /= 10;
                } while (n != 0);
                // No sign when all the digits written are zero: -0.00001 at 4 decimals gives
                // 0.0000, the same as FormatFixed.
                if (std::signbit(value) && (whole != 0 || frac > 0.5))
                    *--p = '-';
                out.append(p, std::size_t(buf + sizeof buf - p));
                return;
            }
        }
    }
    std::string text = FormatFixed(value, 12, decPlaces);
    if (text.find('.') == std::string::npos)
        text += '.';
    out += text;
}

std::string FormatPattern(double value, std::string_view pattern)
{
    const std::size_t point = pattern.find('.');
    const std::string_view intPart = pattern.substr(0, point);
    // npos + 1 wraps to 0, so without this test a pattern with no point would count its whole text
    // as decimals.
    const std::string_view fracPart = point == std::string_view::npos ? std::string_view() : pattern.substr(point + 1);
    const bool zeroBeforePoint = intPart.find('0') != std::string_view::npos;
    const int decimals = int(std::count_if(fracPart.begin(), fracPart.end(), [](char c) { return c == '#' || c == '0'; }));
    const int minDecimals = int(std::count(fracPart.begin(), fracPart.end(), '0'));

    Digits g = digits18(value);
    if (g.special)
        return specialText(g, value);
    roundDigits(g, g.exp10 + decimals);
    std::string out;
    if (g.negative && g.n > 0)
        out += '-';
    // Without a "0" before the point, 0.25 under ######.###### gives .25, and a value of zero
    // gives an empty text.
    if (g.n > 0 && g.exp10 > 0)
        appendDigits(out, g, 0, g.exp10);
    else if (zeroBeforePoint)
        out += '0';
    std::string fraction;
    appendDigits(fraction, g, g.exp10, decimals);
    // A "0" after the point keeps its place: 12.5 under 0.00## has the fraction 5000, which is cut
    // to 50 and gives 12.50.
    while (int(fraction.size()) > minDecimals && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
    return out;
}

std::string IntegerText(long long value)
{
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

} // namespace pelvane::gcodeops
