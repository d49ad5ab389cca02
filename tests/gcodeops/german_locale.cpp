// Runs the number tests again under a German locale (decimal comma), where
// printf, strtod and QString's locale-aware conversions would go wrong.
#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

namespace {

class GermanLocale : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 missing (tools/setup makes it)";
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
};

const auto *const registered = ::testing::AddGlobalTestEnvironment(new GermanLocale);

} // namespace

TEST(GermanLocale, IsInForce)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1,5");
}
