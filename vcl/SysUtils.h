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

// A 32-bit integer from text: optional blanks before, an optional sign, then decimal digits
// or a hexadecimal number after "$" or "0x". Anything else, or a value beyond 32 bits,
// raises EConvertError "'<text>' n'est pas une valeur entière correcte".
int StrToInt(const QString& Text);

// A real number from text, with the user's locale decimal separator: optional blanks around,
// an optional sign, digits with at most one separator, an optional exponent. Anything else, or
// a value beyond the extended range, raises EConvertError
// "'<text>' n'est pas une valeur en virgule flottante correcte".
long double StrToFloat(const QString& Text);

// The decimal separator of the user's locale (the default locale), as the real conversion
// reads it.
QChar DecimalSeparator();

} // namespace Vcl
