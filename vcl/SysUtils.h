// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <stdexcept>

namespace Vcl {

// A failure with a message for the user; the application's error box shows it.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& Message);
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Text as a conversion message quotes it: whole up to MessageQuoteLength characters, a
// longer one by its beginning and end around an ellipsis "…", so that the sentence around it
// stays short enough to read in a box. A character is never cut in two.
inline constexpr qsizetype MessageQuoteLength = 40;
QString QuotedInMessage(const QString& Text);

// The error StrToFloat raises for Text, for a caller that refuses a real of its own.
EConvertError InvalidFloatError(const QString& Text);

// A 32-bit integer from text: optional blanks before, an optional sign, then decimal digits
// or a hexadecimal number after "$" or "0x". Anything else, or a value beyond 32 bits,
// raises EConvertError "'<text>' n'est pas une valeur entière correcte", the text quoted.
int StrToInt(const QString& Text);

// A real number from text, with the user's locale decimal separator: optional blanks around,
// an optional sign, digits with at most one separator, an optional exponent. Anything else, or
// a value beyond the extended range, raises EConvertError
// "'<text>' n'est pas une valeur en virgule flottante correcte", the text quoted.
long double StrToFloat(const QString& Text);

// The decimal separator of the user's locale (the default locale), as the real conversion
// reads it.
QChar DecimalSeparator();

} // namespace Vcl
