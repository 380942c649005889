// The exports' own number and time writers give the bytes of the Qt calls they stand in for, over
// values of every magnitude and sign, rounding cases and the special values (a value exactly
// half-way between two texts may round the other way: to even).
#include "unitStorage_ExportText.h"
#include "unitStorage_MeasureExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <limits>
#include <random>
#include <vector>

namespace {

std::vector<double> values()
{
    std::vector<double> v{0.0, -0.0, 1.0, -1.0, 0.5, 0.05, 0.0005, 1e-5, 1.5e-7, 123456789.0, 1234567891.0, 12345678912.0,
                          9999999999.5, 0.1 + 0.2, 2.5, 0.125, 1.0005, 999.9995, 1e21, 1e-300, 5e-324,
                          std::numeric_limits<double>::max(), std::numeric_limits<double>::min(), 3.14159265358979,
                          -273.15, 100.0, 1e10, 1e15, 797644800.001, 797644800.0005,
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 random(20270104);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int i = 0; i < 20000; ++i) v.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    // Values as the exports meet them: codes through a table, seconds with milliseconds.
    for (int i = 0; i < 5000; ++i) v.push_back(std::int32_t(random()) / 80.0 / 1000.0);
    for (int i = 0; i < 5000; ++i) v.push_back(double(797644800000LL + std::int64_t(random() % 4000000000LL)) / 1000.0);
    return v;
}

// Whether the exact decimal value of `v` ends in a 5 right after `decimals` digits.
bool HalfWay(double v, int decimals)
{
    char exact[1200];
    const auto r = std::to_chars(exact, exact + sizeof exact, v, std::chars_format::fixed, 1100);  // every digit
    const std::string text(exact, r.ptr);
    const std::string rest = text.substr(text.find('.') + 1 + size_t(decimals));
    return rest.size() > 0 && rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string::npos;
}

// The same after `digits` significant digits.
bool HalfWaySignificant(double v, int digits)
{
    char exact[1200];
    const auto r = std::to_chars(exact, exact + sizeof exact, v, std::chars_format::scientific, 1100);
    std::string mantissa(exact, r.ptr);
    mantissa = mantissa.substr(0, mantissa.find('e'));
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    if (!mantissa.empty() && mantissa[0] == '-') mantissa.erase(0, 1);
    const std::string rest = mantissa.substr(size_t(digits));
    return rest.size() > 0 && rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string::npos;
}

TEST(ExportText, NumbersAreTheBytesQtWrites)
{
    for (const double v : values()) {
        QByteArray general, fixed3, fixed6;
        mfdexport::AppendGeneral10(general, v);
        mfdexport::AppendFixed(fixed3, v, 3);
        mfdexport::AppendFixed(fixed6, v, 6);
        const QByteArray qtGeneral = QByteArray::number(v, 'g', 10);
        if (general != qtGeneral) {
            EXPECT_TRUE(HalfWaySignificant(v, 10)) << v << ": " << general.toStdString() << " against Qt's " << qtGeneral.toStdString();
        }
        for (const auto& [ours, decimals] : {std::pair{fixed3, 3}, std::pair{fixed6, 6}}) {
            const QByteArray qt = QByteArray::number(v, 'f', decimals);
            if (ours == qt) continue;
            // A value exactly half-way between two texts: Qt rounds it up, the exports to even. Both
            // are the nearest texts; no other difference is allowed.
            EXPECT_TRUE(HalfWay(v, decimals)) << v << ": " << ours.toStdString() << " against Qt's " << qt.toStdString();
            EXPECT_NEAR(ours.toDouble(), qt.toDouble(), 1.01 * std::pow(10.0, -decimals) + std::fabs(v) * 1e-15) << v;
        }
    }
}

TEST(ExportText, TimesAreTheIsoTimesOfTheRows)
{
    // Row after row within a day and across days, months, leap days and years, and jumps back.
    std::vector<std::int64_t> times{0, 999, 1000, 86399999, 86400000, -5};
    for (std::int64_t t = 0; t < 40LL * 366 * 86400000; t += 86400000LL * 29 + 3600123) times.push_back(t);
    for (std::int64_t t = 5097600000LL - 5000; t < 5097600000LL + 5000; t += 333) times.push_back(t);  // 2000-03-01
    times.push_back(4294967295LL * 1000);
    times.push_back(4294967296LL * 1000);
    mfdexport::TIsoTimeWriter writer;
    for (const std::int64_t t : times) {
        QByteArray text;
        writer.Append(text, t);
        ASSERT_EQ(text, mfdexport::IsoTime(t).toLatin1()) << t;
    }
}

}  // namespace
