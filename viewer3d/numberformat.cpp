/*
 * Writes doubles as text that does not depend on the locale, using std::to_chars. writeGeneral is
 * the core: it splits the scientific form into digits and exponent and lays them out again as
 * plain or exponent notation with at most 15 significant digits. formatGeneral wraps it in a
 * string, and formatFixed falls back on it.
 */
#include "viewer3d/numberformat.h"

#include <charconv>
#include <cmath>

namespace pelvane::viewer3d {

namespace {

// Significant digits and decimal exponent of a value in scientific text
// ("-1.25e-07": digits "125", exponent -7).
struct Decimal {
    char digits[24];
    int count = 0;
    int exponent = 0;
};

// Collects digits up to the 'e' and skips the point, so the exponent belongs to the first digit:
// "1.25e-07" is 1.25 times ten to the -7.
void splitScientific(const char *text, const char *end, Decimal &d)
{
    d.count = 0;
    const char *p = text;
    for (; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && d.count < int(sizeof d.digits))
            d.digits[d.count++] = *p;
    bool negative = false;
    if (++p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    int e = 0;
    for (; p < end; ++p)
        e = e * 10 + (*p - '0');
    d.exponent = negative ? -e : e;
}

} // namespace

// The caller provides room for GeneralTextSize characters. No terminating zero is written; the
// returned length marks the end.
size_t writeGeneral(char *out, double value)
{
    auto put = [out](const char *text) {
        size_t n = 0;
        for (; text[n]; ++n)
            out[n] = text[n];
        return n;
    };
    if (std::isnan(value))
        return put("NAN");
    if (std::isinf(value))
        return put(value < 0 ? "-INF" : "INF");
    // Catches negative zero too, which would otherwise come out with a sign.
    if (value == 0)
        return put("0");

    const double magnitude = std::fabs(value);
    char text[48];
    Decimal d;
    // The shortest text that reads back as the value is the 15-digit rounding
    // whenever it has no more than 15 digits; else round to 15.
    auto res = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
    splitScientific(text, res.ptr, d);
    if (d.count > 15) {
        // Precision 14 plus the leading digit makes 15. The sum 0.1 + 0.2 needs 17 digits, is
        // rounded to 3.00000000000000e-01 and, with its zeros trimmed, ends as "0.3".
        res = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 14);
        splitScientific(text, res.ptr, d);
    }
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;

    size_t n = 0;
    if (value < 0)
        out[n++] = '-';
    // 0.00001 (exponent -5) stays plain, while 0.000001 becomes "1E-6" and 1e15 becomes "1E15".
    if (d.exponent < -5 || d.exponent >= 15) {
        out[n++] = d.digits[0];
        if (d.count > 1) {
            out[n++] = '.';
            for (int i = 1; i < d.count; ++i)
                out[n++] = d.digits[i];
        }
        out[n++] = 'E';
        const auto e = std::to_chars(out + n, out + n + 8, d.exponent);
        return size_t(e.ptr - out);
    }
    if (d.exponent < 0) {
        out[n++] = '0';
        out[n++] = '.';
        for (int i = 0; i < -d.exponent - 1; ++i)
            out[n++] = '0';
        for (int i = 0; i < d.count; ++i)
            out[n++] = d.digits[i];
        return n;
    }
    // 1200 has digits "12" and exponent 3, so four places are filled, two of them with zeros; 12.5
    // has "125" and exponent 1, which leaves one digit for after the point.
    const int intDigits = d.exponent + 1;
    for (int i = 0; i < intDigits; ++i)
        out[n++] = i < d.count ? d.digits[i] : '0';
    if (d.count > intDigits) {
        out[n++] = '.';
        for (int i = intDigits; i < d.count; ++i)
            out[n++] = d.digits[i];
    }
    return n;
}

std::string formatGeneral(double value)
{
    char buf[GeneralTextSize];
    return std::string(buf, writeGeneral(buf, value));
}

std::string formatFixed(double value, int decimals)
{
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // The largest double has 309 digits before the point, so the buffer overflows only with many
    // decimals; the general form is returned then.
    if (res.ec != std::errc())
        return formatGeneral(value);
    return std::string(buf, res.ptr);
}

} // namespace pelvane::viewer3d
