// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QLocale>

#include <string>

#include "vcl/SysUtils.h"

namespace {

struct IntegerCase {
    const char* Name;
    QString Text;
    bool Converts;
    int Value;
};
void PrintTo(const IntegerCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class Integers : public testing::TestWithParam<IntegerCase> {};

TEST_P(Integers, ConvertOrRaiseTheIntegerError) {
    const IntegerCase& Case = GetParam();
    if (Case.Converts) {
        EXPECT_EQ(Vcl::StrToInt(Case.Text), Case.Value);
        return;
    }
    try {
        Vcl::StrToInt(Case.Text);
        FAIL() << "converted";
    } catch (const Vcl::EConvertError& Error) {
        EXPECT_EQ(Error.Message(),
                  QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(Case.Text));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Integers,
    testing::Values(
        IntegerCase{"plain", "3", true, 3}, IntegerCase{"leading_blanks", "  12", true, 12},
        IntegerCase{"signs", "-7", true, -7}, IntegerCase{"plus", "+7", true, 7},
        IntegerCase{"hex_with_dollar", "$10", true, 16},
        IntegerCase{"hex_with_0x", "0x10", true, 16},
        IntegerCase{"hex_pattern_wraps", "$FFFFFFFF", true, -1},
        IntegerCase{"lowest", "-2147483648", true, -2147483647 - 1},
        IntegerCase{"highest", "2147483647", true, 2147483647},
        IntegerCase{"minus_zero", "-0", true, 0}, IntegerCase{"empty", "", false, 0},
        IntegerCase{"blanks", "   ", false, 0}, IntegerCase{"sign_alone", "+", false, 0},
        IntegerCase{"minus_alone", "-", false, 0}, IntegerCase{"trailing_blank", "5 ", false, 0},
        IntegerCase{"too_high", "2147483648", false, 0},
        IntegerCase{"too_low", "-2147483649", false, 0},
        IntegerCase{"hex_too_long", "$100000000", false, 0}, IntegerCase{"real", "4.5", false, 0},
        IntegerCase{"letters", "abc", false, 0}, IntegerCase{"accented", "é", false, 0},
        IntegerCase{"other_digits", QString::fromUtf8("٣"), false, 0},
        IntegerCase{"ten_thousand_digits", QString(10000, QLatin1Char('9')), false, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct RealCase {
    const char* Name;
    QString Text;
    bool Converts;
    long double Value;
};
void PrintTo(const RealCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class Reals : public testing::TestWithParam<RealCase> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(Reals, ConvertOrRaiseTheRealError) {
    const RealCase& Case = GetParam();
    if (Case.Converts) {
        EXPECT_EQ(Vcl::StrToFloat(Case.Text), Case.Value);
        return;
    }
    try {
        Vcl::StrToFloat(Case.Text);
        FAIL() << "converted";
    } catch (const Vcl::EConvertError& Error) {
        EXPECT_EQ(Error.Message(),
                  QStringLiteral("'%1' n'est pas une valeur en virgule flottante correcte")
                      .arg(Case.Text));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Reals,
    testing::Values(
        RealCase{"integer", "45", true, 45}, RealCase{"half", "45.5", true, 45.5L},
        RealCase{"blanks_around", " 30 ", true, 30}, RealCase{"exponent", "1e3", true, 1000},
        RealCase{"negative_exponent", "-25E-1", true, -2.5L},
        RealCase{"leading_point", ".5", true, 0.5L}, RealCase{"trailing_point", "2.", true, 2},
        RealCase{"beyond_float_still_real", "1e39", true, 1e39L}, RealCase{"empty", "", false, 0},
        RealCase{"sign_alone", "-", false, 0}, RealCase{"point_alone", ".", false, 0},
        RealCase{"two_points", "1.2.3", false, 0},
        RealCase{"exponent_without_digits", "1e", false, 0}, RealCase{"nan", "nan", false, 0},
        RealCase{"inf", "inf", false, 0}, RealCase{"hex", "0x10", false, 0},
        RealCase{"comma_in_c_locale", "45,5", false, 0},
        RealCase{"beyond_extended", "1e99999", false, 0}, RealCase{"accented", "é", false, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Reals, TenThousandDigitsConvert) {
    QLocale::setDefault(QLocale::c());
    EXPECT_NEAR(double(Vcl::StrToFloat(QStringLiteral("0.") + QString(10000, QLatin1Char('1')))),
                1.0 / 9, 1e-15);
    EXPECT_EQ(Vcl::StrToFloat(QString(4000, QLatin1Char('0')) + QStringLiteral("7")), 7);
}

TEST(Reals, TheUsersDecimalCommaIsTheSeparator) {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(Vcl::StrToFloat(QStringLiteral("45,5")), 45.5L);
    EXPECT_THROW(Vcl::StrToFloat(QStringLiteral("45.5")), Vcl::EConvertError);
    QLocale::setDefault(QLocale::c());
}

} // namespace
