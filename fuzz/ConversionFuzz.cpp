// SPDX-License-Identifier: MIT
// The integer and real conversions of the edits on any text: a value the text really spells,
// or the conversion error naming the text, and nothing else.
#include <QLocale>
#include <QString>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "FuzzInput.h"
#include "vcl/SysUtils.h"

namespace {

using Fuzz::Require;

const QString IntegerSentence = QStringLiteral("' n'est pas une valeur entière correcte");
const QString RealSentence = QStringLiteral("' n'est pas une valeur en virgule flottante correcte");

// Whether a text of this length would be cut in two characters between Before and Before + 1.
bool SplitsAPair(const QString& Text, qsizetype Before) {
    return Before > 0 && Before < Text.size() && Text[Before - 1].isHighSurrogate() &&
           Text[Before].isLowSurrogate();
}

// The message quotes the text and says Sentence after it: the whole text when short; else its
// beginning and its end around an ellipsis, short enough for a box, no character cut in two.
bool QuotesTheText(const QString& Message, const QString& Text, const QString& Sentence) {
    if (!Message.startsWith(QLatin1Char('\'')) || !Message.endsWith(Sentence))
        return false;
    const QString Quoted = Message.mid(1, Message.size() - 1 - Sentence.size());
    if (Text.size() <= Vcl::MessageQuoteLength)
        return Quoted == Text;
    if (Quoted.size() > Vcl::MessageQuoteLength)
        return false;
    const qsizetype Half = Vcl::MessageQuoteLength / 2;
    for (qsizetype Head = Half - 2; Head <= Half; ++Head) {
        const QString Tail = Quoted.mid(Head + 1);
        if (Quoted.left(Head) == Text.left(Head) && Quoted[Head] == QChar(0x2026) &&
            Tail.size() >= Half - 2 && Text.endsWith(Tail) && !SplitsAPair(Text, Head) &&
            !SplitsAPair(Text, Text.size() - Tail.size()))
            return true;
    }
    return false;
}

bool Digit(QChar Char) {
    return Char >= QLatin1Char('0') && Char <= QLatin1Char('9');
}

int HexDigit(QChar Char) {
    if (Digit(Char))
        return Char.unicode() - u'0';
    if (Char >= QLatin1Char('a') && Char <= QLatin1Char('f'))
        return Char.unicode() - u'a' + 10;
    if (Char >= QLatin1Char('A') && Char <= QLatin1Char('F'))
        return Char.unicode() - u'A' + 10;
    return -1;
}

// What the text spells as a 32-bit integer: blanks, a sign, then decimal digits, or
// hexadecimal ones after "$" or "0x" standing for a 32-bit pattern.
std::optional<int> IntegerSpelled(const QString& Text) {
    qsizetype At = 0;
    while (At < Text.size() && Text[At] == QLatin1Char(' '))
        ++At;
    bool Negative = false;
    if (At < Text.size() && (Text[At] == QLatin1Char('-') || Text[At] == QLatin1Char('+')))
        Negative = Text[At++] == QLatin1Char('-');
    int Base = 10;
    if (Text.mid(At, 1) == QLatin1String("$")) {
        Base = 16;
        At += 1;
    } else if (Text.mid(At, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        Base = 16;
        At += 2;
    }
    if (At == Text.size())
        return std::nullopt;
    const std::uint64_t Limit = Base == 16 ? 0xFFFFFFFFu : (Negative ? 0x80000000u : 0x7FFFFFFFu);
    std::uint64_t Value = 0;
    for (; At < Text.size(); ++At) {
        const int Next =
            Base == 16 ? HexDigit(Text[At]) : (Digit(Text[At]) ? Text[At].unicode() - u'0' : -1);
        if (Next < 0)
            return std::nullopt;
        Value = Value * static_cast<std::uint64_t>(Base) + static_cast<std::uint64_t>(Next);
        if (Value > Limit)
            return std::nullopt;
    }
    const std::int64_t Signed =
        Base == 16 ? std::int64_t{static_cast<std::int32_t>(static_cast<std::uint32_t>(Value))}
                   : static_cast<std::int64_t>(Value);
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(Negative ? -Signed : Signed)));
}

void CheckInteger(const QString& Text) {
    const std::optional<int> Want = IntegerSpelled(Text);
    try {
        const int Value = Vcl::StrToInt(Text);
        Require(Want.has_value(), "StrToInt converts a text that spells no integer");
        Require(Value == *Want, "StrToInt gives another value than the text spells");
        Require(Vcl::StrToInt(QString::number(Value)) == Value,
                "StrToInt does not read back the number it gave");
    } catch (const Vcl::EConvertError& Error) {
        Require(!Want.has_value(), "StrToInt refuses a text that spells an integer");
        Require(QuotesTheText(Error.Message(), Text, IntegerSentence),
                "StrToInt's message is not the integer error");
        // A C string ends at the first NUL the text may hold.
        Require(std::strcmp(Error.what(), Error.Message().toStdString().c_str()) == 0,
                "the error's description is not its message");
    } catch (const std::exception& Failure) {
        std::fprintf(stderr, "StrToInt raised: %s\n", Failure.what());
        std::abort();
    }
}

// What the text spells as a real, through the C library's reader of the same plain form:
// blanks around, a sign, digits with at most one separator, an exponent. Nothing when it
// spells none or lies beyond the extended range.
std::optional<long double> RealSpelled(const QString& Text, QChar Separator) {
    qsizetype Begin = 0;
    qsizetype End = Text.size();
    while (Begin < End && Text[Begin] == QLatin1Char(' '))
        ++Begin;
    while (End > Begin && Text[End - 1] == QLatin1Char(' '))
        --End;
    std::string Plain;
    qsizetype At = Begin;
    if (At < End && (Text[At] == QLatin1Char('-') || Text[At] == QLatin1Char('+')))
        Plain += static_cast<char>(Text[At++].unicode());
    int Digits = 0;
    bool Point = false;
    for (; At < End; ++At) {
        if (Digit(Text[At])) {
            Plain += static_cast<char>(Text[At].unicode());
            ++Digits;
        } else if (Text[At] == Separator && !Point) {
            Plain += '.';
            Point = true;
        } else {
            break;
        }
    }
    if (Digits == 0)
        return std::nullopt;
    if (At < End && (Text[At] == QLatin1Char('e') || Text[At] == QLatin1Char('E'))) {
        Plain += 'e';
        ++At;
        if (At < End && (Text[At] == QLatin1Char('-') || Text[At] == QLatin1Char('+')))
            Plain += static_cast<char>(Text[At++].unicode());
        int ExponentDigits = 0;
        for (; At < End && Digit(Text[At]); ++At, ++ExponentDigits)
            Plain += static_cast<char>(Text[At].unicode());
        if (ExponentDigits == 0)
            return std::nullopt;
    }
    if (At != End)
        return std::nullopt;
    errno = 0;
    const long double Value = std::strtold(Plain.c_str(), nullptr);
    if (errno == ERANGE)
        return std::nullopt;
    return Value;
}

bool SameReal(long double A, long double B) {
    return A == B && std::signbit(A) == std::signbit(B);
}

void CheckReal(const QString& Text) {
    const QChar Separator = Vcl::DecimalSeparator();
    const std::optional<long double> Want = RealSpelled(Text, Separator);
    try {
        const long double Value = Vcl::StrToFloat(Text);
        Require(Want.has_value(), "StrToFloat converts a text that spells no real");
        Require(SameReal(Value, *Want), "StrToFloat gives another value than the text spells");
        Require(std::isfinite(Value), "StrToFloat gives a real beyond the extended range");
        // The shortest text of the value, with the user's separator, reads back to it.
        char Shortest[64];
        const auto Written = std::to_chars(Shortest, Shortest + sizeof Shortest, Value);
        Require(Written.ec == std::errc(), "no text for a converted real");
        QString Again = QString::fromLatin1(Shortest, Written.ptr - Shortest);
        Again.replace(QLatin1Char('.'), Separator);
        Require(SameReal(Vcl::StrToFloat(Again), Value),
                "StrToFloat does not read back the shortest text of its value");
    } catch (const Vcl::EConvertError& Error) {
        Require(!Want.has_value(), "StrToFloat refuses a text that spells a real");
        Require(QuotesTheText(Error.Message(), Text, RealSentence),
                "StrToFloat's message is not the real error");
    } catch (const std::exception& Failure) {
        std::fprintf(stderr, "StrToFloat raised: %s\n", Failure.what());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    Fuzz::TInput In(Data, Size);
    const std::uint8_t Flags = In.Byte();
    // The edits hold what the user typed, in whatever encoding it reached them.
    const char* Bytes = reinterpret_cast<const char*>(In.Rest());
    const auto Length = static_cast<qsizetype>(In.RestSize());
    const QString Text =
        Flags & 1 ? QString::fromLatin1(Bytes, Length) : QString::fromUtf8(Bytes, Length);
    static const QLocale Point = QLocale::c();
    static const QLocale Comma(QLocale::French, QLocale::France);
    QLocale::setDefault(Flags & 2 ? Comma : Point);
    CheckInteger(Text);
    CheckReal(Text);
    return 0;
}
