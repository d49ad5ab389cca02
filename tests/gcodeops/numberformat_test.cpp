/*
 * Checks number formatting for G-code and the strict parsing of numbers. The formatters round
 * halves away from zero on the decimal digits, where printf would round an exact binary tie to
 * even, and they write a point as decimal sign. Tables give value, settings and expected text. A
 * sweep also compares the fast formatter with the digit-string one, so a change to the rounding of
 * either has to be made in both.
 */
#include "gcodeops/numberformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace pelvane::gcodeops;

namespace {

// One row type for three tables. FormatFixed reads `a` as significant digits and `b` as decimals,
// FormatRewrite reads `a` as decimals, and FormatGeneral reads `a` as significant digits. The last
// two do not use `b`.
struct Case
{
    double value;
    int a; // precision or decimals, by table
    int b;
    const char *text;
};

TEST(FormatFixed, RoundsHalfAwayFromZeroOnTheDigitString)
{
    // Significant digits are cut first, then zeros fill the decimals: 12.3456 with 3 digits
    // becomes 12.3 and prints as `12.300`. Rounding can also add a digit: 999999999999.6 has 12
    // integer digits, rounds up to 13, and so changes to the exponent form.
    const Case cases[] = {
        {0.125, 12, 2, "0.13"},   // exact binary tie: printf would give 0.12
        {2.5, 12, 0, "3"},        // and 2 here
        {-2.5, 12, 0, "-3"},
        {2.675, 12, 2, "2.67"},   // stored just below 2.675
        {1.005, 12, 2, "1.00"},   // stored just below 1.005
        {0.5, 12, 0, "1"},
        {0.4999, 12, 0, "0"},
        {9.99995, 12, 4, "10.0000"},
        {25.4, 12, 4, "25.4000"},
        {-1, 12, 4, "-1.0000"},
        {0, 12, 3, "0.000"},
        {-0.00001, 12, 4, "0.0000"}, // rounds to zero: no sign
        {123456789.123456, 12, 5, "123456789.12300"}, // 12 significant digits at most
        {0.1234567890123456, 12, 5, "0.12346"},
        {12.3456, 3, 3, "12.300"},
        {1e13, 12, 4, "1E13"},     // too many integer digits: general form
        {999999999999.6, 12, 0, "1E12"},
        {1.0 / 3, 12, 5, "0.33333"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.a, c.b), c.text) << c.value << " " << c.a << " " << c.b;
}

TEST(FormatRewrite, AlwaysHoldsAPoint)
{
    // With 0 decimals the point stays at the end, as in `40.`, and even the exponent form gets
    // one: `1E13.`. A tiny negative such as -6.123e-17, typical of trigonometric results, must
    // print without a minus sign.
    const Case cases[] = {
        {25.4, 4, 0, "25.4000"}, {-1, 4, 0, "-1.0000"}, {2.6, 0, 0, "3."}, {40, 0, 0, "40."},
        {2.5, 0, 0, "3."},       {0.125, 2, 0, "0.13"}, {-0.125, 2, 0, "-0.13"}, {0, 0, 0, "0."},
        {0, 4, 0, "0.0000"},     {-6.123e-17, 4, 0, "0.0000"}, {1.23456789, 5, 0, "1.23457"},
        {1e13, 4, 0, "1E13."},   {12345678.5, 0, 0, "12345679."}, {0.00005, 4, 0, "0.0001"},
        {39.37007874015748, 4, 0, "39.3701"}, {7.00005, 4, 0, "7.0000"}, {7.00015, 4, 0, "7.0001"}, // stored below the half
        {0.375, 2, 0, "0.38"}, {1.5, 0, 0, "2."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatRewrite(c.value, c.a), c.text) << c.value << " dec " << c.a;
}

// The fast path of the rewriters must agree with the digit-string route.
TEST(FormatRewrite, FastPathAgreesWithDigitStrings)
{
    for (int dec = 0; dec <= 5; ++dec) {
        for (int i = -20000; i <= 20000; ++i) {
            // The mixed step gives values from about -2885 to 2885 with long fractions, so both
            // signs and many different digits are covered for each number of decimals.
            const double v = i * 0.00137 + i / 7.0;
            std::string slow = FormatFixed(v, 12, dec);
            // FormatFixed writes no point when there are no decimals, but FormatRewrite does, so
            // it is added before comparing.
            if (slow.find('.') == std::string::npos)
                slow += '.';
            ASSERT_EQ(FormatRewrite(v, dec), slow) << v << " dec " << dec;
        }
        for (int i = 0; i < 2000; ++i) { // exact decimal halves
            // For example (12 + 0.5) / 100 = 0.125 at 2 decimals. Many of these halves have no
            // exact binary form, and then both routes must agree on which side of the half the
            // stored value lies.
            const double v = (i + 0.5) / std::pow(10.0, dec);
            std::string slow = FormatFixed(v, 12, dec);
            if (slow.find('.') == std::string::npos)
                slow += '.';
            ASSERT_EQ(FormatRewrite(v, dec), slow) << v << " dec " << dec;
        }
    }
}

TEST(FormatGeneral, PlainWithinTheExponentRangeElseExponentForm)
{
    // With 4 digits, 9999 stays plain, while 12346 has five integer digits and becomes 1.235E4. On
    // the small side 0.0005 is plain and 0.00005 is 5E-5. Trailing zeros go, also after rounding:
    // 99999 gives 1E5. The exponent has neither a plus sign nor padding.
    const Case cases[] = {
        {12.3456, 4, 0, "12.35"}, {1234, 4, 0, "1234"},  {3, 4, 0, "3"},
        {0.5, 4, 0, "0.5"},       {0.0005, 4, 0, "0.0005"}, {12346, 4, 0, "1.235E4"},
        {0.00005, 4, 0, "5E-5"},  {99999, 4, 0, "1E5"},   {9999, 4, 0, "9999"},
        {-12346, 4, 0, "-1.235E4"}, {0, 4, 0, "0"},     {25.4, 15, 0, "25.4"},
        {1.0 / 3, 15, 0, "0.333333333333333"}, {0.000123456, 4, 0, "0.0001235"},
        {0.0000123, 4, 0, "1.23E-5"}, {120, 4, 0, "120"}, {1200000, 4, 0, "1.2E6"},
        {0.125, 2, 0, "0.13"},    {-2.5, 1, 0, "-3"},    {1e-300, 4, 0, "1E-300"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatGeneral(c.value, c.a), c.text) << c.value << " P " << c.a;
}

TEST(FormatPattern, PlaceholdersAndZeros)
{
    struct P { double value; const char *pattern; const char *text; };
    // A `#` prints a digit only where one is needed and a `0` forces one, so 0.5 is `0.5` or `.5`
    // by pattern, and zero under `#` alone is empty text. The pattern limits the decimals but not
    // the integer part: 1234567.25 keeps all seven digits under `###0.####`.
    const P cases[] = {
        {0.5, "###0.####", "0.5"},      {0.5, "######.######", ".5"},  {2, "###0.####", "2"},
        {1.50001, "###0.####", "1.5"},  {0, "######", ""},             {0, "######.######", ""},
        {0, "###0.####", "0"},          {0.25, "######.######", ".25"}, {1234567.25, "###0.####", "1234567.25"},
        {-0.5, "######.######", "-.5"}, {0.00005, "###0.####", "0.0001"}, {0.125, "###0.##", "0.13"},
        {2.5, "######", "3"},           {1499.5, "######", "1500"},   {-3.14159265, "###0.####", "-3.1416"},
        {0.00004, "###0.####", "0"},    {12.3, "######.######", "12.3"},
    };
    for (const P &c : cases)
        EXPECT_EQ(FormatPattern(c.value, c.pattern), c.text) << c.value << " " << c.pattern;
}

TEST(IntegerText, DigitsAndSign)
{
    EXPECT_EQ(IntegerText(0), "0");
    EXPECT_EQ(IntegerText(10), "10");
    EXPECT_EQ(IntegerText(-305), "-305");
}

TEST(NumberConversion, AcceptsTheNumberGrammarOnly)
{
    struct C { const char *text; bool ok; double value; };
    // Blanks are accepted around a number but not inside it. A point needs a digit on at least one
    // side, and an exponent needs digits before and after the E. Forms that strtod would accept,
    // such as inf, nan and 0x10, are refused, and so is a decimal comma.
    const C cases[] = {
        {"12.5", true, 12.5},   {" 12. ", true, 12},  {".5", true, 0.5},    {"-.5", true, -0.5},
        {"+3", true, 3},        {"1E3", true, 1000},  {"2.5e-3", true, 0.0025}, {"-1.5E+2", true, -150},
        {"0012", true, 12},     {"12345678901234567890", true, 12345678901234567890.0},
        {"0.1", true, 0.1},     {"3.14159265358979323846", true, 3.14159265358979323846},
        {"", false, 0},         {" ", false, 0},     {".", false, 0},      {"-", false, 0},
        {"1 0", false, 0},      {"1,5", false, 0},   {"1.2.3", false, 0},  {"--1", false, 0},
        {"5-3", false, 0},      {"1E", false, 0},    {"inf", false, 0},    {"nan", false, 0},
        {"0x10", false, 0},     {"E5", false, 0},    {"- 5", false, 0},
    };
    for (const C &c : cases) {
        // A start value found in no row: if a text were accepted without storing its number, the
        // comparison below would fail.
        double v = -99;
        EXPECT_EQ(tryConvertNumber(c.text, v), c.ok) << '"' << c.text << '"';
        if (c.ok)
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        else
            EXPECT_THROW(convertNumber(c.text), ConversionError) << '"' << c.text << '"';
    }
}

TEST(NumberConversion, ErrorTextNamesTheNumber)
{
    try {
        convertNumber("1 0");
        // Reached only when nothing was thrown; it fails the test and leaves it.
        FAIL();
    } catch (const ConversionError &e) {
        EXPECT_STREQ(e.what(), "'1 0' is not a valid floating point value");
    }
}

} // namespace
