// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QLocale>

#include <string>

#include "vcl/SysUtils.h"

namespace {

// Checks the conversion of typed text to whole and real numbers, and the French message raised
// when the text is not a number. Each table row holds a text and either its value or the
// expectation of an EConvertError, whose message is compared in full. A third table covers
// QuotedInMessage, which shortens long texts for those messages. The real conversions depend on
// the process-wide default QLocale, so each of their tests sets it before converting.
struct IntegerCase {
    const char* Name;
    QString Text;
    bool Converts;
    int Value;
    // A null string, not an empty one, marks that the message quotes Text unchanged.
    QString Quoted = {}; // as the message quotes the text, where it is not the text itself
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
        // FAIL leaves the test at once and raises nothing the handler below would catch, so a text
        // that converts by mistake is reported as such.
        FAIL() << "converted";
    } catch (const Vcl::EConvertError& Error) {
        EXPECT_EQ(Error.Message(), QStringLiteral("'%1' n'est pas une valeur entière correcte")
                                       .arg(Case.Quoted.isNull() ? Case.Text : Case.Quoted));
    }
}

// Blanks are accepted before an integer but not after it. Hexadecimal is taken as a 32-bit
// pattern: $FFFFFFFF sets all bits and gives -1, while $100000000 needs a 33rd bit and is refused.
// The lowest value is written as -2147483647 - 1 because 2147483648 by itself does not fit an int.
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
        IntegerCase{"ten_thousand_digits", QString(10000, QLatin1Char('9')), false, 0,
                    QString(20, QLatin1Char('9')) + QChar(0x2026) + QString(19, QLatin1Char('9'))}),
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
    // Runs before each row of the table, so the point is the separator whatever locale an earlier
    // test left as the default.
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

// Unlike integers, reals may have blanks on both sides. 1e39 is beyond a float but within a long
// double, so it converts; 1e99999 exceeds even that and raises.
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

struct QuoteCase {
    const char* Name;
    QString Text;
    QString Quoted;
};
void PrintTo(const QuoteCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class Quotes : public testing::TestWithParam<QuoteCase> {};

TEST_P(Quotes, ALongTextKeepsItsEndsAroundAnEllipsis) {
    EXPECT_EQ(Vcl::QuotedInMessage(GetParam().Text), GetParam().Quoted);
}

// Exactly 40 UTF-16 units, 26 + 10 + 4, the longest text quoted whole; the next cases depend on
// that length.
const QString Forty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
const QString Ellipsis = QString(QChar(0x2026));
// U+1F0A1, the ace of spades: two UTF-16 units that must stay together.
const QString Ace = QString::fromUtf8("\xF0\x9F\x82\xA1");

// From 41 units on, the first 20 and the last 19 stay around the ellipsis, 40 in all: Forty plus E
// loses just u and v. The full edit holds 5 + 32757 + 5 = 32767 units. Where a cut would fall
// inside the ace, its remaining half is dropped too, so that side is one unit shorter: 19 at the
// head or 18 at the tail.
INSTANTIATE_TEST_SUITE_P(
    Texts, Quotes,
    testing::Values(
        QuoteCase{"empty_stays_empty", QString(), QString()},
        QuoteCase{"short_stays_whole", QStringLiteral("abc"), QStringLiteral("abc")},
        QuoteCase{"forty_stay_whole", Forty, Forty},
        QuoteCase{"forty_one_lose_their_middle", Forty + QStringLiteral("E"),
                  QStringLiteral("abcdefghijklmnopqrst") + Ellipsis +
                      QStringLiteral("wxyz0123456789ABCDE")},
        QuoteCase{"the_edit_full",
                  QStringLiteral("début") + QString(32757, QLatin1Char('7')) +
                      QStringLiteral("fin!!"),
                  QStringLiteral("début") + QString(15, QLatin1Char('7')) + Ellipsis +
                      QString(14, QLatin1Char('7')) + QStringLiteral("fin!!")},
        QuoteCase{"a_pair_across_the_head_cut_is_left_out",
                  QString(19, QLatin1Char('a')) + Ace + QString(40, QLatin1Char('z')),
                  QString(19, QLatin1Char('a')) + Ellipsis + QString(19, QLatin1Char('z'))},
        QuoteCase{"a_pair_across_the_tail_cut_is_left_out",
                  QString(40, QLatin1Char('a')) + Ace + QString(18, QLatin1Char('z')),
                  QString(20, QLatin1Char('a')) + Ellipsis + QString(18, QLatin1Char('z'))}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// What a caller catches says what the error box shows: the text quoted short.
TEST(Reals, ALongTextIsQuotedShortInTheError) {
    // A plain TEST does not use the Reals fixture, so its SetUp does not run here and the locale
    // must be set by hand.
    QLocale::setDefault(QLocale::c());
    const QString Pasted = QString(32767, QLatin1Char('5')) + QStringLiteral("x");
    try {
        Vcl::StrToFloat(Pasted);
        FAIL() << "converted";
    } catch (const Vcl::EConvertError& Error) {
        EXPECT_EQ(Error.Message(),
                  QString(20, QLatin1Char('5')).prepend(QLatin1Char('\'')) + Ellipsis +
                      QString(18, QLatin1Char('5')) +
                      QStringLiteral("x' n'est pas une valeur en virgule flottante correcte"));
        // fromStdString reads UTF-8, so what() must carry the ellipsis in that encoding to match.
        EXPECT_EQ(QString::fromStdString(Error.what()), Error.Message());
    }
}

// Length alone is no reason to refuse a number. 0.111... approaches 1/9, compared as doubles
// within a tolerance, and 4000 leading zeros add nothing to the value 7.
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
    // The default locale belongs to the whole process, so the French one is not left behind for
    // later tests.
    QLocale::setDefault(QLocale::c());
}

} // namespace
