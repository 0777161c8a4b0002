// SPDX-License-Identifier: MIT
#include "vcl/SysUtils.h"

#include <QLocale>

#include <charconv>
#include <cstdint>
#include <string>

namespace Vcl {
namespace {

// Reads integers and reals from text typed by a user and builds the French messages for text that
// does not fit. StrToInt does its own parsing and range check; StrToFloat checks the form against
// the locale's separator, rewrites the number into a plain string and leaves the arithmetic to
// std::from_chars. Both throw EConvertError instead of returning a partial value, and the message
// quotes the text as it came in, shortened by QuotedInMessage.
[[noreturn]] void NotAnInteger(const QString& Text) {
    throw EConvertError(
        QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(QuotedInMessage(Text)));
}

[[noreturn]] void NotAReal(const QString& Text) {
    throw InvalidFloatError(Text);
}

bool IsDigit(QChar Char) {
    return Char >= QLatin1Char('0') && Char <= QLatin1Char('9');
}

int HexValue(QChar Char) {
    const char16_t Code = Char.unicode();
    if (Code >= u'0' && Code <= u'9')
        return Code - u'0';
    if (Code >= u'a' && Code <= u'f')
        return Code - u'a' + 10;
    if (Code >= u'A' && Code <= u'F')
        return Code - u'A' + 10;
    return -1;
}

} // namespace

QString QuotedInMessage(const QString& Text) {
    if (Text.size() <= MessageQuoteLength) {
        return Text;
    }
    // For a limit of 40, Half is 19 and the head 20 characters, which with the ellipsis makes 40
    // again.
    const qsizetype Half = (MessageQuoteLength - 1) / 2;
    qsizetype HeadEnd = MessageQuoteLength - 1 - Half;
    qsizetype TailStart = Text.size() - Half;
    // A cut inside a surrogate pair drops the half left over on that side, so the quote may come
    // out one or two units shorter, never longer.
    if (Text[HeadEnd - 1].isHighSurrogate()) {
        --HeadEnd;
    }
    if (Text[TailStart].isLowSurrogate()) {
        ++TailStart;
    }
    return Text.left(HeadEnd) + QChar(0x2026) + Text.mid(TailStart);
}

EConvertError InvalidFloatError(const QString& Text) {
    return EConvertError(QStringLiteral("'%1' n'est pas une valeur en virgule flottante correcte")
                             .arg(QuotedInMessage(Text)));
}

// The base class keeps a UTF-8 copy for what(); FMessage keeps the QString for callers that show
// it.
Exception::Exception(const QString& Message)
    : std::runtime_error(Message.toStdString()), FMessage(Message) {}

int StrToInt(const QString& Text) {
    qsizetype Index = 0;
    const qsizetype Length = Text.size();
    while (Index < Length && Text[Index] == QLatin1Char(' '))
        ++Index;
    bool Negative = false;
    // The sign comes before the hexadecimal mark, so "-$10" is -16, while "$-10" fails at the
    // minus.
    if (Index < Length && (Text[Index] == QLatin1Char('+') || Text[Index] == QLatin1Char('-'))) {
        Negative = Text[Index] == QLatin1Char('-');
        ++Index;
    }
    bool Hexadecimal = false;
    if (Index < Length && Text[Index] == QLatin1Char('$')) {
        Hexadecimal = true;
        ++Index;
    } else if (Index + 1 < Length && Text[Index] == QLatin1Char('0') &&
               (Text[Index + 1] == QLatin1Char('x') || Text[Index + 1] == QLatin1Char('X'))) {
        Hexadecimal = true;
        Index += 2;
    }
    // Nothing is left to read: an empty text, a lone sign or a bare "$" or "0x" ends here.
    if (Index == Length)
        NotAnInteger(Text);
    // Accumulated in 64 bits and checked at every digit, so any length of text is safe.
    std::uint64_t Value = 0;
    for (; Index < Length; ++Index) {
        if (Hexadecimal) {
            const int Digit = HexValue(Text[Index]);
            if (Digit < 0)
                NotAnInteger(Text);
            Value = Value * 16 + static_cast<std::uint64_t>(Digit);
            if (Value > 0xFFFFFFFFu)
                NotAnInteger(Text);
        } else {
            if (!IsDigit(Text[Index]))
                NotAnInteger(Text);
            Value = Value * 10 + static_cast<std::uint64_t>(Text[Index].unicode() - u'0');
            // The negative side reaches one further, so "-2147483648" is read and "2147483648" is
            // refused.
            if (Value > (Negative ? 0x80000000u : 0x7FFFFFFFu))
                NotAnInteger(Text);
        }
    }
    if (Hexadecimal) {
        // Eight hexadecimal digits are a 32-bit pattern: $FFFFFFFF is -1.
        const auto Pattern = static_cast<std::int32_t>(static_cast<std::uint32_t>(Value));
        // Negated in 64 bits because -$80000000 has no positive counterpart in 32; narrowing
        // brings it back to -2147483648.
        return Negative ? static_cast<int>(-static_cast<std::int64_t>(Pattern)) : Pattern;
    }
    const auto Signed = static_cast<std::int64_t>(Value);
    return static_cast<int>(Negative ? -Signed : Signed);
}

QChar DecimalSeparator() {
    const QString Point = QLocale().decimalPoint();
    return Point.isEmpty() ? QLatin1Char('.') : Point.front();
}

// With a comma as separator, " 1,5e3 " is trimmed, rewritten as "1.5e3" and read as 1500.
long double StrToFloat(const QString& Text) {
    const QChar Separator = DecimalSeparator();
    qsizetype Begin = 0;
    qsizetype End = Text.size();
    while (Begin < End && Text[Begin] == QLatin1Char(' '))
        ++Begin;
    while (End > Begin && Text[End - 1] == QLatin1Char(' '))
        --End;
    // Checked here character by character, then handed to the locale-free parser in the
    // plain form it reads: the user's separator becomes '.'.
    std::string Plain;
    qsizetype Index = Begin;
    if (Index < End && (Text[Index] == QLatin1Char('+') || Text[Index] == QLatin1Char('-'))) {
        // A plus sign is accepted but not copied, since std::from_chars refuses one in front of
        // the number.
        if (Text[Index] == QLatin1Char('-'))
            Plain += '-';
        ++Index;
    }
    int MantissaDigits = 0;
    bool SeenSeparator = false;
    for (; Index < End; ++Index) {
        const QChar Char = Text[Index];
        if (IsDigit(Char)) {
            Plain += static_cast<char>(Char.unicode());
            ++MantissaDigits;
        } else if (Char == Separator && !SeenSeparator) {
            Plain += '.';
            SeenSeparator = true;
        } else {
            break;
        }
    }
    // At least one digit is needed on either side of the separator: "5," and ",5" pass, "," alone
    // does not.
    if (MantissaDigits == 0)
        NotAReal(Text);
    if (Index < End && (Text[Index] == QLatin1Char('e') || Text[Index] == QLatin1Char('E'))) {
        Plain += 'e';
        ++Index;
        if (Index < End && (Text[Index] == QLatin1Char('+') || Text[Index] == QLatin1Char('-'))) {
            Plain += static_cast<char>(Text[Index].unicode());
            ++Index;
        }
        int ExponentDigits = 0;
        for (; Index < End && IsDigit(Text[Index]); ++Index) {
            Plain += static_cast<char>(Text[Index].unicode());
            ++ExponentDigits;
        }
        if (ExponentDigits == 0)
            NotAReal(Text);
    }
    // Whatever stopped the scan early shows here, such as a second separator or a letter.
    if (Index != End)
        NotAReal(Text);
    long double Value = 0;
    const auto [Rest, Error] = std::from_chars(Plain.data(), Plain.data() + Plain.size(), Value,
                                               std::chars_format::general);
    // The form is already checked, so this mainly catches the range: "1e9999" is too large.
    if (Error != std::errc() || Rest != Plain.data() + Plain.size())
        NotAReal(Text);
    return Value;
}

} // namespace Vcl
